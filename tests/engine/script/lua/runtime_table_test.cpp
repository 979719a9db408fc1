// Table lookups cost the same whatever the keys: every character of a string changes its hash,
// and names that share long prefixes spread over a table's slots as random keys would. A table
// keeps every field through any order of stores and clears, as its parts grow and shrink.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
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

// Stores and clears of integer, fractional and string keys in a pseudo-random order, so that the
// array part grows and shrinks and the hash part grows, is rebuilt at its size and shrinks;
// after each round the table holds exactly the fields a plain map holds, by lookup and by next.
TEST(TableParts, KeepEveryFieldThroughGrowthAndShrinking) {
  lua_State* L = lua_open();
  lua_newtable(L);
  std::map<std::string, double> model;  // by key as text: "i5", "f5", "s5"
  auto pushKey = [&](char kind, int n) {
    if (kind == 'i') lua_pushnumber(L, n);
    if (kind == 'f') lua_pushnumber(L, n + 0.5);
    if (kind == 's') lua_pushstring(L, ("s" + std::to_string(n)).c_str());
  };
  uint32_t seed = 12345;
  for (int round = 0; round < 40; round++) {
    // Rounds alternate between mostly storing and mostly clearing, over a range that moves.
    const int range = 50 + (round % 8) * 100;
    for (int op = 0; op < 2000; op++) {
      seed = seed * 1103515245u + 12345u;
      const char kind = "iifs"[(seed >> 8) % 4];
      const int n = static_cast<int>((seed >> 12) % static_cast<uint32_t>(range)) + 1;
      const bool store = (seed >> 28) % 4 < (round % 2 ? 1u : 3u);
      const std::string name = std::string(1, kind) + std::to_string(n);
      pushKey(kind, n);
      if (store) {
        lua_pushnumber(L, op);
        model[name] = op;
      } else {
        lua_pushnil(L);
        model.erase(name);
      }
      lua_rawset(L, 1);
    }
    for (const auto& [name, value] : model) {
      pushKey(name[0], std::stoi(name.substr(1)));
      lua_rawget(L, 1);
      ASSERT_EQ(lua_tonumber(L, -1), value) << name << " in round " << round;
      lua_pop(L, 1);
    }
    size_t count = 0;
    for (lua_pushnil(L); lua_next(L, 1) != 0; lua_pop(L, 1)) count++;
    ASSERT_EQ(count, model.size()) << "round " << round;
  }
  lua_close(L);
}

}  // namespace
}  // namespace ostrand::test
