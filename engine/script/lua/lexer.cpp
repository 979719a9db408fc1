#include "engine/script/lua/lexer.h"

#include <charconv>
#include <cstdlib>

#include "engine/script/lua/object.h"

namespace lua {

namespace {

constexpr int kEOZ = -1;
// Codes above this are not characters of the language outside strings and comments.
constexpr int kMaxPlainChar = 254;
// Room for the chunk's name in a message of a chunk that does not load (LUA_IDSIZE at run time).
constexpr size_t kLoadIdSize = 80;

const char* const kTokenNames[] = {
    "and",    "break",  "continue", "do",    "else",    "elseif",  "end",     "false",  "for",
    "function", "if",   "in",       "local", "nil",     "not",     "or",      "repeat", "return",
    "then",   "true",   "until",    "while", "*name",   "..",      "...",     "==",     ">=",
    "<=",     "~=",     "*number",  "*string", "*wstring", "<<",   ">>",      "<eof>",
};
constexpr int kReservedCount = TK_WHILE - TK_AND + 1;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsControl(int c) { return (c >= 0 && c < 32) || c == 127; }

int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& s, int c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string CharName(int c) { return "char(" + std::to_string(c) + ")"; }

}  // namespace

Lexer::Lexer(LexReader reader, void* ud, const std::string& chunkname)
    : reader_(reader), ud_(ud), chunkname_(chunkname) {
  int first = ReadByte();
  if (first == 0xFF) {
    int second = ReadByte();
    if (second == 0xFE) {
      wide_ = true;
      current_char_ = ReadChar();
      return;
    }
    pending_[pendingCount_++] = second;
  }
  pending_[pendingCount_++] = first;
  current_char_ = ReadChar();
}

int Lexer::ReadByte() {
  if (pendingCount_ > 0) return pending_[--pendingCount_];
  while (blockLeft_ == 0) {
    if (ended_) return kEOZ;
    size_t size = 0;
    block_ = reader_(ud_, &size);
    if (block_ == nullptr || size == 0) {
      ended_ = true;
      return kEOZ;
    }
    blockLeft_ = size;
  }
  --blockLeft_;
  return static_cast<unsigned char>(*block_++);
}

int Lexer::ReadChar() {
  int low = ReadByte();
  if (!wide_ || low == kEOZ) return low;
  int high = ReadByte();
  // A lone trailing byte still counts as a character rather than vanishing.
  return high == kEOZ ? low : (low | (high << 8));
}

void Lexer::Advance() { current_char_ = ReadChar(); }

void Lexer::Save(int c) {
  // Wide escapes give units above a byte in an 8-bit source too.
  if (wide_ || c > 0xFF) {
    AppendUtf8(lexeme_, c);
  } else {
    lexeme_ += static_cast<char>(c);
  }
}

void Lexer::SaveAndAdvance() {
  Save(current_char_);
  Advance();
}

void Lexer::NewLine() {
  Advance();
  ++line_;
}

void Lexer::Next() {
  lastline_ = line_;
  if (hasAhead_) {
    current_ = std::move(ahead_);
    hasAhead_ = false;
  } else {
    Scan(current_);
  }
}

const TokenValue& Lexer::Lookahead() {
  if (!hasAhead_) {
    Scan(ahead_);
    hasAhead_ = true;
  }
  return ahead_;
}

void Lexer::Scan(TokenValue& out) {
  out.str.clear();
  out.wstr.clear();
  out.number = 0;
  lexeme_.clear();
  out.token = ScanToken(out);
  out.text = lexeme_;
}

int Lexer::ScanToken(TokenValue& out) {
  for (;;) {
    int c = current_char_;
    switch (c) {
      case kEOZ:
        return TK_EOS;
      case '\n':
        NewLine();
        continue;
      case '-':
        Advance();
        if (current_char_ != '-') return '-';
        Advance();
        if (current_char_ == '[') {
          Advance();
          if (current_char_ == '[') {
            ReadLongString(nullptr);
            continue;
          }
        }
        while (current_char_ != '\n' && current_char_ != kEOZ) Advance();
        continue;
      case '[':
        SaveAndAdvance();
        if (current_char_ != '[') return '[';
        ReadLongString(&out);
        return TK_STRING;
      case '=':
        SaveAndAdvance();
        if (current_char_ != '=') return '=';
        SaveAndAdvance();
        return TK_EQ;
      case '<':
        SaveAndAdvance();
        if (current_char_ == '=') return SaveAndAdvance(), TK_LE;
        if (current_char_ == '<') return SaveAndAdvance(), TK_SHL;
        return '<';
      case '>':
        SaveAndAdvance();
        if (current_char_ == '=') return SaveAndAdvance(), TK_GE;
        if (current_char_ == '>') return SaveAndAdvance(), TK_SHR;
        return '>';
      case '~':
        SaveAndAdvance();
        if (current_char_ != '=') return '~';
        SaveAndAdvance();
        return TK_NE;
      case '"':
      case '\'':
        ReadString(out, c, false);
        return TK_STRING;
      case '.':
        SaveAndAdvance();
        if (current_char_ == '.') {
          SaveAndAdvance();
          if (current_char_ != '.') return TK_CONCAT;
          SaveAndAdvance();
          return TK_DOTS;
        }
        if (!IsDigit(current_char_)) return '.';
        ReadNumber(out);
        return TK_NUMBER;
      default:
        break;
    }
    if (IsSpace(c)) {
      Advance();
      continue;
    }
    if (IsDigit(c)) {
      if (c == '0') {
        SaveAndAdvance();
        if (current_char_ == 'x') {
          ReadHexNumber(out);
          return TK_NUMBER;
        }
      }
      ReadNumber(out);
      return TK_NUMBER;
    }
    if (IsAlpha(c)) {
      while (IsAlnum(current_char_)) SaveAndAdvance();
      out.str = lexeme_;
      if (lexeme_ == "L" && current_char_ == '"') {
        ReadString(out, '"', true);
        return TK_WSTRING;
      }
      for (int i = 0; i < kReservedCount; ++i) {
        if (lexeme_ == kTokenNames[i]) return TK_AND + i;
      }
      return TK_NAME;
    }
    if (c > kMaxPlainChar) LexError("invalid wide char", CharName(c));
    if (IsControl(c)) LexError("invalid control char", CharName(c));
    SaveAndAdvance();
    return c;
  }
}

// Digits and decimal points, then an optional exponent; the text must convert whole. A numeral
// that begins with a digit takes one point, and a second one starts the next token (1.2.3 is 1.2
// and .3); one that begins with a point takes every point that follows (.5.5 is malformed).
void Lexer::ReadNumber(TokenValue& out) {
  const bool anyPoints = lexeme_ == ".";
  bool point = anyPoints;
  while (IsDigit(current_char_) || (current_char_ == '.' && (anyPoints || !point))) {
    point = point || current_char_ == '.';
    SaveAndAdvance();
    // Digits followed by ".." are likelier a concatenation with the space left out than a number.
    if (point && current_char_ == '.' && lexeme_.back() == '.') {
      SaveAndAdvance();
      LexError("ambiguous syntax (decimal point x string concatenation)", lexeme_);
    }
  }
  if (current_char_ == 'e' || current_char_ == 'E') {
    SaveAndAdvance();
    if (current_char_ == '+' || current_char_ == '-') SaveAndAdvance();
    while (IsDigit(current_char_)) SaveAndAdvance();
  }
  const char* begin = lexeme_.data();
  const char* end = begin + lexeme_.size();
  auto result = std::from_chars(begin, end, out.number);
  // Out of range is not malformed: the literal reads as tonumber reads the same text.
  if (result.ec == std::errc::result_out_of_range) out.number = std::strtod(lexeme_.c_str(), nullptr);
  if ((result.ec != std::errc() && result.ec != std::errc::result_out_of_range) || result.ptr != end) {
    LexError("malformed number", lexeme_);
  }
}

// "0x" and at most eight hexadecimal digits; a ninth digit starts the next token.
void Lexer::ReadHexNumber(TokenValue& out) {
  SaveAndAdvance();
  unsigned long value = 0;
  int digits = 0;
  while (digits < 8 && HexValue(current_char_) >= 0) {
    value = value * 16 + static_cast<unsigned long>(HexValue(current_char_));
    SaveAndAdvance();
    ++digits;
  }
  if (digits == 0) LexError("malformed number", lexeme_);
  out.number = static_cast<double>(value);
}

// Bracketed text: nested pairs of double brackets count, a newline right after the opening
// brackets is dropped. A null `out` reads a long comment.
void Lexer::ReadLongString(TokenValue* out) {
  Advance();  // second '['
  if (current_char_ == '\n') NewLine();
  int depth = 1;
  for (;;) {
    int c = current_char_;
    if (c == kEOZ) {
      LexError(out ? "unfinished long string" : "unfinished long comment", TokenName(TK_EOS));
    }
    Advance();
    if (c == '[' && current_char_ == '[') {
      ++depth;
      Advance();
      if (out) out->str += "[[";
      continue;
    }
    if (c == ']' && current_char_ == ']') {
      Advance();
      if (--depth == 0) break;
      if (out) out->str += "]]";
      continue;
    }
    if (c == '\n') ++line_;
    if (out) out->str += static_cast<char>(c & 0xFF);
  }
  if (out) lexeme_ = "[[" + out->str + "]]";
}

// Stores a character of a string literal; the lexeme gets it too, as messages show the literal
// read so far with its escapes already applied.
void Lexer::StoreChar(TokenValue& out, int c, bool wide) {
  Save(c);
  if (wide) {
    out.wstr += static_cast<char16_t>(c);
  } else {
    out.str += static_cast<char>(c & 0xFF);
  }
}

void Lexer::ReadString(TokenValue& out, int quote, bool wide) {
  SaveAndAdvance();  // the opening quote
  while (current_char_ != quote) {
    int c = current_char_;
    if (c == kEOZ) LexError("unfinished string", TokenName(TK_EOS));
    if (c == '\n') LexError("unfinished string", lexeme_);
    if (c == '\\') {
      c = ReadEscape(wide);
      if (c == kEOZ) continue;  // reported as an unfinished string
    } else {
      Advance();
    }
    StoreChar(out, c, wide);
  }
  SaveAndAdvance();  // the closing quote
}

// Reads one escape from its backslash on and gives the character it stands for.
int Lexer::ReadEscape(bool wide) {
  Advance();  // the backslash
  const int c = current_char_;
  if (c == kEOZ) return kEOZ;
  if (c == '\n') {
    NewLine();
    return '\n';
  }
  if (c == 'x') return ReadHexEscape(wide ? 4 : 2);
  if (IsDigit(c)) {
    int value = 0;
    for (int i = 0; i < 3 && IsDigit(current_char_); ++i) {
      value = value * 10 + (current_char_ - '0');
      Advance();
    }
    if (value > 255) LexError("escape sequence too large", lexeme_);
    return value;
  }
  Advance();
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return c;
  }
}

// "x" and up to `limit` hexadecimal digits; without a digit the escape is the letter x.
int Lexer::ReadHexEscape(int limit) {
  Advance();
  int value = 0;
  int digits = 0;
  while (digits < limit && HexValue(current_char_) >= 0) {
    value = value * 16 + HexValue(current_char_);
    Advance();
    ++digits;
  }
  return digits == 0 ? 'x' : value;
}

std::string Lexer::TokenName(int token) {
  if (token >= TK_AND && token <= TK_EOS) return kTokenNames[token - TK_AND];
  if (IsControl(token) || token > kMaxPlainChar) return CharName(token);
  return std::string(1, static_cast<char>(token));
}

std::string Lexer::DisplayChunkName(const std::string& chunkname) {
  // Named the way the runtime names chunks in its own messages, but with more room: a chunk that
  // does not load is known by nothing else.
  char out[kLoadIdSize];
  lua::DisplayChunkName(out, chunkname.c_str(), sizeof out);
  return out;
}

// The text near the fault is shown up to its first zero byte, as a message is a C string.
std::string Lexer::Message(int line, const std::string& message, std::string_view near) const {
  return DisplayChunkName(chunkname_) + ":" + std::to_string(line) + ": " + message + " near `" +
         std::string(near.substr(0, near.find('\0'))) + "'";
}

void Lexer::LexError(const std::string& message, const std::string& near) const {
  throw SyntaxError(Message(line_, message, near));
}

void Lexer::SyntaxErrorNear(const std::string& message) const {
  const TokenValue& t = current_;
  SyntaxErrorAt(line_, message, t.token, t.token == TK_NAME ? t.str : t.text);
}

void Lexer::SyntaxErrorAt(int line, const std::string& message, int token, std::string_view text) const {
  const bool literal = token == TK_NAME || token == TK_NUMBER || token == TK_STRING || token == TK_WSTRING;
  throw SyntaxError(Message(line, message, literal ? text : std::string_view(TokenName(token))));
}

}  // namespace lua
