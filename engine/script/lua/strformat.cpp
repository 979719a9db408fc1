// string.format: C-style conversions plus quoting (%q, %Q), booleans (%B) and raw binary
// fields (%bF, %bf, %bd, %bw, %bb).
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/script/lua/arguments.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/libsupport.h"

namespace lualib {
namespace {

constexpr size_t kMaxSpec = 20;  // longest conversion, from the percent sign to its letter
constexpr const char* kFlags = "-+ #0";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPrintable(unsigned c) { return c >= 0x20 && c <= 0x7E; }

// Formats one value through the C library with a conversion the parser has vetted. The text
// ends at its first zero byte, so "%c" of 0 adds nothing, as it always has.
template <typename T>
void AddFormatted(std::string& out, const std::string& conversion, T value) {
  char buf[512];
  const int n = snprintf(buf, sizeof buf, conversion.c_str(), value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buf) {
    out.append(buf, strnlen(buf, static_cast<size_t>(n)));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  snprintf(big.data(), big.size(), conversion.c_str(), value);
  out.append(big.data(), strnlen(big.data(), static_cast<size_t>(n)));
}

void AddLittleEndian(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

float NarrowToFloat(lua_Number n) {
  // Out of range narrows to infinity, as the FPU does; the cast itself would be undefined.
  if (n > FLT_MAX) return __builtin_inff();
  if (n < -FLT_MAX) return -__builtin_inff();
  return static_cast<float>(n);
}

// The classic quoting: the result reads back as the same string.
void AddQuoted(lua_State* L, std::string& out, int arg) {
  size_t l;
  const char* s = luaL_checklstring(L, arg, &l);
  out.push_back('"');
  for (size_t i = 0; i < l; i++) {
    switch (s[i]) {
      case '"':
      case '\\':
      case '\n':
        out.push_back('\\');
        out.push_back(s[i]);
        break;
      case '\0':
        out.append("\\000");
        break;
      default:
        out.push_back(s[i]);
        break;
    }
  }
  out.push_back('"');
}

// One character of a %Q literal; hexWidth is 2 for narrow and 4 for wide literals.
void AddQuotedUnit(std::string& out, unsigned c, int hexWidth) {
  static const char kControlEscapes[] = "abtnvfr";  // 7 to 13
  if (c >= 7 && c <= 13) {
    out.push_back('\\');
    out.push_back(kControlEscapes[c - 7]);
  } else if (c == '"' || c == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(c));
  } else if (IsPrintable(c)) {
    out.push_back(static_cast<char>(c));
  } else {
    char buf[16];
    snprintf(buf, sizeof buf, "\\x%0*x", hexWidth, c);
    out.append(buf);
  }
}

void AddLexQuoted(lua_State* L, std::string& out, int arg) {
  if (lua_type(L, arg) == LUA_TWSTRING) {
    size_t l;
    const lua_WChar* w = luaL_checklwstring(L, arg, &l);
    out.append("L\"");
    for (size_t i = 0; i < l; i++) AddQuotedUnit(out, w[i], 4);
  } else {
    size_t l;
    const char* s = luaL_checklstring(L, arg, &l);
    out.push_back('"');
    for (size_t i = 0; i < l; i++) AddQuotedUnit(out, static_cast<unsigned char>(s[i]), 2);
  }
  out.push_back('"');
}

void AddString(lua_State* L, std::string& out, const std::string& conversion, int arg) {
  if (lua_type(L, arg) == LUA_TWSTRING) Arguments(L).FailType(arg, "string");
  size_t l;
  const char* s = luaL_checklstring(L, arg, &l);
  // Without a precision a long string goes in whole (zeros and all) instead of being cut.
  if (conversion.find('.') == std::string::npos && l >= 100) {
    out.append(s, l);
  } else {
    AddFormatted(out, conversion, s);
  }
}

void AddBoolean(lua_State* L, std::string& out, int arg) {
  const int t = lua_type(L, arg);
  if (t != LUA_TBOOLEAN && t > LUA_TNIL) Arguments(L).FailType(arg, "boolean");
  out.append(lua_toboolean(L, arg) ? "true" : "false");
}

void AddBinary(lua_State* L, std::string& out, char kind, int arg) {
  switch (kind) {
    case 'F': {
      const double d = luaL_checknumber(L, arg);
      uint64_t bits;
      memcpy(&bits, &d, sizeof bits);
      AddLittleEndian(out, bits, 8);
      break;
    }
    case 'f': {
      const float f = NarrowToFloat(luaL_checknumber(L, arg));
      uint32_t bits;
      memcpy(&bits, &f, sizeof bits);
      AddLittleEndian(out, bits, 4);
      break;
    }
    case 'd': AddLittleEndian(out, LowBits32(luaL_checknumber(L, arg)), 4); break;
    case 'w': AddLittleEndian(out, LowBits32(luaL_checknumber(L, arg)), 2); break;
    case 'b': AddLittleEndian(out, LowBits32(luaL_checknumber(L, arg)), 1); break;
    default: break;  // an unknown binary field takes its argument and writes nothing
  }
}

// Reads the flags, width and precision after '%'; returns the position of the conversion letter.
const char* ScanSpec(lua_State* L, const char* p, const char* end) {
  while (p < end && *p != '\0' && strchr(kFlags, *p)) p++;
  for (int i = 0; i < 2 && p < end && IsDigit(*p); i++) p++;
  if (p < end && IsDigit(*p)) luaL_error(L, "invalid format (width or precision too long)");
  if (p < end && *p == '.') {
    p++;
    for (int i = 0; i < 2 && p < end && IsDigit(*p); i++) p++;
    if (p < end && IsDigit(*p)) luaL_error(L, "invalid format (width or precision too long)");
  }
  return p;
}

// Handles one conversion starting after '%'; returns where the format continues.
const char* AddConversion(lua_State* L, std::string& out, const char* p, const char* end, int arg) {
  if (p + 1 < end && IsDigit(p[0]) && p[1] == '$') luaL_error(L, "obsolete option (d$) to `format'");
  const char* conv = ScanSpec(L, p, end);
  if (conv >= end) luaL_error(L, "invalid option to `format'");
  std::string conversion = "%";
  conversion.append(p, static_cast<size_t>(conv - p) + 1);
  if (conversion.size() > kMaxSpec) luaL_error(L, "invalid format (too long)");
  switch (*conv) {
    case 'c':
    case 'd':
    case 'i':
      AddFormatted(out, conversion, static_cast<int>(TruncateToInt32(luaL_checknumber(L, arg))));
      break;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      AddFormatted(out, conversion, static_cast<unsigned>(LowBits32(luaL_checknumber(L, arg))));
      break;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      AddFormatted(out, conversion, static_cast<double>(luaL_checknumber(L, arg)));
      break;
    case 'q': AddQuoted(L, out, arg); break;
    case 'Q': AddLexQuoted(L, out, arg); break;
    case 's': AddString(L, out, conversion, arg); break;
    case 'B': AddBoolean(L, out, arg); break;
    case 'b':
      if (conv + 1 >= end) luaL_error(L, "invalid option to `format'");
      AddBinary(L, out, conv[1], arg);
      return conv + 2;
    default:
      luaL_error(L, "invalid option to `format'");
  }
  return conv + 1;
}

}  // namespace

int StrFormat(lua_State* L) {
  size_t l;
  const char* p = luaL_checklstring(L, 1, &l);
  const char* end = p + l;
  int arg = 1;
  std::string out;
  while (p < end) {
    if (*p != '%') {
      out.push_back(*p++);
    } else if (p + 1 < end && p[1] == '%') {
      out.push_back('%');
      p += 2;
    } else {
      p = AddConversion(L, out, p + 1, end, ++arg);
    }
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

}  // namespace lualib
