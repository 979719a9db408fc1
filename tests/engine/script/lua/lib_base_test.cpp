// The base library: conversions (wide strings included), errors and protected calls, metatables
// and environments, loading code, require, and the type metatables in the registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/script/lua/lauxlib.h"
#include "tests/engine/script/lua/lib_harness.h"
#include "tests/support/testenv.h"

namespace ostrand::test {
namespace {

const LibCase kClassicCases[] = {
    {"return unpack({1, 2, 3})", "1|2|3"},
    {"return tostring(nil), tostring(true), tostring(12), tostring(\"x\"), tostring(1e100), tostring(0.1)", "nil|true|12|x|1e+100|0.1"},
    {"return string.sub(tostring({}), 1, 7), string.sub(tostring(print), 1, 10)", "table: |function: "},
    {"return tostring(setmetatable({}, {__tostring = function() return \"obj\" end}))", "obj"},
    {"return tonumber(\"10\"), tonumber(\"  12  \"), tonumber(\"1e2\"), tonumber(\"x\"), tonumber(nil)", "10|12|100|nil|nil"},
    {"return tonumber(\"ff\", 16), tonumber(\"z\", 36), tonumber(\"8\", 8), tonumber(\"  101  \", 2), tonumber(\"7fffffff\", 16)", "255|35|nil|5|2147483647"},
    {"return tonumber(\"1\", 99)", "error: case:1: bad argument #2 to `tonumber' (base out of range)"},
    {"return tonumber()", "error: case:1: bad argument #1 to `tonumber' (value expected)"},
    {"return type(nil), type(1), type(\"x\"), type({}), type(print), type(true), type(coroutine.create(function() end))", "nil|number|string|table|function|boolean|thread"},
    {"return pcall(error, \"x\")", "false|x"},
    {"return pcall(error, nil)", "false|nil"},
    {"error()", "error: case:1: bad argument #1 to `error' (value expected)"},
    {"return pcall(function() error(\"boom\") end)", "false|case:1: boom"},
    {"return pcall(function() error(\"boom\", 0) end)", "false|boom"},
    {"return pcall(function() error({}) end)", "false|table"},
    {"return pcall(function() local function f() error(\"deep\", 2) end f() end)", "false|case:1: deep"},
    {"return assert(1, 2)", "1"},
    {"return pcall(assert, false)", "false|assertion failed!"},
    {"return pcall(assert, nil, \"msg\")", "false|msg"},
    {"return xpcall(function() error(\"e\") end, function(m) return \"handled: \" .. m end)", "false|handled: case:1: e"},
    {"return xpcall(function() return 1, 2 end, print)", "true|1|2"},
    {"return loadstring(\"return 1 + 1\")()", "2"},
    {"local f, m = loadstring(\"x x\") return f, type(m)", "nil|string"},
    {"return rawequal(\"a\", \"a\"), rawequal({}, {})", "true|false"},
    {"local t = setmetatable({}, {__index = function() return \"meta\" end}) return t.x, rawget(t, \"x\")", "meta|nil"},
    {"local t = setmetatable({}, {__newindex = function() end}) rawset(t, \"k\", 1) t.j = 2 return t.k, t.j", "1|nil"},
    {"return next({})", "nil"},
    {"local n = 0 for i, v in ipairs({1, 2, nil, 4}) do n = n + 1 end return n", "2"},
    {"local s = 0 for k, v in pairs({a = 1, b = 2, 3}) do s = s + v end return s", "6"},
    {"local t = {} local mt = {__metatable = \"locked\"} setmetatable(t, mt) return getmetatable(t), pcall(setmetatable, t, {})", "locked|false|cannot change a protected metatable"},
    {"return getmetatable({}), getmetatable(setmetatable({}, {x = 1})).x", "nil|1"},
    {"return pcall(setmetatable, {}, 1)", "false|bad argument #2 to `setmetatable' (nil or table expected)"},
    {"return _VERSION", "Lua 5.0.2"},
    {"return _G == getfenv(0), _G._G == _G", "true|true"},
    {"local function f() return getfenv(1) == _G end return f()", "true"},
    {"local env = {y = 5} local function f() return y end setfenv(f, env) return f()", "5"},
};

TEST(BaseLibrary, ClassicBehaviour) { CheckCases(kClassicCases); }

const LibCase kWideCases[] = {
    {"return bytes(tostring(L\"\\x263A\"))", "58"},
    {"return tostring(L\"\"), tostring(L\"abc\")", "|abc"},
    {"return type(towstring(nil)), towstring(nil) == L\"nil\"", "wstring|true"},
    {"return towstring(true)", "error: case:1: bad argument #1 to `towstring' (value expected)"},
    {"return towstring()", "error: case:1: bad argument #1 to `towstring' (value expected)"},
    {"return towstring(12.5) == L\"12.5\", towstring(L\"x\") == L\"x\"", "true|true"},
    {"return towstring(\"a\\128\\255\")", "L\"a\\xff80\\xffff\""},
    {"return string.sub(tostring(towstring({})), 1, 7), string.sub(tostring(towstring(print)), 1, 10)",
     "table: |function: "},
    {"return tonumber(L\"ff\", 16), tonumber(L\"12\"), tonumber(L\"z\")", "255|12|nil"},
    {"return tonumber(L\"\\x0131\", 10), tonumber(L\"\\x0131\", 16)", "nil|1"},
    {"return tonumber(towstring(string.rep(\"1\", 20)), 2), tonumber(towstring(string.rep(\"1\", 100)), 2)",
     "1048575|nil"},
    {"return tonumber(\"0x1F\", 16), tonumber(\"-1\", 10), tonumber(\"1 2\", 10), tonumber(\"12 \", 8)",
     "31|-1|nil|10"},
    {"return tostring(1/0) ~= nil, tostring(-0.5)", "true|-0.5"},
};

TEST(BaseLibrary, WideStrings) { CheckCases(kWideCases); }

const LibCase kCoroutineCases[] = {
    {"local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) local d, e = coroutine.yield(c * 2) return d + e end) local r = {} local function add(...) for i = 1, arg.n do table.insert(r, tostring(arg[i])) end end add(coroutine.resume(co, 1, 2)) add(coroutine.resume(co, 10)) add(coroutine.resume(co, 3, 4)) add(coroutine.status(co)) add(coroutine.resume(co)) return table.concat(r, \" \")", "true 3 true 20 true 7 dead false cannot resume dead coroutine"},
    {"local co co = coroutine.create(function() return coroutine.status(co) end) local s1 = coroutine.status(co) local ok, s2 = coroutine.resume(co) return s1, s2, coroutine.status(co)", "suspended|running|dead"},
    {"local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) return coroutine.status(co)", "suspended"},
    {"local co = coroutine.create(function() error(\"oops\") end) local ok, m = coroutine.resume(co) return ok, m, coroutine.status(co)", "false|case:1: oops|dead"},
    {"local co = coroutine.create(function() error({}) end) local ok, m = coroutine.resume(co) return ok, type(m)", "false|table"},
    {"local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end return \"end\" end) return gen(), gen(), gen(), gen()", "1|2|3|end"},
    {"local gen = coroutine.wrap(function() error(\"inside\") end) return pcall(gen)", "false|case:1: inside"},
    {"local gen = coroutine.wrap(function() end) gen() return pcall(gen)", "false|cannot resume dead coroutine"},
    {"return pcall(coroutine.create, print)", "false|bad argument #1 to `?' (Lua function expected)"},
    {"return pcall(coroutine.resume, 1)", "false|bad argument #1 to `?' (coroutine expected)"},
    {"local co co = coroutine.create(function() return coroutine.resume(co) end) return coroutine.resume(co)", "true|false|cannot resume non-suspended coroutine"},
    {"local co = coroutine.create(function(...) return arg.n end) return coroutine.resume(co, nil, nil)", "true|2"},
    {"return pcall(coroutine.yield, 1)", "false|attempt to yield across metamethod/C-call boundary"},
};

TEST(BaseLibrary, Coroutines) { CheckCases(kCoroutineCases); }

TEST(BaseLibrary, RegistryHoldsTheTypeMetatables) {
  LibState state;
  lua_State* L = state.L();
  const char* names[] = {"_boolean", "_lightuserdata", "_number", "_string", "_table",
                         "_function", "_userdata", "_thread", "_wstring"};
  for (int t = LUA_TBOOLEAN; t <= LUA_TWSTRING; t++) {
    lua_pushstring(L, names[t - 1]);
    lua_rawget(L, LUA_REGISTRYINDEX);
    ASSERT_EQ(lua_type(L, -1), LUA_TTABLE) << names[t - 1];
    if (t != LUA_TSTRING) {
      lua_pushtypemetatable(L, t);
      EXPECT_TRUE(lua_rawequal(L, -1, -2)) << names[t - 1];
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  // The string slot now holds the library; the registry keeps the table it had before.
  lua_pushstring(L, "_string");
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushtypemetatable(L, LUA_TSTRING);
  EXPECT_FALSE(lua_rawequal(L, -1, -2));
  lua_getglobal(L, "string");
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_settop(L, 0);
}

// Each text goes out up to its first zero byte.
TEST(BaseLibrary, PrintWritesTabsNewlineAndWideText) {
  LibState state;
  testing::internal::CaptureStdout();
  EXPECT_EQ(state.Run("print(1, 'a', nil, true) print() print(L\"x\\x263A\", 2) print(\"a\\0b\", 'c')"), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1\ta\tnil\ttrue\n\nx\xe2\x98\xba\t2\na\tc\n");
  EXPECT_EQ(state.Run("tostring = function() return {} end print(1)"),
            "error: case:1: `tostring' must return a string to `print'");
}

class LoadingTest : public testing::Test {
protected:
  void Write(const std::string& name, const std::string& text) { WriteFileText(mDir.Path() / name, text); }
  std::string Dir() const { return mDir.Path().string(); }

  TempDir mDir;
  LibState mState;
};

TEST_F(LoadingTest, RequireSearchesLuaPathOnceAndCaches) {
  Write("mod.lua", "loads = (loads or 0) + 1 return {name = _REQUIREDNAME}");
  Write("flag.lua", "x = 1");
  const std::string setPath = "LUA_PATH = '" + Dir() + "/missing/?.lua;" + Dir() + "/?.lua' ";
  EXPECT_EQ(mState.Run(setPath + "local a = require('mod') local b = require('mod') "
                                 "return a == b, a.name, loads, _REQUIREDNAME, _LOADED.mod == a"),
            "true|mod|1|nil|true");
  EXPECT_EQ(mState.Run(setPath + "return require('flag'), x"), "true|1");
  EXPECT_EQ(mState.Run(setPath + "return require('nope')"),
            "error: case:1: could not load package `nope' from path `" + Dir() + "/missing/?.lua;" + Dir() +
                "/?.lua'");
}

TEST_F(LoadingTest, RequireReportsBrokenPackages) {
  Write("broken.lua", "x x");
  Write("failing.lua", "error('no good', 0)");
  const std::string setPath = "LUA_PATH = '" + Dir() + "/?.lua' ";
  const std::string broken = mState.Run(setPath + "return require('broken')");
  EXPECT_EQ(broken.rfind("error: case:1: error loading package `broken' (", 0), 0u) << broken;
  EXPECT_EQ(mState.Run(setPath + "return pcall(require, 'failing')"), "false|no good");
}

TEST_F(LoadingTest, DofileAndLoadfile) {
  Write("chunk.lua", "return 1, 2");
  Write("bad.lua", "return +");
  const std::string file = Dir() + "/chunk.lua";
  EXPECT_EQ(mState.Run("return dofile('" + file + "')"), "1|2");
  EXPECT_EQ(mState.Run("return loadfile('" + file + "')()"), "1|2");
  EXPECT_EQ(mState.Run("local f, m = loadfile('" + Dir() + "/none.lua') return f, type(m)"), "nil|string");
  EXPECT_EQ(mState.Run("local f, m = loadfile('" + Dir() + "/bad.lua') return f, type(m)"), "nil|string");
  EXPECT_EQ(mState.Run("return pcall(dofile, '" + Dir() + "/bad.lua')").substr(0, 6), "false|");
}

// A first line starting with '#' (an exec line) is skipped, and the lines after it keep their
// numbers.
TEST_F(LoadingTest, LoadfileSkipsAnExecLine) {
  Write("exec.lua", "#!/usr/bin/env lua\nreturn 7");
  Write("late.lua", "# note\n\nerror('here')");
  Write("only.lua", "#!nothing else");
  EXPECT_EQ(mState.Run("return dofile('" + Dir() + "/exec.lua')"), "7");
  // The file name may be shortened in the message; the line number is what matters.
  const std::string late = mState.Run("return pcall(dofile, '" + Dir() + "/late.lua')");
  EXPECT_EQ(late.rfind("false|", 0), 0u) << late;
  EXPECT_NE(late.find("late.lua:3: here"), std::string::npos) << late;
  EXPECT_EQ(mState.Run("return type(loadfile('" + Dir() + "/only.lua'))"), "function");
}

}  // namespace
}  // namespace ostrand::test
