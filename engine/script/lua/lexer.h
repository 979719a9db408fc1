// Lexer of the script language: turns a chunk (8-bit, or UTF-16LE when it starts with FF FE) into
// tokens. Errors are thrown as SyntaxError carrying the finished "chunk:line: message" text, so the
// lexer can be driven without a script state.
#ifndef OSTRAND_SCRIPT_LUA_LEXER_H
#define OSTRAND_SCRIPT_LUA_LEXER_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lua {

// Single-character tokens are their character code; the rest follow in this order, which is also
// the order of their names in error messages.
enum Token : int {
  TK_AND = 257,
  TK_BREAK,
  TK_CONTINUE,
  TK_DO,
  TK_ELSE,
  TK_ELSEIF,
  TK_END,
  TK_FALSE,
  TK_FOR,
  TK_FUNCTION,
  TK_IF,
  TK_IN,
  TK_LOCAL,
  TK_NIL,
  TK_NOT,
  TK_OR,
  TK_REPEAT,
  TK_RETURN,
  TK_THEN,
  TK_TRUE,
  TK_UNTIL,
  TK_WHILE,
  TK_NAME,
  TK_CONCAT,
  TK_DOTS,
  TK_EQ,
  TK_GE,
  TK_LE,
  TK_NE,
  TK_NUMBER,
  TK_STRING,
  TK_WSTRING,
  TK_SHL,
  TK_SHR,
  TK_EOS,
};

class SyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pulls the chunk in blocks; a null result or a zero size ends it.
typedef const char* (*LexReader)(void* ud, size_t* size);

struct TokenValue {
  int token = TK_EOS;
  double number = 0;
  std::string str;     // a name, or the bytes of a narrow string
  std::u16string wstr;  // the units of a wide string
  std::string text;    // the token as written, for error messages
};

class Lexer {
 public:
  Lexer(LexReader reader, void* ud, const std::string& chunkname);

  void Next();
  // The token after the current one, read on first use.
  const TokenValue& Lookahead();
  const TokenValue& Current() const { return current_; }
  int token() const { return current_.token; }

  // Line the scanner has reached, and line of the last token consumed by Next().
  int line() const { return line_; }
  int lastline() const { return lastline_; }

  // "chunk:line: message near 'current token'".
  [[noreturn]] void SyntaxErrorNear(const std::string& message) const;
  // The same for a point passed earlier: the line and the token then current (text is the name,
  // or the literal as written).
  [[noreturn]] void SyntaxErrorAt(int line, const std::string& message, int token, std::string_view text) const;

  static std::string TokenName(int token);
  // The chunk name as shown in messages ("=x" gives x, "@file" the file, other text
  // [string "first line..."]).
  static std::string DisplayChunkName(const std::string& chunkname);

 private:
  int ReadByte();
  int ReadChar();
  void Advance();
  void Save(int c);
  void SaveAndAdvance();
  void Scan(TokenValue& out);
  int ScanToken(TokenValue& out);
  void NewLine();
  void ReadNumber(TokenValue& out);
  void ReadHexNumber(TokenValue& out);
  void ReadLongString(TokenValue* out);
  void ReadString(TokenValue& out, int quote, bool wide);
  int ReadEscape(bool wide);
  int ReadHexEscape(int limit);
  void StoreChar(TokenValue& out, int c, bool wide);
  std::string Message(int line, const std::string& message, std::string_view near) const;
  [[noreturn]] void LexError(const std::string& message, const std::string& near) const;

  LexReader reader_;
  void* ud_;
  const char* block_ = nullptr;
  int pending_[2] = {0, 0};  // bytes read while looking for the byte-order mark
  int pendingCount_ = 0;
  size_t blockLeft_ = 0;
  bool ended_ = false;
  bool wide_ = false;  // 16-bit little-endian source
  int current_char_ = -1;
  int line_ = 1;
  int lastline_ = 1;
  std::string chunkname_;
  std::string lexeme_;  // text of the token being scanned (a literal's with its escapes applied)
  TokenValue current_;
  TokenValue ahead_;
  bool hasAhead_ = false;
};

}  // namespace lua

#endif
