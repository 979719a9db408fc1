// Table lookups cost the same whatever the keys: every character of a string changes its hash,
// and names that share long prefixes spread over a table's slots as random keys would.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "engine/script/lua/lualib.h"
#include "engine/script/lua/state.h"

namespace ostrand::test {
namespace {

class TableHashTest : public ::testing::Test {
protected:
  TableHashTest() : L(lua_open()) {}
  ~TableHashTest() override { lua_close(L); }

  uint32_t Hash(const std::string& s) { return lua::NewString(L, s.data(), s.size())->hash; }

  lua_State* L;
};

TEST_F(TableHashTest, EveryCharacterChangesTheHash) {
  for (size_t length : {5u, 31u, 64u, 200u}) {
    std::string name(length, 'a');
    const uint32_t base = Hash(name);
    for (size_t i = 0; i < length; i++) {
      std::string changed = name;
      changed[i] = 'b';
      EXPECT_NE(Hash(changed), base) << "length " << length << ", position " << i;
    }
  }
}

TEST_F(TableHashTest, SimilarNamesSpreadOverTheSlots) {
  const char* const families[] = {"CompatLayer_Graphics_GetSprite%dValue", "KEY_%03d", "f%d", "x%dy%d"};
  lua::Table table{};
  table.log2_hash_size = 9;
  for (const char* family : families) {
    std::set<uint32_t> homes;
    for (int i = 0; i < 256; i++) {
      char name[64];
      std::snprintf(name, sizeof name, family, i, i);
      homes.insert(lua::HomeIndex(&table, Hash(name)));
    }
    // 256 random keys in 512 slots take about 201 distinct homes.
    EXPECT_GE(homes.size(), 180u) << family;
  }
}

}  // namespace
}  // namespace ostrand::test
