// The shared argument reader: typed reads, defaults, clamping, and the classic messages with the
// callee's name, including the method-call forms.
#include <gtest/gtest.h>

#include "engine/script/lua/arguments.h"
#include "tests/engine/script/lua/lib_harness.h"

namespace ostrand::test {
namespace {

using lualib::Arguments;

// Reads a required number, an integer that defaults to -7 and an int that defaults to 5. The cases
// show nil or absent taking the default and the string '2' reading as 2. NaN gives 0 and 3.9 reads
// as 3. The huge values clamp to the bounds of the 64-bit and 32-bit ranges.
int Numbers(lua_State* L) {
  const Arguments args(L);
  const lua_Number n = args.Number(1);
  const int64_t i = args.Integer(2, -7);
  const int small = args.Int(3, 5);
  lua_pushnumber(L, n);
  // The integer goes back through lua_Number, so the clamped 64-bit maximum prints as
  // 9.2233720368548e+18.
  lua_pushnumber(L, static_cast<lua_Number>(i));
  lua_pushnumber(L, small);
  return 3;
}

// String accepts a number and converts it, as text(12) shows; the pushes copy the bytes the views
// point at.
int Texts(lua_State* L) {
  const Arguments args(L);
  const std::string_view first = args.String(1);
  const std::string_view second = args.String(2, "dflt");
  lua_pushlstring(L, first.data(), first.size());
  lua_pushlstring(L, second.data(), second.size());
  return 2;
}

// L"abc" gives 3 and L"" gives 0; a narrow string is rejected by type.
int WideSize(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(Arguments(L).Wide(1).size));
  return 1;
}

// Meant to be called as obj:method(n).
int Method(lua_State* L) {
  const Arguments args(L);
  // In a method call, argument 1 is self, so messages renumber: o:m('x') blames #1 for what is
  // index 2 here, and a bad self reads as calling `m' on bad self.
  args.Expect(1, LUA_TTABLE);
  args.Number(2);
  // When the condition is false, the given text becomes the message; with o:m(1, 2) it blames #2
  // in method numbering.
  args.Require(args.Count() < 3, 3, "too many");
  return 0;
}

const LibCase kArgumentCases[] = {
    {"return num(1.5)", "1.5|-7|5"},
    {"return num('2', 1e300, -1e300)", "2|9.2233720368548e+18|-2147483648"},
    {"return num(1, 0/0, 3.9)", "1|0|3"},
    {"return num(1, nil, nil)", "1|-7|5"},
    {"return num(nil)", "error: case:1: bad argument #1 to `num' (number expected, got nil)"},
    {"return num()", "error: case:1: bad argument #1 to `num' (number expected, got no value)"},
    {"return num(1, '2x')", "error: case:1: bad argument #2 to `num' (number expected, got string)"},
    {"return text(12)", "12|dflt"},
    {"return text('ab', 3)", "ab|3"},
    {"return text({})", "error: case:1: bad argument #1 to `text' (string expected, got table)"},
    {"return wide(L\"abc\"), wide(L\"\")", "3|0"},
    {"return wide('abc')", "error: case:1: bad argument #1 to `wide' (wstring expected, got string)"},
    {"local o = {m = method} return o:m(1)", ""},
    {"local o = {m = method} return o:m('x')", "error: case:1: bad argument #1 to `m' (number expected, got string)"},
    {"local o = {m = method} return o:m(1, 2)", "error: case:1: bad argument #2 to `m' (too many)"},
    {"local o = {m = method} return o.m(5)", "error: case:1: bad argument #1 to `m' (table expected, got number)"},
    {"getmetatable('').__index = {m = method} return ('x'):m(1)",
     "error: case:1: calling `m' on bad self (table expected, got string)"},
    // Called from C, a function is known by the global that holds it, if any does.
    {"local f = num return pcall(f, {})", "false|bad argument #1 to `num' (number expected, got table)"},
    {"local f = num num = nil return pcall(f, {})", "false|bad argument #1 to `?' (number expected, got table)"},
    {"return pcall(error)", "false|bad argument #1 to `error' (value expected)"},
    {"return pcall(string.rep)", "false|bad argument #1 to `?' (string expected, got no value)"},
    {"return pcall(table.foreach, {{}}, num)", "false|bad argument #2 to `num' (number expected, got table)"},
};

// A fresh state per case, with the four C functions registered as globals; errors are compared as
// text, including the position prefix.
TEST(ArgumentReader, TypedReadsAndMessages) {
  for (const LibCase& c : kArgumentCases) {
    LibState state;
    lua_register(state.L(), "num", Numbers);
    lua_register(state.L(), "text", Texts);
    lua_register(state.L(), "wide", WideSize);
    lua_register(state.L(), "method", Method);
    EXPECT_EQ(state.Run(c.script), c.expected) << "script: " << c.script;
  }
}

}  // namespace
}  // namespace ostrand::test
