// The string library: patterns and captures, find/gfind/gsub, format with its classic and
// binary options, quoting, and the string metatable.
#include <gtest/gtest.h>

#include "tests/engine/script/lua/lib_harness.h"

namespace ostrand::test {
namespace {

// Behaviour the classic library defines; results cross-checked against a reference interpreter.
const LibCase kClassicCases[] = {
    {"return string.find(\"hello world\", \"o w\")", "5|7"},
    {"return string.find(\"hello\", \"l+\")", "3|4"},
    {"return string.find(\"hello\", \"(h)(e)\")", "1|2|h|e"},
    {"return string.find(\"hello\", \"()ll()\")", "3|4|3|5"},
    {"return string.find(\"a.b\", \".\", 1, 1)", "2|2"},
    {"return string.find(\"abc\", \"b\", -1)", "nil"},
    {"return string.find(\"abc\", \"b\", -2)", "2|2"},
    {"return string.find(\"abc\", \"^b\")", "nil"},
    {"return string.find(\"aaab\", \"a-b\")", "1|4"},
    {"return string.find(\"THE (quick) fox\", \"%((%a+)%)\")", "5|11|quick"},
    {"return string.find(\"f(a(b)c)d\", \"%b()\")", "2|8"},
    {"return string.find(\"abc\", \"[%a]+$\")", "1|3"},
    {"return string.find(\"x = 10\", \"(%w+)%s*=%s*(%d+)\")", "1|6|x|10"},
    {"return string.find(\"hello hello\", \"(l+)o h%a+%1\")", "3|10|ll"},
    {"return string.find(\"a]b\", \"[]]\")", "2|2"},
    {"return string.find(\"a-b\", \"[a%-]+\")", "1|2"},
    {"return string.find(\"abc123\", \"[^%d]+\")", "1|3"},
    {"return string.find(\"abc123\", \"[a-c1]+\")", "1|4"},
    {"return string.find(\"  x\", \"^%s*x$\")", "1|3"},
    {"return string.find(\"a$b\", \"$b\")", "2|3"},
    {"return string.find(\"\", \"\")", "1|0"},
    {"return string.find(\"ab\\0cd\", \"%z\")", "3|3"},
    {"return string.find(\"aXb\", \"%u\")", "2|2"},
    {"return string.find(\"hello\", \"l?lo\")", "3|5"},
    {"return string.find(\"x\", \"x*x*x*y\")", "nil"},
    {"return string.find(\"key = value\", \"(%w+) = (%w+)$\")", "1|11|key|value"},
    {"return string.find(\"[[x]]\", \"[[\", 1, true)", "1|2"},
    {"return string.find(\"a.b\", \"%.\")", "2|2"},
    {"return string.find(\"a+b\", \"a+b\")", "nil"},
    {"return string.find(\"abc\", \"%w%W\")", "nil"},
    {"return string.find(\"12ab\", \"%x+\")", "1|4"},
    {"return string.find(\"ab12\", \"%D+\")", "1|2"},
    {"return string.find(\"abc\", \"b\", 10)", "nil"},
    {"return string.gsub(\"hello world\", \"(%w+)\", \"%1 %1\")", "hello hello world world|2"},
    {"return string.gsub(\"hello world\", \"(%w+)\", \"%1 %1\", 1)", "hello hello world|1"},
    {"return string.gsub(\"hello world from Lua\", \"(%w+)%s*(%w+)\", \"%2 %1\")", "world hello Lua from|2"},
    {"return string.gsub(\"abc\", \"\", \"-\")", "-a-b-c-|4"},
    {"return string.gsub(\"abc\", \"%w\", \"%%\")", "%%%|3"},
    {"return string.gsub(\"hello\", \"l\", function(c) return \"L\" end)", "heLLo|2"},
    {"return string.gsub(\"abc\", \"%w\", function(c) return string.byte(c) end)", "979899|3"},
    {"return string.gsub(\"abc\", \"^a\", \"x\")", "xbc|1"},
    {"return string.gsub(\"aaa\", \"^a\", \"x\")", "xaa|1"},
    {"return string.gsub(\"abc\", \"b*\", \"-\")", "-a--c-|4"},
    {"return string.gsub(\"hello\", \"(l)(l)\", \"%2%1\")", "hello|1"},
    {"return string.gsub(\"abc\", \"(b)\", \"%2\")", "error: case:1: invalid capture index"},
    {"return string.gsub(\"x\", \"x\", 5)", "5|1"},
    {"return string.gsub(\"abc\", \".\", \"x\", 0)", "abc|0"},
    // Only the pattern's own captures have numbers in a replacement: %0, and %1 without captures, do not.
    {"return string.gsub(\"abc\", \"b\", \"<%1>\")", "error: case:1: invalid capture index"},
    {"return string.gsub(\"a,b,,c\", \",\", \";\", 2)", "a;b;,c|2"},
    {"return string.gsub(\"one two\", \"(%w+) (%w+)\", function(a, b) return b .. \" \" .. a end)", "two one|1"},
    {"local t = {} for w in string.gfind(\"one two three\", \"%a+\") do table.insert(t, w) end return table.concat(t, \",\")", "one,two,three"},
    {"local t = {} for k, v in string.gfind(\"a=1, b=2\", \"(%w+)=(%w+)\") do table.insert(t, k .. \":\" .. v) end return table.concat(t, \",\")", "a:1,b:2"},
    {"local t = {} for w in string.gfind(\"abc\", \"%a*\") do table.insert(t, \"<\" .. w .. \">\") end return table.concat(t)", "<abc><>"},
    {"local t = {} for p in string.gfind(\"abc\", \"()\") do table.insert(t, p) end return table.concat(t, \",\")", "1,2,3,4"},
    {"return string.find(\"a\", \"%\")", "error: case:1: malformed pattern (ends with `%')"},
    {"return string.find(\"a\", \"[a\")", "error: case:1: malformed pattern (missing `]')"},
    {"return string.find(\"a\", \"(a\")", "error: case:1: unfinished capture"},
    {"return string.find(\"a\", \"a)\")", "nil"},
    {"return string.find(\"a\", \"%b\")", "error: case:1: unbalanced pattern"},
    {"return string.find(\"a\", \"%1\")", "error: case:1: invalid capture index"},
    {"return string.rep(\"ab\", 3)", "ababab"},
    {"return string.rep(\"x\", 0)", ""},
    {"return string.sub(\"hello\", 2, 4)", "ell"},
    {"return string.sub(\"hello\", -3)", "llo"},
    {"return string.sub(\"hello\", 0)", "hello"},
    {"return string.sub(\"hello\", 10)", ""},
    {"return string.sub(\"hello\", 2, -2)", "ell"},
    {"return string.upper(\"abC1\"), string.lower(\"ABc1\"), string.len(\"ab\\0c\")", "ABC1|abc1|4"},
    {"return string.byte(\"A\"), string.byte(\"abc\", -1)", "65|99"},
    {"return string.byte(\"abc\", 10)", ""},
    {"return string.char(72, 105)", "Hi"},
    {"return string.char(256)", "error: case:1: bad argument #1 to `char' (invalid value)"},
    {"return string.format(\"%5.2f\", 3.14159)", " 3.14"},
    {"return string.format(\"%d %d\", 3.9, -3.9)", "3 -3"},
    {"return string.format(\"%x %X %o\", 255, 255, 8)", "ff FF 10"},
    {"return string.format(\"%5s|%-5s|\", \"ab\", \"cd\")", "   ab|cd   |"},
    {"return string.format(\"%q\", 'a\"b\\\\c\\nd\\0e')", "\"a\\\"b\\\\c\\\nd\\000e\""},
    {"return string.format(\"%c%c\", 72, 105)", "Hi"},
    {"return string.format(\"%e\", 12345.678)", "1.234568e+04"},
    {"return string.format(\"%g %g\", 0.0001, 1e20)", "0.0001 1e+20"},
    {"return string.format(\"%%\")", "%"},
    {"return string.format(\"%s\", 12)", "12"},
    {"return string.format(\"%.3s\", \"abcdef\")", "abc"},
    {"return string.format(\"%+d %05d %i\", 5, 42, 7)", "+5 00042 7"},
    {"return string.format(\"%-5d|\", 3)", "3    |"},
    {"return string.format(\"%s %s\", \"a\")", "error: case:1: bad argument #3 to `format' (string expected, got no value)"},
    {"return string.format(\"%y\", 1)", "error: case:1: invalid option to `format'"},
    {"return string.format(\"%123d\", 1)", "error: case:1: invalid format (width or precision too long)"},
    {"return string.format(\"%d\")", "error: case:1: bad argument #2 to `format' (number expected, got no value)"},
    {"return string.format(\"%3.12f\", 1)", "1.000000000000"},
    {"return string.len(string.format(\"%s\", string.rep(\"x\", 150)))", "150"},
    {"return string.format(\"%10.4s|\", string.rep(\"x\", 150))", "      xxxx|"},
};

TEST(StringLibrary, ClassicBehaviour) { CheckCases(kClassicCases); }

const LibCase kReplacementCases[] = {
    // A function result that is neither string nor number replaces the match by nothing.
    {"return string.gsub(\"a b c\", \"%a\", function(c) if c == \"b\" then return nil end return c .. c end)",
     "aa  cc|3"},
    {"return string.gsub(\"ab\", \"%a\", function(c) return {} end)", "|2"},
    {"return string.gsub(\"abc\", \"(a)(b)\", function(x, y) return y .. x end)", "bac|1"},
    // Tables are not replacement values.
    {"return string.gsub(\"$name\", \"%$(%w+)\", {name = \"x\"})",
     "error: case:1: bad argument #3 to `gsub' (string or function expected)"},
    {"return string.gsub(\"abc\", \"b\", \"<%0>\")", "error: case:1: invalid capture index"},
    {"return string.gsub(\"abc\", \"b\", \"%\")", "a%c|1"},
    {"return string.gsub(\"abc\", \"(b)\", \"[%1%x]\")", "a[bx]c|1"},
    {"return pcall(string.gsub, \"abc\", \"%w\", function() error(\"stop\") end)", "false|case:1: stop"},
};

TEST(StringLibrary, GsubReplacements) { CheckCases(kReplacementCases); }

const LibCase kFormatCases[] = {
    {"return string.format(\"%B|%B|%B\", nil, true, false)", "false|true|false"},
    {"return string.format(\"[%5B]\", true)", "[true]"},
    {"return string.format(\"%B\", 1)", "error: case:1: bad argument #2 to `format' (boolean expected, got number)"},
    {"return string.format(\"%x\", 4294967295)", "ffffffff"},
    {"return string.format(\"%x %u\", -1, 4294967301)", "ffffffff 5"},
    {"return string.format(\"%d\", 2147483647)", "2147483647"},
    {"return bytes(string.format(\"%bw\", 258))", "2 1"},
    {"return bytes(string.format(\"%bd\", -1))", "255 255 255 255"},
    {"return bytes(string.format(\"%bb\", 300))", "44"},
    {"return bytes(string.format(\"%bb\", -1.9))", "255"},
    {"return bytes(string.format(\"%bF\", 1))", "0 0 0 0 0 0 240 63"},
    {"return bytes(string.format(\"%bf\", 1))", "0 0 128 63"},
    {"return string.format(\"[%bz]%d\", 5, 6)", "[]6"},
    {"return string.format(\"%b\", 1)", "error: case:1: invalid option to `format'"},
    {"return string.format(\"%bw\")", "error: case:1: bad argument #2 to `format' (number expected, got no value)"},
    {"return string.format(\"%1$d\", 1)", "error: case:1: obsolete option (d$) to `format'"},
    {"return string.format(\"%-------------------------d\", 1)", "error: case:1: invalid format (too long)"},
    {"return string.format(\"%5.123f\", 1)", "error: case:1: invalid format (width or precision too long)"},
    {"return string.format(\"%s\", L\"x\")", "error: case:1: bad argument #2 to `format' (string expected, got wstring)"},
    {"return string.format(\"%d\", L\"12\")", "12"},
    {"return string.format(\"%c%c\", 0, 65)", "A"},
    {"return string.format(\"%99.99f\", -1e308) ~= nil", "true"},
};

TEST(StringLibrary, FormatOptions) { CheckCases(kFormatCases); }

const LibCase kQuotingCases[] = {
    {"return string.format(\"%Q\", \"a\\tb\\233\")", "\"a\\tb\\xe9\""},
    {"return string.format(\"%Q\", \"q\\\"\\\\\\7\\0\\127\")", "\"q\\\"\\\\\\a\\x00\\x7f\""},
    {"return string.format(\"%Q\", L\"\\x263A\")", "L\"\\x263a\""},
    {"return string.format(\"%Q\", L\"a\\n\\233\")", "L\"a\\n\\x00e9\""},
    {"return string.format(\"%Q\", 12)", "\"12\""},
    {"return string.format(\"%Q\", {})", "error: case:1: bad argument #2 to `format' (string expected, got table)"},
};

TEST(StringLibrary, LexQuoting) { CheckCases(kQuotingCases); }

// Whatever %Q writes reads back through the lexer as the same string.
TEST(StringLibrary, LexQuotingReadsBack) {
  LibState state;
  EXPECT_EQ(state.Run("local s = \"\\t\\233\" return loadstring('return ' .. string.format('%Q', s))() == s"),
            "true");
  EXPECT_EQ(state.Run("local s = '' for i = 0, 255 do s = s .. string.char(i) end "
                      "return loadstring('return ' .. string.format('%Q', s))() == s"),
            "true");
  EXPECT_EQ(state.Run("local s = L\"\\x263A\\xFFFFa\\x0001\\\"\" "
                      "return loadstring('return ' .. string.format('%Q', s))() == s"),
            "true");
  EXPECT_EQ(state.Run("local s = 'x\\0\\n\"\\\\' return loadstring('return ' .. string.format('%q', s))() == s"),
            "true");
}

const LibCase kLualexCases[] = {
    {"return bytes(string.lualex(\"\\\\n\", 0))", "10"},
    {"return bytes(string.lualex(\"\\\\n\", 1))", "10 0"},
    {"return string.lualex(\"a\\\\tb\\\\65\\\\x41\\\\q\\\\\\\\\", 0)", "a\tbAAq\\"},
    {"return bytes(string.lualex(\"\\\\300\\\\x4142\", 0))", "44 65 52 50"},
    {"return bytes(string.lualex(\"\\\\x263Az\", 1))", "58 38 122 0"},
    {"return bytes(string.lualex(\"\\\\xg\", 0))", "120 103"},
    {"return string.lualex(\"x\")", "error: case:1: bad argument #2 to `lualex' (number expected, got no value)"},
};

TEST(StringLibrary, Lualex) { CheckCases(kLualexCases); }

const LibCase kMetatableCases[] = {
    {"return getmetatable(\"\") == string, getmetatable(\"abc\").__index", "true|nil"},
    {"return pcall(function() return (\"x\"):len() end)", "false|case:1: attempt to index a string value"},
    {"getmetatable(\"\").__index = string return (\"abc\"):upper()", "ABC"},
    {"return string.pack ~= nil, string.unpack ~= nil, string.gfind ~= nil", "true|true|true"},
    {"return loadstring(string.dump(function(a) return L\"w\" .. (a or 7) end))()", "L\"w7\""},
    {"return string.dump(print)", "error: case:1: unable to dump given function"},
};

TEST(StringLibrary, StringMetatable) { CheckCases(kMetatableCases); }

const LibCase kPatternLimitCases[] = {
    {"return string.find(string.rep(\"a\", 10000), string.rep(\"a?\", 300))",
     "error: case:1: pattern too complex"},
    {"return string.find(string.rep(\"a\", 5000), \".-b\")", "nil"},
    {"return string.find(\"a\", string.rep(\"(\", 33))", "error: case:1: too many captures"},
    {"return string.rep(\"x\", 1e12)", "error: case:1: memory allocation error: block too big"},
    {"return string.rep(\"\", 1e12)", ""},
};

TEST(StringLibrary, PatternLimits) { CheckCases(kPatternLimitCases); }

// %f[set] matches the empty string between a character outside set and one inside it; both ends
// of the subject count as the character '\0'.
const LibCase kFrontierCases[] = {
    {"return string.find(\"THE (quick) fox\", \"%f[%a]%a+\")", "1|3"},
    {"return string.gsub(\"THE (quick) fox\", \"%f[%a]%a+\", \"X\")", "X (X) X|3"},
    {"return string.gsub(\"hello  big world\", \"(%f[%w]%w+%f[%W])\", \"<%1>\")", "<hello>  <big> <world>|3"},
    {"return string.find(\"abc\", \"%f[%l]\")", "1|0"},
    {"return string.find(\"abc\", \"%f[%z]\")", "4|3"},
    {"return string.find(\"aaa bbb\", \"%f[%S]\", 2)", "5|4"},
    {"return string.gsub(\"the cat\", \"%f[^%s]\", \"|\")", "the |cat|1"},
    {"return string.find(\"x1\", \"%f[%d]()\")", "2|1|2"},
    {"local n = 0 for w in string.gfind(\"one two\", \"%f[%a]\") do n = n + 1 end return n", "2"},
    {"return string.find(\"a\", \"%fx\")", "error: case:1: missing `[' after `%f' in pattern"},
    {"return string.find(\"a\", \"%f[a\")", "error: case:1: malformed pattern (missing `]')"},
};

TEST(StringLibrary, FrontierPattern) { CheckCases(kFrontierCases); }

// A malformed piece of a pattern is an error only once a match gets as far as that piece.
const LibCase kLateErrorCases[] = {
    {"return string.find(\"b\", \"a%\")", "nil"},
    {"return string.find(\"a\", \"a%\")", "error: case:1: malformed pattern (ends with `%')"},
    {"return string.find(\"xy\", \"a[b\")", "nil"},
    {"return string.gsub(\"ab\", \"b%b(\", \"\")", "error: case:1: unbalanced pattern"},
    {"return string.find(\"b\", \"(a))\")", "nil"},
    {"return string.find(\"a\", \"(a))\")", "error: case:1: invalid pattern capture"},
    {"return string.find(\"a\", \"a()%1\")", "nil"},
};

TEST(StringLibrary, MalformedPatternFailsWhenReached) { CheckCases(kLateErrorCases); }

}  // namespace
}  // namespace ostrand::test
