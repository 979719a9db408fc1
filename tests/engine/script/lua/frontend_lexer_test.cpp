/*
 * Drives the Lua lexer over in-memory text and checks the token stream, token values, line numbers
 * and syntax-error messages. Lex wraps the text in a Source and hands it to a Lexer through
 * ReadBlock with the chunk name "=t". It then pulls tokens until TK_EOS and turns a thrown
 * SyntaxError into an empty list plus its message. The reader serves only a few bytes per call, so
 * tokens, escapes and comments straddle block borders. Utf16 writes text as little-endian 16-bit
 * units after the two bytes FF FE, so lexing a 16-bit source can be compared with the same text in
 * 8-bit form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/script/lua/lexer.h"

namespace lua {
namespace {

// Holds the whole input and a read cursor; pos only grows, and each ReadBlock call advances it by
// at most chunk bytes.
struct Source {
  std::string bytes;
  size_t chunk;  // block size handed out per read, to cross block borders
  size_t pos = 0;
};

// Reader callback for Lexer: returns a pointer into bytes and stores the block length in *size, or
// returns nullptr once pos reaches the end. For example, 10 bytes with chunk 7 give blocks of 7
// and 3, then nullptr.
const char* ReadBlock(void* ud, size_t* size) {
  auto* s = static_cast<Source*>(ud);
  if (s->pos >= s->bytes.size()) return nullptr;
  *size = std::min(s->chunk, s->bytes.size() - s->pos);
  const char* p = s->bytes.data() + s->pos;
  s->pos += *size;
  return p;
}

// All tokens of a chunk, or the error message in `error`.
std::vector<TokenValue> Lex(const std::string& text, std::string* error = nullptr, size_t chunk = 7) {
  // A small default chunk makes longer tokens in the cases below cross a block border.
  Source source{text, chunk};
  std::vector<TokenValue> tokens;
  try {
    Lexer lexer(ReadBlock, &source, "=t");
    // Next runs before the first token() check, so the first token is read before the loop body;
    // the TK_EOS token itself is never collected.
    for (lexer.Next(); lexer.token() != TK_EOS; lexer.Next()) tokens.push_back(lexer.Current());
  } catch (const SyntaxError& e) {
    // Tokens read before the error are dropped, so a failing case always yields an empty vector.
    if (error) *error = e.what();
    return {};
  }
  return tokens;
}

std::string Utf16(const std::u16string& text) {
  // Each char16_t goes out low byte first, then high byte, so u'A' (0x0041) becomes 'A' followed
  // by a zero byte.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Every token must be TK_NUMBER, with values in order; 0x123456789 lexes as 0x12345678 = 305419896
// and then a separate 9.
TEST(FrontendLexer, NumbersIncludingHexadecimal) {
  struct Case {
    const char* text;
    std::vector<double> numbers;
  } cases[] = {
      {"0xFF", {255}},
      {"0xffffffff", {4294967295.0}},
      {"0x123456789", {305419896, 9}},  // eight digits at most
      {"0x0000000A", {10}},
      {"3 .5 1e3 2.5E-1 7.", {3, 0.5, 1000, 0.25, 7}},
      // A numeral begun with a digit takes one decimal point; the next starts the next token.
      {"1.2.3 1e5.5 .5e1", {1.2, 0.3, 1e5, 0.5, 5}},
  };
  for (const Case& c : cases) {
    std::vector<TokenValue> tokens = Lex(c.text);
    // ASSERT returns from the whole test on a count mismatch, so the indexing below never runs
    // past the end of tokens.
    ASSERT_EQ(tokens.size(), c.numbers.size()) << c.text;
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].token, TK_NUMBER) << c.text;
      EXPECT_EQ(tokens[i].number, c.numbers[i]) << c.text;
    }
  }
}

// Only a lower-case x opens a hex numeral: 0X1F lexes as the number 0 followed by the name X1F.
TEST(FrontendLexer, UpperCaseXIsZeroThenAName) {
  std::vector<TokenValue> tokens = Lex("0X1F");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].token, TK_NUMBER);
  EXPECT_EQ(tokens[0].number, 0);
  EXPECT_EQ(tokens[1].token, TK_NAME);
  EXPECT_EQ(tokens[1].str, "X1F");
}

// Each case must lex to exactly one TK_STRING with these decoded bytes; \066 is decimal 66, 'B',
// and the trailing \0 survives because value is built with an explicit length of 3; a long bracket
// drops the newline right after its opening.
TEST(FrontendLexer, NarrowEscapes) {
  struct Case {
    const char* text;
    std::string value;
  } cases[] = {
      {R"('\x41')", "A"},
      {R"('\x414')", "A4"},  // two digits at most
      {R"('\x7')", "\x07"},
      {R"('\xg')", "xg"},  // no digit: the letter itself
      {R"("\65\066\0")", std::string("AB\0", 3)},
      {R"("\255")", "\xFF"},
      {R"("\a\b\f\n\r\t\v\\\"\'\q")", "\a\b\f\n\r\t\v\\\"'q"},
      {"\"a\\\nb\"", "a\nb"},
      {"[[\nfirst [[nested]] ]]", "first [[nested]] "},
  };
  for (const Case& c : cases) {
    std::vector<TokenValue> tokens = Lex(c.text);
    ASSERT_EQ(tokens.size(), 1u) << c.text;
    EXPECT_EQ(tokens[0].token, TK_STRING) << c.text;
    EXPECT_EQ(tokens[0].str, c.value) << c.text;
  }
}

// L right before a double quote gives TK_WSTRING, compared as 16-bit units; \x reads up to four
// hex digits here against two in narrow strings, so \x263A5 is U+263A followed by '5'.
TEST(FrontendLexer, WideLiterals) {
  struct Case {
    const char* text;
    std::u16string units;
  } cases[] = {
      {R"(L"\x263A")", u"\u263A"},
      {R"(L"\x263A5")", u"\u263A5"},  // four digits at most
      {R"(L"ab\65")", u"abA"},
      {"L\"\\x\xE9\"", u"x\u00E9"},  // a raw byte of an 8-bit source is one unit
      {R"(L"")", u""},
  };
  for (const Case& c : cases) {
    std::vector<TokenValue> tokens = Lex(c.text);
    ASSERT_EQ(tokens.size(), 1u) << c.text;
    EXPECT_EQ(tokens[0].token, TK_WSTRING) << c.text;
    EXPECT_TRUE(tokens[0].wstr == c.units) << c.text;
  }
  // L before a single quote is a name and a narrow string; a longer name is not a prefix.
  std::vector<TokenValue> tokens = Lex("L'a' xL\"b\"");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0].token, TK_NAME);
  EXPECT_EQ(tokens[1].token, TK_STRING);
  // xL lexes as one name, so the following "b" stays an ordinary narrow string.
  EXPECT_EQ(tokens[2].str, "xL");
  EXPECT_EQ(tokens[3].token, TK_STRING);
}

// Single characters with no compound form come back as their own character code, as '<', '&' and
// '^' show.
TEST(FrontendLexer, OperatorsAndReservedWords) {
  std::vector<TokenValue> tokens = Lex("<< >> <= >= < > & | ^ == ~= .. ... continue break");
  std::vector<int> expected = {TK_SHL, TK_SHR, TK_LE, TK_GE, '<', '>', '&', '|', '^',
                               TK_EQ,  TK_NE,  TK_CONCAT, TK_DOTS, TK_CONTINUE, TK_BREAK};
  ASSERT_EQ(tokens.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tokens[i].token, expected[i]) << i;
}

TEST(FrontendLexer, CommentsAndLines) {
  Source source{"a --[[ long\ncomment ]] b -- line\n\nc", 3};
  Lexer lexer(ReadBlock, &source, "=t");
  std::vector<std::pair<std::string, int>> seen;
  for (lexer.Next(); lexer.token() != TK_EOS; lexer.Next()) seen.emplace_back(lexer.Current().str, lexer.line());
  std::vector<std::pair<std::string, int>> expected = {{"a", 1}, {"b", 2}, {"c", 4}};
  EXPECT_EQ(seen, expected);
}

// A message is the chunk name without its leading '=', the line, the text, then the token in
// `...'; only the error string is compared here.
TEST(FrontendLexer, Errors) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"x = 0x", "t:1: malformed number near `0x'"},
      {"x = 1..2", "t:1: ambiguous syntax (decimal point x string concatenation) near `1..'"},
      {"x = 3e", "t:1: malformed number near `3e'"},
      // A numeral begun with a point takes every point that follows.
      {"x = .5.5", "t:1: malformed number near `.5.5'"},
      {"x = .5..\"a\"", "t:1: ambiguous syntax (decimal point x string concatenation) near `.5..'"},
      // Near the literal read so far, its escapes applied.
      {"x = 'a\\300'", "t:1: escape sequence too large near `'a'"},
      {"x = 'a\\tb\\300'", "t:1: escape sequence too large near `'a\tb'"},
      {"x = 'a\\0b\\300'", "t:1: escape sequence too large near `'a'"},  // up to a zero byte
      {"x = L\"\\x263A\\256\"", "t:1: escape sequence too large near `L\"\xE2\x98\xBA'"},
      {"x = 'a\\65\nb'", "t:1: unfinished string near `'aA'"},
      {"x = 'abc", "t:1: unfinished string near `<eof>'"},
      {"x = \"ab\ncd\"", "t:1: unfinished string near `\"ab'"},
      {"x = L\"ab", "t:1: unfinished string near `<eof>'"},
      {"x = 'ab\\", "t:1: unfinished string near `<eof>'"},
      {"x = [[abc\n", "t:2: unfinished long string near `<eof>'"},
      {"--[[ x", "t:1: unfinished long comment near `<eof>'"},
      {"x = \x01", "t:1: invalid control char near `char(1)'"},
      {"x = \x7F", "t:1: invalid control char near `char(127)'"},
      {"x = \xFF", "t:1: invalid wide char near `char(255)'"},
  };
  for (const Case& c : cases) {
    std::string error;
    Lex(c.text, &error);
    EXPECT_EQ(error, c.message) << c.text;
  }
}

TEST(FrontendLexer, Utf16SourceMatchesEightBitSource) {
  const std::u16string text = u"local t = { 0x1F, 'a\\x41', L\"w\\x263A\", [[x]] } -- note\nreturn t[1] << 2";
  // This drops each unit's high byte, which is exact here because every character of text is
  // ASCII.
  std::string narrow(text.begin(), text.end());
  // Chunk 1 splits every 16-bit unit across two reads.
  for (size_t chunk : {1, 2, 5, 64}) {
    std::vector<TokenValue> wide = Lex(Utf16(text), nullptr, chunk);
    std::vector<TokenValue> plain = Lex(narrow, nullptr, chunk);
    ASSERT_EQ(wide.size(), plain.size());
    // Guards against both sides failing, since two empty token lists would otherwise compare
    // equal.
    ASSERT_GT(wide.size(), 10u);
    for (size_t i = 0; i < wide.size(); ++i) {
      EXPECT_EQ(wide[i].token, plain[i].token);
      EXPECT_EQ(wide[i].number, plain[i].number);
      EXPECT_EQ(wide[i].str, plain[i].str);
      EXPECT_EQ(wide[i].wstr, plain[i].wstr);
    }
  }
}

TEST(FrontendLexer, Utf16Characters) {
  // A wide literal keeps whole characters, a narrow one their low byte.
  std::vector<TokenValue> tokens = Lex(Utf16(u"L\"\u263A\" '\u263A'"));
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].wstr, u"\u263A");
  // U+263A keeps only its low byte, 0x3A, in the narrow string.
  EXPECT_EQ(tokens[1].str, "\x3A");

  std::string error;
  Lex(Utf16(u"x = \u263A"), &error);
  // 9786 is 0x263A in decimal; outside a literal it is not a valid token character.
  EXPECT_EQ(error, "t:1: invalid wide char near `char(9786)'");
  // Characters up to 254 are ordinary single-character tokens.
  tokens = Lex(Utf16(u"\u00FE"));
  ASSERT_EQ(tokens.size(), 1u);
  // The token code is the character value itself.
  EXPECT_EQ(tokens[0].token, 0xFE);
}

}  // namespace
}  // namespace lua
