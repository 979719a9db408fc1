// The string library: the classic functions, the escape reader lualex, and the library table's
// role as the metatable of every string.
#include <algorithm>
#include <string>
#include <string_view>

#include "engine/script/lua/arguments.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/libsupport.h"
#include "engine/script/lua/lualib.h"
#include "engine/script/lua/strpattern.h"

namespace lualib {
namespace {

// The interpreter refuses blocks of this size or more.
constexpr uint64_t kMaxStringSize = 4294967293u;

// A 1-based position that may count from the end (-1 is the last character); positions before
// the start come out as 0 or less.
int64_t Position(int64_t pos, size_t len) {
  if (pos >= 0) return pos;
  const int64_t fromEnd = static_cast<int64_t>(len) + pos + 1;
  return fromEnd < 0 ? 0 : fromEnd;
}

// The 0-based offset where a search starting at 1-based position init begins, inside the text.
size_t SearchStart(int64_t init, size_t len) {
  const int64_t pos = Position(init, len);
  if (pos <= 1) return 0;
  return static_cast<uint64_t>(pos - 1) > len ? len : static_cast<size_t>(pos - 1);
}

void PushText(lua_State* L, std::string_view text) { lua_pushlstring(L, text.data(), text.size()); }

int StrLen(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(Arguments(L).String(1).size()));
  return 1;
}

int StrSub(lua_State* L) {
  const Arguments args(L);
  const std::string_view s = args.String(1);
  const int64_t len = static_cast<int64_t>(s.size());
  const int64_t first = std::max<int64_t>(Position(args.Integer(2), s.size()), 1);
  const int64_t last = std::min<int64_t>(Position(args.Integer(3, -1), s.size()), len);
  PushText(L, first <= last ? s.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)) : "");
  return 1;
}

// Pushes argument 1 with every byte passed through map (ASCII only, whatever the locale).
template <typename Map>
int PushMapped(lua_State* L, Map map) {
  std::string out(Arguments(L).String(1));
  for (char& c : out) c = static_cast<char>(map(static_cast<unsigned char>(c)));
  PushText(L, out);
  return 1;
}

int StrLower(lua_State* L) {
  return PushMapped(L, [](int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; });
}

int StrUpper(lua_State* L) {
  return PushMapped(L, [](int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; });
}

int StrChar(lua_State* L) {
  const Arguments args(L);
  std::string out;
  for (int i = 1, n = args.Count(); i <= n; i++) {
    const int64_t c = args.Integer(i);
    args.Require(c >= 0 && c <= 255, i, "invalid value");
    out.push_back(static_cast<char>(c));
  }
  PushText(L, out);
  return 1;
}

int StrRep(lua_State* L) {
  const Arguments args(L);
  const std::string_view s = args.String(1);
  const int64_t n = args.Integer(2);
  if (s.empty() || n <= 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  // Fail before building what the allocator would refuse anyway.
  if (static_cast<uint64_t>(n) >= kMaxStringSize / s.size()) luaL_error(L, "memory allocation error: block too big");
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int64_t i = 0; i < n; i++) luaL_addlstring(&b, s.data(), s.size());
  luaL_pushresult(&b);
  return 1;
}

int StrByte(lua_State* L) {
  const Arguments args(L);
  const std::string_view s = args.String(1);
  const int64_t pos = Position(args.Integer(2, 1), s.size());
  if (pos < 1 || static_cast<uint64_t>(pos) > s.size()) return 0;
  lua_pushnumber(L, static_cast<unsigned char>(s[static_cast<size_t>(pos - 1)]));
  return 1;
}

int AppendChunk(lua_State*, const void* p, size_t sz, void* ud) {
  static_cast<std::string*>(ud)->append(static_cast<const char*>(p), sz);
  return 0;
}

int StrDump(lua_State* L) {
  Arguments(L).Expect(1, LUA_TFUNCTION);
  lua_settop(L, 1);
  std::string chunk;
  if (lua_dump(L, AppendChunk, &chunk) == 0) luaL_error(L, "unable to dump given function");
  PushText(L, chunk);
  return 1;
}

// A pattern without magic characters (before its first zero byte) is searched for as plain text.
bool IsPlainText(std::string_view p) {
  const std::string_view pattern = p.substr(0, p.find('\0'));
  return pattern.find_first_of("^$*+?.([%-") == std::string_view::npos;
}

int StrFind(lua_State* L) {
  const Arguments args(L);
  const std::string_view s = args.String(1);
  const std::string_view p = args.String(2);
  const size_t start = SearchStart(args.Integer(3, 1), s.size());
  if (lua_toboolean(L, 4) || IsPlainText(p)) {
    const size_t at = s.find(p, start);
    if (at == std::string_view::npos) {
      lua_pushnil(L);
      return 1;
    }
    lua_pushnumber(L, static_cast<lua_Number>(at + 1));
    lua_pushnumber(L, static_cast<lua_Number>(at + p.size()));
    return 2;
  }
  PatternMatcher m(L, s.data(), s.size(), p.data(), p.size(), true);
  for (const char* at = s.data() + start;; at++) {
    if (const char* e = m.MatchAt(at)) {
      lua_pushnumber(L, static_cast<lua_Number>(at - s.data() + 1));
      lua_pushnumber(L, static_cast<lua_Number>(e - s.data()));
      return m.PushCaptures(nullptr, nullptr, false) + 2;
    }
    if (m.Anchored() || at == m.SourceEnd()) break;
  }
  lua_pushnil(L);
  return 1;
}

// The iterator gfind returns: upvalues are the subject, the pattern and the offset where the
// next search starts.
int GfindNext(lua_State* L) {
  const char* s = lua_tostring(L, lua_upvalueindex(1));
  const size_t len = lua_strlen(L, lua_upvalueindex(1));
  const char* p = lua_tostring(L, lua_upvalueindex(2));
  const size_t patLen = lua_strlen(L, lua_upvalueindex(2));
  const lua_Number offset = lua_tonumber(L, lua_upvalueindex(3));
  if (offset > static_cast<lua_Number>(len)) return 0;
  PatternMatcher m(L, s, len, p, patLen, false);
  for (const char* at = s + static_cast<size_t>(offset); at <= m.SourceEnd(); at++) {
    const char* e = m.MatchAt(at);
    if (!e) continue;
    // An empty match must still move on, or the loop would never end.
    lua_pushnumber(L, static_cast<lua_Number>(e - s + (e == at ? 1 : 0)));
    lua_replace(L, lua_upvalueindex(3));
    return m.PushCaptures(at, e, true);
  }
  return 0;
}

int StrGfind(lua_State* L) {
  const Arguments args(L);
  args.String(1);
  args.String(2);
  lua_settop(L, 2);
  lua_pushnumber(L, 0);
  lua_pushcclosure(L, GfindNext, 3);
  return 1;
}

// What gsub puts in place of each match: the text of argument 3 with %1 to %9 filled in, or
// the result of calling argument 3 with the captures.
class Replacer {
public:
  Replacer(lua_State* L, PatternMatcher& m, luaL_Buffer* b) : mL(L), mMatcher(m), mOut(b) {
    mCalls = lua_type(L, 3) == LUA_TFUNCTION;
    if (!mCalls) mTemplate = Arguments(L).String(3);  // a number turns into its text here
  }

  void Add(const char* s, const char* e) {
    if (mCalls) {
      AddCallResult(s, e);
    } else {
      AddTemplate(s, e);
    }
  }

private:
  void AddTemplate(const char* s, const char* e) {
    const std::string_view t = mTemplate;
    for (size_t i = 0; i < t.size(); i++) {
      const char c = t[i];
      if (c != '%' || i + 1 == t.size()) {
        luaL_putchar(mOut, c);  // a '%' at the very end stays as it is
        continue;
      }
      const char d = t[++i];
      if (d >= '0' && d <= '9') {
        // Only the pattern's own captures have numbers here: %0, and %1 without captures, do not.
        if (!mMatcher.HasCapture(d - '1')) luaL_error(mL, "invalid capture index");
        mMatcher.PushCapture(d - '1', s, e);
        luaL_addvalue(mOut);
      } else {
        luaL_putchar(mOut, d);
      }
    }
  }

  void AddCallResult(const char* s, const char* e) {
    lua_pushvalue(mL, 3);
    lua_call(mL, mMatcher.PushCaptures(s, e, true), 1);
    // A result that is not a string (or number) replaces the match by nothing.
    const int t = lua_type(mL, -1);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
      luaL_addvalue(mOut);
    } else {
      lua_pop(mL, 1);
    }
  }

  lua_State* mL;
  PatternMatcher& mMatcher;
  luaL_Buffer* mOut;
  bool mCalls;
  std::string_view mTemplate;
};

int StrGsub(lua_State* L) {
  const Arguments args(L);
  const std::string_view subject = args.String(1);
  const std::string_view p = args.String(2);
  const int rt = args.Type(3);
  args.Require(rt == LUA_TNUMBER || rt == LUA_TSTRING || rt == LUA_TFUNCTION, 3, "string or function expected");
  const int64_t maxN = args.Integer(4, static_cast<int64_t>(subject.size()) + 1);
  PatternMatcher m(L, subject.data(), subject.size(), p.data(), p.size(), true);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  Replacer replacer(L, m, &b);
  const char* at = subject.data();
  int64_t n = 0;
  while (n < maxN) {
    const char* e = m.MatchAt(at);
    if (e) {
      n++;
      replacer.Add(at, e);
    }
    if (e && e > at) {
      at = e;
    } else if (at < m.SourceEnd()) {
      luaL_putchar(&b, *at++);  // no match here, or an empty one: copy a character and go on
    } else {
      break;
    }
    if (m.Anchored()) break;
  }
  luaL_addlstring(&b, at, static_cast<size_t>(m.SourceEnd() - at));
  luaL_pushresult(&b);
  lua_pushnumber(L, static_cast<lua_Number>(n));
  return 2;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the escape after a backslash at text[i] (the character after it) and moves i past it.
unsigned ReadEscape(std::string_view text, size_t& i, bool wide) {
  static constexpr std::string_view kLetters = "abfnrtv";
  static constexpr char kControls[] = {'\a', '\b', '\f', '\n', '\r', '\t', '\v'};
  const char c = text[i++];
  if (const size_t k = kLetters.find(c); k != std::string_view::npos) return static_cast<unsigned char>(kControls[k]);
  if (c == 'x') {
    unsigned value = 0;
    size_t digits = 0;
    for (; digits < (wide ? 4u : 2u) && i < text.size() && HexDigit(text[i]) >= 0; digits++) {
      value = value * 16 + static_cast<unsigned>(HexDigit(text[i++]));
    }
    return digits ? value : 'x';
  }
  if (c >= '0' && c <= '9') {
    unsigned value = static_cast<unsigned>(c - '0');
    for (int k = 0; k < 2 && i < text.size() && text[i] >= '0' && text[i] <= '9'; k++) {
      value = value * 10 + static_cast<unsigned>(text[i++] - '0');
    }
    return value % 256;
  }
  return static_cast<unsigned char>(c);
}

int StrLualex(lua_State* L) {
  const Arguments args(L);
  const std::string_view text = args.String(1);
  const bool wide = args.Number(2) != 0;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const bool escape = text[i] == '\\' && i + 1 < text.size();
    if (escape) i++;
    const unsigned value = escape ? ReadEscape(text, i, wide) : static_cast<unsigned char>(text[i++]);
    out.push_back(static_cast<char>(value & 0xFF));
    if (wide) out.push_back(static_cast<char>((value >> 8) & 0xFF));  // little-endian units
  }
  PushText(L, out);
  return 1;
}

const luaL_reg kStringFunctions[] = {
    {"len", StrLen},       {"sub", StrSub},       {"lower", StrLower},   {"upper", StrUpper},
    {"char", StrChar},     {"rep", StrRep},       {"byte", StrByte},     {"format", StrFormat},
    {"dump", StrDump},     {"find", StrFind},     {"gfind", StrGfind},   {"gsub", StrGsub},
    {"lualex", StrLualex}, {nullptr, nullptr},
};

const luaL_reg kPackFunctions[] = {
    {"pack", StrPack},
    {"unpack", StrUnpack},
    {nullptr, nullptr},
};

}  // namespace
}  // namespace lualib

int luaopen_string(lua_State* L) {
  luaL_openlib(L, LUA_STRLIBNAME, lualib::kStringFunctions, 0);
  // Strings find their library through the type metatable; it has no __index on purpose, so
  // method calls on strings stay off until a script asks for them.
  lua_pushvalue(L, -1);
  lua_settypemetatable(L, LUA_TSTRING);
  luaL_openlib(L, LUA_STRLIBNAME, lualib::kPackFunctions, 0);
  return 1;
}
