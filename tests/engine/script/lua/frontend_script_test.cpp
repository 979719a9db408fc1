// The language changes, run through a real state: new operators and their precedence, "^" as
// exclusive or, table size hints, counted break and continue, wide literals, 16-bit sources.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/script/lua/lib_harness.h"

namespace ostrand::test {
namespace {

const LibCase kOperatorCases[] = {
    {"return 0xFF & 0x0F, 1 << 31, -1 >> 28, 5 ^ 3, 2 ^ 0.5", "15|2147483648|15|6|2"},
    {"return 1 << 32, 0xFFFFFFFF | 0, 6 | 9, 0x80000000 >> 31, 0x0 | 0", "1|4294967295|15|1|0"},
    // Unary minus binds looser than the new operators' operands allow: -a & b is (-a) & b.
    {"local a, b = 3, 1 return -a & b, - a & 255", "1|253"},
    {"return 1 + 2 & 3, 2 * 3 & 5, 1 << 2 << 3, 1 & 3 ^ 2, 1 .. 2 & 3, 1 < 2 | 4", "3|2|32|1|12|true"},
    {"return -2 ^ 2, 7 ^ 7", "-0|0"},
    {"local x = '3' return x + 1", "4"},
    {"local x = '3' return x & 1", "error~perform arithmetic on"},
    {"local x = '2' return x ^ 3", "error~__pow"},
};

const LibCase kSizeHintCases[] = {
    {"local t = {&8 &2} return next(t)", "nil"},
    {"local t = {&2; 1, 2, 3} return t[1], t[2], t[3], table.getn(t)", "1|2|3|3"},
    {"local t = {&4 &4 x = 1, 'a'} return t.x, t[1]", "1|a"},
    {"local t = {&0 &100 unpack({1, 2, 3})} return table.getn(t)", "3"},
    {"local t = {&1e300 &0.5} t[1] = 1 return t[1]", "1"},
};

const LibCase kLoopExitCases[] = {
    {"local out, i = '', 0 "
     "while i < 3 do i = i + 1 local j = 0 "
     "  while true do j = j + 1 if j > 2 then break end if i == 2 then break 2 end out = out .. i .. j .. ' ' end "
     "end return out, i",
     "11 12 |2"},
    {"local out = '' for a = 1, 5 do if a == 2 then continue end if a == 4 then continue 1 end out = out .. a end "
     "return out",
     "135"},
    {"local out = '' for a = 1, 3 do for b = 1, 3 do if b == 2 then continue 2 end out = out .. a .. b end end "
     "return out",
     "112131"},
    {"local out, k = '', 0 repeat k = k + 1 if k == 2 then continue end out = out .. k until k >= 4 return out",
     "134"},
    {"local out, k = '', 0 while k < 5 do k = k + 1 if k == 2 or k == 4 then continue end out = out .. k end "
     "return out",
     "135"},
    {"local n = 0 for _, v in ipairs({1, 2, 3, 4}) do if v == 2 then continue end n = n + v end return n", "8"},
    {"local n = 0 for i = 1, 3 do repeat for k, v in pairs({1}) do while true do n = n + 1 break 4 end end "
     "until true end return n",
     "1"},
    {"local n = 0 for i = 1, 3 do local j = 0 while true do j = j + 1 if j > 5 then continue 2 end n = n + 1 end "
     "end return n",
     "15"},
    // Leaving a block whose locals are captured closes them, so each closure keeps its own value.
    {"local fs = {} for i = 1, 3 do local x = i fs[i] = function() return x end if i == 2 then break end end "
     "return fs[1](), fs[2](), fs[3]",
     "1|2|nil"},
    {"local fs, i = {}, 0 repeat i = i + 1 local y = i * 10 fs[i] = function() y = y + 1 return y end "
     "if i < 3 then continue end until i >= 3 return fs[1](), fs[1](), fs[2](), fs[3]()",
     "11|12|21|31"},
    {"local fs, i = {}, 0 while i < 2 do i = i + 1 local y = i for k = 1, 2 do local z = k "
     "fs[i * 10 + k] = function() return y + z end if k == 1 then continue 2 end end end "
     "return fs[11](), fs[21](), fs[12]",
     "2|3|nil"},
};

const LibCase kLiteralCases[] = {
    {"return type(L\"x\"), L\"ab\" == \"ab\", L\"\\x263A\", '\\x41'", "wstring|false|L\"\\x263a\"|A"},
    {"return L\"a\" .. 1, L\"\" == L\"\"", "L\"a1\"|true"},
    {"return 'a' .. L\"b\"", "error~concatenate"},
    {"local L = 'name' return L'x'", "error~call"},
    {"return 0x123456789", "error~near `9'"},
    // A numeral takes one decimal point; a second one starts the next token.
    {"return 1.5..\"x\", 2.5 .. 1", "1.5x|2.51"},
    {"return loadstring(\"x = 1.2.3\")", "nil|[string \"x = 1.2.3\"]:1: unexpected symbol near `.3'"},
    {"return loadstring(\"f() = 1\")", "nil|[string \"f() = 1\"]:1: unexpected symbol near `='"},
    {"return loadstring(\"x = 'a\\\\300'\")", "nil|[string \"x = 'a\\300'\"]:1: escape sequence too large near `'a'"},
    {"return 0X1", "error~"},
    // A numeral that begins with a point takes every point that follows.
    {"return loadstring(\"x = .5.5\")", "nil|[string \"x = .5.5\"]:1: malformed number near `.5.5'"},
    {"return loadstring(\"x = .5..\\\"a\\\"\")",
     "nil|[string \"x = .5..\"a\"\"]:1: ambiguous syntax (decimal point x string concatenation) near `.5..'"},
    // A message shows the literal up to its first zero byte.
    {"local f, m = loadstring(\"x = 'a\\\\0b\\\\300'\") return string.len(m), m",
     "64|[string \"x = 'a\\0b\\300'\"]:1: escape sequence too large near `'a'"},
};

// What a chunk that does not load is told: Lua 5.0's words, and more of the chunk's name than a
// runtime error shows (see RuntimeScript.Lua50Behaviour).
const LibCase kLoadMessageCases[] = {
    {"local f, m = loadstring(\"x = \" .. string.rep(\"(\", 300) .. \"1\" .. string.rep(\")\", 300)) "
     "return string.gsub(m, '^.-:1: ', '')",
     "too many syntax levels near `('|1"},
    {"return loadstring(\"x =\", string.rep(\"a\", 80))",
     "nil|[string \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\"]:1: unexpected symbol near `<eof>'"},
    {"return loadstring(\"x =\", string.rep(\"a\", 63))",
     "nil|[string \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"]:1: unexpected symbol near `<eof>'"},
    {"return loadstring(\"x =\", \"=\" .. string.rep(\"b\", 80))",
     "nil|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb:1: unexpected symbol near `<eof>'"},
};

// Code the generator shapes in several ways: conditions as values, multiple results, constants
// beyond the operand range, method calls and varargs.
const LibCase kCodegenCases[] = {
    {"local a, b, c = nil, false, 0 return a and b, a or b, b or a, c and a, c or a, a and c or 'd', (a or c) and 'e'",
     "nil|false|nil|nil|0|d|e"},
    {"local x = 3 return x > 1 and x < 5, x > 5 or nil, not (x < 1) and nil, not x, x ~= 3, x >= 3",
     "true|nil|nil|false|false|true"},
    {"local function f() return 1, 2, 3 end local t = {f(), f()} return table.getn(t), (f())", "4|1"},
    {"local t = {} for i = 1, 70 do t[i] = i end local u = {unpack(t)} return table.getn(u), u[33], u[70]",
     "70|33|70"},
    {"local i, a = 1, {10, 20} i, a[i] = i + 1, 99 return i, a[1], a[2]", "2|99|20"},
    {"local o = {v = 3} function o:get(d) return self.v + d end return o:get(4), o.get(o, 1)", "7|4"},
    {"local function f(a, ...) return a, arg.n, arg[2] end return f(1, 2, 3)", "1|2|3"},
    {"local function f(n) if n == 0 then return 'done' end return f(n - 1) end return f(10000)", "done"},
    {"local s = 'x' .. 1 .. 2 .. 'y' return s", "x12y"},
    {"local t = {;1,; 2;; 3} return table.getn(t), t[3]", "3|3"},
    // Line numbers and local names reach runtime messages.
    {"local t = nil\n\nreturn t.x", "error: case:3: attempt to index local `t' (a nil value)"},
    {"local function f() return u.v end\nreturn f()", "error: case:1: attempt to index global `u' (a nil value)"},
};

TEST(FrontendScript, Operators) { CheckCases(kOperatorCases); }
TEST(FrontendScript, SizeHints) { CheckCases(kSizeHintCases); }
TEST(FrontendScript, BreakAndContinue) { CheckCases(kLoopExitCases); }
TEST(FrontendScript, Literals) { CheckCases(kLiteralCases); }
TEST(FrontendScript, LoadMessages) { CheckCases(kLoadMessageCases); }
TEST(FrontendScript, CodeShapes) { CheckCases(kCodegenCases); }

TEST(FrontendScript, ManyConstants) {
  // More constants than an operand can name: the generator loads them into registers.
  std::string script = "local t = {} ";
  for (int i = 0; i < 300; ++i) script += "t.k" + std::to_string(i) + " = " + std::to_string(i) + ".5 ";
  script += "return t.k0 + t.k299, t.k260";
  LibState state;
  EXPECT_EQ(state.Run(script), "300|260.5");
}

TEST(FrontendScript, Utf16SourceRunsLikeEightBit) {
  const std::string text = "local t = {&2; 0x1F, 'a\\x41'} -- note\nreturn t[1] << 2, t[2], L\"\\x263A\" .. 1";
  std::string wide = "\xFF\xFE";
  for (char c : text) {
    wide += c;
    wide += '\0';
  }
  LibState state;
  EXPECT_EQ(state.Run(text), "124|aA|L\"\\x263a1\"");
  EXPECT_EQ(state.Run(wide), state.Run(text));
}

}  // namespace
}  // namespace ostrand::test
