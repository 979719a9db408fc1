#include "tests/engine/script/lua/lib_harness.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lualib.h"

namespace ostrand::test {

namespace {

// Helpers the cases use to show byte strings.
constexpr const char* kPrelude =
    "function bytes(s) local t = {} for i = 1, string.len(s) do t[i] = string.byte(s, i) end "
    "return table.concat(t, ' ') end";

std::string Show(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TNUMBER: {
      char buf[64];
      snprintf(buf, sizeof buf, "%.14g", lua_tonumber(L, idx));
      return buf;
    }
    case LUA_TSTRING: return std::string(lua_tostring(L, idx), lua_strlen(L, idx));
    case LUA_TWSTRING: {
      const lua_WChar* w = lua_towstring(L, idx);
      std::string out = "L\"";
      for (size_t i = 0; i < lua_strlen(L, idx); i++) {
        if (w[i] >= 0x20 && w[i] < 0x7F) {
          out.push_back(static_cast<char>(w[i]));
        } else {
          char buf[16];
          snprintf(buf, sizeof buf, "\\x%04x", w[i]);
          out += buf;
        }
      }
      return out + "\"";
    }
    default: return lua_typename(L, lua_type(L, idx));
  }
}

}  // namespace

LibState::LibState() : mL(lua_open()) {
  luaopen_base(mL);
  luaopen_string(mL);
  luaopen_table(mL);
  lua_settop(mL, 0);
  if (luaL_loadbuffer(mL, kPrelude, strlen(kPrelude), "=prelude") == 0) lua_pcall(mL, 0, 0, 0);
  lua_settop(mL, 0);
}

LibState::~LibState() { lua_close(mL); }

std::string LibState::Run(const std::string& script) {
  lua_settop(mL, 0);
  int status = luaL_loadbuffer(mL, script.data(), script.size(), "=case");
  if (status == 0) status = lua_pcall(mL, 0, LUA_MULTRET, 0);
  if (status != 0) {
    const std::string msg = "error: " + Show(mL, -1);
    lua_settop(mL, 0);
    return msg;
  }
  std::string out;
  for (int i = 1; i <= lua_gettop(mL); i++) {
    if (i > 1) out += "|";
    out += Show(mL, i);
  }
  lua_settop(mL, 0);
  return out;
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buff[256];
  size_t n;
  while ((n = std::fread(buff, 1, sizeof buff, p)) > 0) output->append(buff, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CheckCases(const LibCase* cases, size_t count) {
  for (size_t i = 0; i < count; i++) {
    LibState state;
    const std::string expected = cases[i].expected;
    const std::string actual = state.Run(cases[i].script);
    if (expected.rfind("error~", 0) == 0) {
      // Messages made by the interpreter core: only their gist is checked.
      EXPECT_TRUE(actual.rfind("error: ", 0) == 0 && actual.find(expected.substr(6)) != std::string::npos)
          << "script: " << cases[i].script << "\nactual: " << actual;
    } else {
      EXPECT_EQ(actual, expected) << "script: " << cases[i].script;
    }
  }
}

}  // namespace ostrand::test
