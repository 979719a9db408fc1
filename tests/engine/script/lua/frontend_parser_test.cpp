// Compile errors of the parser and code generator, as lua_load reports them.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lua.h"

namespace {

// The message of a failed compile, or "ok".
std::string Compile(const std::string& source, const char* name = "=t") {
  // A fresh state on each call keeps one case's failure from touching the next; lua_close runs on
  // both paths.
  lua_State* L = lua_open();
  int status = luaL_loadbuffer(L, source.data(), source.size(), name);
  std::string result = "ok";
  if (status != 0) {
    // The message lives on the state's stack, so it is copied into a std::string before lua_close
    // frees it.
    result = lua_tostring(L, -1);
    // Any failure must be a syntax error; a mismatch is reported, but the message is still
    // returned for the caller's check.
    EXPECT_EQ(status, LUA_ERRSYNTAX) << source;
  }
  lua_close(L);
  return result;
}

// Concatenates n copies of s; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each source is only compiled, never run, and must give exactly this message, or "ok".
TEST(FrontendParser, SyntaxErrorMessages) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"x = = 2", "t:1: unexpected symbol near `='"},
      {"x = {1, 2", "t:1: `}' expected near `<eof>'"},
      {"x = {1,\n2", "t:2: `}' expected (to close `{' at line 1) near `<eof>'"},
      {"local 1", "t:1: <name> expected near `1'"},
      {"for i = 1 do end", "t:1: `,' expected near `do'"},
      {"for a, b = 1 do end", "t:1: `in' expected near `='"},
      {"for a do end", "t:1: `=' or `in' expected near `do'"},
      {"f\n(g)", "t:2: ambiguous syntax (function call x new statement) near `('"},
      {"(x) = 1", "t:1: syntax error near `='"},
      // A call is a whole statement, so what follows it starts the next one.
      {"f() = 1", "t:1: unexpected symbol near `='"},
      {"f(), x = 1", "t:1: unexpected symbol near `,'"},
      {"x, f() = 1", "t:1: syntax error near `='"},
      {"x = 1.2.3", "t:1: unexpected symbol near `.3'"},
      {"x = 1 'a\\tb'", "t:1: unexpected symbol near `'a\tb''"},
      {"x = ...", "t:1: unexpected symbol near `...'"},
      {"function f(a, 1) end", "t:1: <name> or `...' expected near `1'"},
      {"return 1 x = 2", "t:1: <eof> expected near `x'"},
      {"x = \"a\" \"b\"", "t:1: unexpected symbol near `\"b\"'"},
      {"x = 0x123456789", "t:1: unexpected symbol near `9'"},
      {"x = a ~ b", "t:1: unexpected symbol near `~'"},
      {"repeat x = 1", "t:1: `until' expected near `<eof>'"},
      {"function a:b:c() end", "t:1: `(' expected near `:'"},
      {"local continue = 1", "t:1: <name> expected near `continue'"},
      // One `;' may open a constructor and one more may follow any separator.
      {"t = {;}", "ok"},
      {"t = {;1}", "ok"},
      {"t = {1,;2}", "ok"},
      {"t = {1;;2;}", "ok"},
      {"t = {x = 1;; [2] = 2,; 3}", "ok"},
      {"t = {;;}", "t:1: unexpected symbol near `;'"},
      {"t = {1;;;2}", "t:1: unexpected symbol near `;'"},
      {"t = {1;,2}", "t:1: unexpected symbol near `,'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compile(c.source), c.message) << c.source;
}

TEST(FrontendParser, ChunkNamesInMessages) {
  // A name starting with @ is printed without it, a name starting with = likewise, and any other
  // name is quoted inside [string "..."].
  EXPECT_EQ(Compile("x =", "@scripts/a.lua"), "scripts/a.lua:1: unexpected symbol near `<eof>'");
  EXPECT_EQ(Compile("x =", "x ="), "[string \"x =\"]:1: unexpected symbol near `<eof>'");
}

TEST(FrontendParser, SizeHintErrors) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"t = {&x}", "t:1: size expected following & (line 1) near `x'"},
      {"t = {\n&8 &}", "t:2: size expected following & (line 1) near `}'"},
      {"t = {&2, 1}", "t:1: unexpected symbol near `,'"},
      {"t = {&8 &2}", "ok"},
      {"t = {&2; 1, 2}", "ok"},
      {"t = {&2;; 1}", "t:1: unexpected symbol near `;'"},
      {"t = {&1.5 &-0 1}", "t:1: size expected following & (line 1) near `-'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compile(c.source), c.message) << c.source;
}

// break and continue take an optional count of enclosing loops; 0 and 101 are out of range, a
// fraction is its own error, and a count above the loops actually open reports no loop; a nested
// function starts with no loops.
TEST(FrontendParser, LoopExitErrors) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"break", "t:1: no loop to break near `<eof>'"},
      {"continue", "t:1: no loop to continue near `<eof>'"},
      {"while 1 do break 0 end", "t:1: loop block number out of range near `0'"},
      {"while 1 do continue 101 end", "t:1: loop block number out of range near `101'"},
      {"while 1 do break 1.5 end", "t:1: loop block number must be integer near `1.5'"},
      {"while 1 do while 1 do break 3 end end", "t:1: no loop to break near `end'"},
      {"while 1 do local function f() continue end end", "t:1: no loop to continue near `end'"},
      // Found before a later syntax error, as a one-pass compiler would.
      {"if x then break end x = = 1", "t:1: no loop to break near `end'"},
      {"while 1 do break x = 1 end", "t:1: `end' expected near `x'"},
      {"while 1 do continue 1 x() end", "t:1: `end' expected near `x'"},
      {"for i = 1, 2 do repeat for k in t do while 1 do break 4 end end until 1 end", "ok"},
      {"for i = 1, 2 do do continue 1; end end", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compile(c.source), c.message) << c.source;
}

TEST(FrontendParser, Limits) {
  // Every "a and" adds a load, a test and a jump to the condition.
  EXPECT_EQ(Compile("while " + Repeat("a and ", 32) + "b do end"), "ok");
  EXPECT_EQ(Compile("while " + Repeat("a and ", 33) + "b do end"),
            "t:1: `while' condition too complex near `do'");

  std::string locals;
  // The 201st local exceeds the limit of 200, reported at the end of input that follows its name.
  for (int i = 0; i < 201; ++i) locals += "local v" + std::to_string(i) + " ";
  EXPECT_EQ(Compile(locals), "t:1: too many local variables (limit=200) near `<eof>'");

  std::string upvalues;
  // 33 outer locals, each read in the nested function, make it need 33 upvalues against a limit of
  // 32.
  for (int i = 0; i < 33; ++i) upvalues += "local u" + std::to_string(i) + "\n";
  upvalues += "return function() return ";
  for (int i = 0; i < 33; ++i) upvalues += "u" + std::to_string(i) + (i < 32 ? " + " : " end");
  // Only a substring is checked here, so where the error is reported is left open;
  // ScopeLimitsNameTheirToken pins that.
  EXPECT_NE(Compile(upvalues).find("too many upvalues (limit=32)"), std::string::npos);

  // 300 nested parentheses, constructors or blocks each hit the syntax-level limit; only the text
  // after the position is matched.
  EXPECT_NE(Compile("x = " + Repeat("(", 300) + "1" + Repeat(")", 300)).find(": too many syntax levels"),
            std::string::npos);
  EXPECT_NE(Compile("x = {" + Repeat("{", 300) + Repeat("}", 300) + "}").find(": too many syntax levels"),
            std::string::npos);
  EXPECT_NE(Compile(Repeat("do ", 300) + Repeat("end ", 300)).find(": too many syntax levels"),
            std::string::npos);
  // Registers run out before the nesting limit.
  EXPECT_NE(Compile("x = f(" + Repeat("1, ", 260) + "1)").find("function or expression too complex"),
            std::string::npos);
}

// Scope limits are found after parsing but are reported at the token that followed the name.
TEST(FrontendParser, ScopeLimitsNameTheirToken) {
  // With 201 parameters the error names `)', the token read after the last parameter name.
  std::string params = "function f(";
  for (int i = 0; i < 201; ++i) params += "p" + std::to_string(i) + (i < 200 ? ", " : ")\nend");
  EXPECT_EQ(Compile(params), "t:1: too many local variables (limit=200) near `)'");

  std::string loops;
  for (int i = 0; i < 66; ++i) loops += "for i" + std::to_string(i) + " = 1, 2 do\n";
  loops += "local x, y, z\n" + Repeat("end\n", 66);
  EXPECT_EQ(Compile(loops), "t:68: too many local variables (limit=200) near `end'");

  std::string upvalues;
  for (int i = 0; i < 33; ++i) upvalues += "local u" + std::to_string(i) + "\n";
  upvalues += "return function()\nreturn {";
  for (int i = 0; i < 33; ++i) upvalues += "u" + std::to_string(i) + ",\n";
  upvalues += "}\nend";
  EXPECT_EQ(Compile(upvalues), "t:67: too many upvalues (limit=32) near `,'");
}

TEST(FrontendParser, Utf16SourceReportsLikeEightBit) {
  const std::string text = "x = 1\ny = {&z}";
  // A zero high byte after each ASCII char gives little-endian 16-bit units behind FF FE.
  std::string wide = "\xFF\xFE";
  for (char c : text) {
    wide += c;
    wide += '\0';
  }
  // The 16-bit source must report the same message and line as the 8-bit one.
  EXPECT_EQ(Compile(wide), Compile(text));
  EXPECT_EQ(Compile(text), "t:2: size expected following & (line 2) near `z'");
}

}  // namespace
