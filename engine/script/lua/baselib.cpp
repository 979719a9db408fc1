// The base library: the global functions every script state starts with, including the wide
// string conversions, and the registry entries for the per-type metatables.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/lua/arguments.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/libsupport.h"
#include "engine/script/lua/lualib.h"

namespace lualib {
namespace {

// A wide string this long or longer is not a number in any base but 10.
constexpr size_t kMaxWideDigits = 100;
constexpr const char* kDefaultPath = "?;?.lua";

// ---- Values and their text ----

int BaseType(lua_State* L) {
  Arguments(L).Any(1);
  lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
  return 1;
}

// "type: address", the text of values that have none of their own.
std::string AddressText(lua_State* L, int idx) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.40s: %p", lua_typename(L, lua_type(L, idx)), lua_topointer(L, idx));
  return buf;
}

// The low byte of each unit of a wide string.
std::string NarrowedUnits(const WideText& w) {
  std::string out(w.size, '\0');
  for (size_t i = 0; i < w.size; i++) out[i] = static_cast<char>(w.units[i] & 0xFF);
  return out;
}

void PushString(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

int BaseTostring(lua_State* L) {
  Arguments(L).Any(1);
  if (luaL_callmeta(L, 1, "__tostring")) return 1;
  switch (lua_type(L, 1)) {
    case LUA_TNIL: lua_pushliteral(L, "nil"); break;
    case LUA_TBOOLEAN: lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false"); break;
    case LUA_TNUMBER: lua_pushstring(L, lua_tostring(L, 1)); break;
    case LUA_TSTRING: lua_pushvalue(L, 1); break;
    case LUA_TWSTRING: PushString(L, NarrowedUnits(Arguments(L).Wide(1))); break;
    default: PushString(L, AddressText(L, 1)); break;
  }
  return 1;
}

// Bytes widen with sign extension: 0x80..0xFF become units 0xFF80..0xFFFF.
void PushWidened(lua_State* L, const std::string& s) {
  std::vector<lua_WChar> w(s.size() + 1, 0);
  for (size_t i = 0; i < s.size(); i++) w[i] = static_cast<lua_WChar>(static_cast<signed char>(s[i]));
  lua_pushlwstring(L, w.data(), s.size());
}

int BaseTowstring(lua_State* L) {
  switch (lua_type(L, 1)) {
    case LUA_TNIL: PushWidened(L, "nil"); break;
    case LUA_TNUMBER:
      lua_pushvalue(L, 1);
      lua_towstring(L, -1);  // converts the copy in place
      break;
    case LUA_TSTRING: PushWidened(L, std::string(Arguments(L).String(1))); break;
    case LUA_TWSTRING: lua_pushvalue(L, 1); break;
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA:
    case LUA_TTHREAD: PushWidened(L, AddressText(L, 1)); break;
    default: Arguments(L).Fail(1, "value expected");
  }
  return 1;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Reads an unsigned integer in base 2..36 as the C library's strtoul does with a 32-bit unsigned
// long: leading spaces, a sign, "0x" in base 16, saturation on overflow; only trailing spaces
// may follow the digits.
class UnsignedReader {
public:
  UnsignedReader(const std::string& text, int base) : mText(text), mBase(base) {}

  bool Read(lua_Number& out) {
    SkipSpaces();
    const bool negative = mPos < mText.size() && mText[mPos] == '-';
    if (mPos < mText.size() && (mText[mPos] == '+' || mText[mPos] == '-')) mPos++;
    SkipHexPrefix();
    uint64_t value = 0;
    bool overflow = false;
    const size_t digitsStart = mPos;
    for (; mPos < mText.size() && DigitValue(mText[mPos]) < mBase; mPos++) {
      value = value * static_cast<uint64_t>(mBase) + static_cast<uint64_t>(DigitValue(mText[mPos]));
      overflow = overflow || value > 0xFFFFFFFFu;
      if (overflow) value = 0xFFFFFFFFu;
    }
    if (mPos == digitsStart) return false;
    SkipSpaces();
    if (mPos != mText.size()) return false;
    const uint32_t low = static_cast<uint32_t>(value);
    out = overflow ? 4294967295.0 : static_cast<lua_Number>(negative ? 0u - low : low);
    return true;
  }

private:
  void SkipSpaces() {
    while (mPos < mText.size() && IsSpace(mText[mPos])) mPos++;
  }

  void SkipHexPrefix() {
    const bool prefixed = mBase == 16 && mPos + 2 < mText.size() && mText[mPos] == '0' &&
                          (mText[mPos + 1] == 'x' || mText[mPos + 1] == 'X') && DigitValue(mText[mPos + 2]) < 16;
    if (prefixed) mPos += 2;
  }

  const std::string& mText;
  int mBase;
  size_t mPos = 0;
};

// The text tonumber reads in a base other than 10; false when it is too long to be a number.
bool DigitsText(const Arguments& args, std::string& text) {
  if (args.Type(1) == LUA_TWSTRING) {
    const WideText w = args.Wide(1);
    if (w.size >= kMaxWideDigits) return false;
    text = NarrowedUnits(w);
    return true;
  }
  const std::string_view s = args.String(1);
  text.assign(s.substr(0, s.find('\0')));  // the text ends at a zero byte, as it always did
  return true;
}

int BaseTonumber(lua_State* L) {
  const Arguments args(L);
  const int base = args.Int(2, 10);
  lua_Number n;
  if (base == 10) {
    args.Any(1);
    if (lua_isnumber(L, 1)) {
      lua_pushnumber(L, lua_tonumber(L, 1));
      return 1;
    }
  } else {
    std::string text;
    const bool fits = DigitsText(args, text);
    args.Require(2 <= base && base <= 36, 2, "base out of range");
    if (fits && UnsignedReader(text, base).Read(n)) {
      lua_pushnumber(L, n);
      return 1;
    }
  }
  lua_pushnil(L);
  return 1;
}

// ---- Output ----

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  const int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
  out.push_back(static_cast<char>(kLead[extra] | (c >> (6 * extra))));
  for (int k = extra - 1; k >= 0; k--) out.push_back(static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F)));
}

// Wide text goes to the byte-oriented standard output as UTF-8; surrogate pairs join.
void WriteWide(const lua_WChar* w, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i++) {
    uint32_t c = w[i];
    const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000;
    if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00u);
    AppendUtf8(out, c);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// Writes the text on top of the stack (what tostring or, when wide, towstring made of an
// argument) and pops it.
void WriteConverted(lua_State* L, bool wide) {
  if (wide) {
    const lua_WChar* w = lua_towstring(L, -1);
    if (!w || lua_type(L, -1) != LUA_TWSTRING) luaL_error(L, "`towstring' must return a wide string to `print'");
    WriteWide(w, lua_strlen(L, -1));
  } else {
    const char* s = lua_tostring(L, -1);
    if (!s) luaL_error(L, "`tostring' must return a string to `print'");
    std::fputs(s, stdout);  // up to a zero byte, as print has always written
  }
  lua_pop(L, 1);
}

int BasePrint(lua_State* L) {
  const int n = lua_gettop(L);
  lua_getglobal(L, "tostring");   // n + 1
  lua_getglobal(L, "towstring");  // n + 2
  for (int i = 1; i <= n; i++) {
    const bool wide = lua_type(L, i) == LUA_TWSTRING;
    lua_pushvalue(L, wide ? n + 2 : n + 1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (i > 1) std::fputc('\t', stdout);
    WriteConverted(L, wide);
  }
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}

// ---- Metatables and environments ----

int BaseGetmetatable(lua_State* L) {
  Arguments(L).Any(1);
  if (!lua_getmetatable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  luaL_getmetafield(L, 1, "__metatable");  // a protected metatable answers with this field
  return 1;
}

int BaseSetmetatable(lua_State* L) {
  const Arguments args(L);
  const int t = args.Type(2);
  args.Expect(1, LUA_TTABLE);
  args.Require(t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
  if (luaL_getmetafield(L, 1, "__metatable")) luaL_error(L, "cannot change a protected metatable");
  lua_settop(L, 2);
  lua_setmetatable(L, 1);
  return 1;
}

// Level 0 names the thread's global table rather than a function.
bool NamesGlobals(lua_State* L) { return lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) == 0; }

// Pushes the function that argument 1 names: the function itself or the one running at a level.
void PushNamedFunction(lua_State* L) {
  if (lua_isfunction(L, 1)) {
    lua_pushvalue(L, 1);
    return;
  }
  const Arguments args(L);
  const int level = args.Int(1, 1);
  args.Require(level >= 0, 1, "level must be non-negative");
  lua_Debug ar;
  if (lua_getstack(L, level, &ar) == 0) args.Fail(1, "invalid level");
  lua_getinfo(L, "f", &ar);
  if (lua_isnil(L, -1)) luaL_error(L, "no function environment for tail call at level %d", level);
}

// Pushes the "__fenv" field of the table on top of the stack: set, it protects the environment.
bool PushFenvGuard(lua_State* L) {
  lua_pushliteral(L, "__fenv");
  lua_rawget(L, -2);
  if (!lua_isnil(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

int BaseGetfenv(lua_State* L) {
  if (NamesGlobals(L)) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  } else {
    PushNamedFunction(L);
    lua_getfenv(L, -1);
  }
  PushFenvGuard(L);
  return 1;
}

int BaseSetfenv(lua_State* L) {
  Arguments(L).Expect(2, LUA_TTABLE);
  if (NamesGlobals(L)) {
    lua_pushvalue(L, 2);
    lua_replace(L, LUA_GLOBALSINDEX);
    return 0;
  }
  PushNamedFunction(L);
  lua_getfenv(L, -1);
  if (PushFenvGuard(L)) luaL_error(L, "`setfenv' cannot change a protected environment");
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  if (lua_setfenv(L, -2) == 0) luaL_error(L, "`setfenv' cannot change environment of given function");
  return 0;
}

int BaseRawequal(lua_State* L) {
  const Arguments args(L);
  args.Any(1);
  args.Any(2);
  lua_pushboolean(L, lua_rawequal(L, 1, 2));
  return 1;
}

int BaseRawget(lua_State* L) {
  const Arguments args(L);
  args.Expect(1, LUA_TTABLE);
  args.Any(2);
  lua_settop(L, 2);
  lua_rawget(L, 1);
  return 1;
}

int BaseRawset(lua_State* L) {
  const Arguments args(L);
  args.Expect(1, LUA_TTABLE);
  args.Any(2);
  args.Any(3);
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 1;
}

// ---- Iteration ----

int BaseNext(lua_State* L) {
  Arguments(L).Expect(1, LUA_TTABLE);
  lua_settop(L, 2);
  if (lua_next(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

// pairs and ipairs return their step function (upvalue 1), the table and the first control value.
int IteratorTriple(lua_State* L, bool numbered) {
  Arguments(L).Expect(1, LUA_TTABLE);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  if (numbered) {
    lua_pushnumber(L, 0);
  } else {
    lua_pushnil(L);
  }
  return 3;
}

int BasePairs(lua_State* L) { return IteratorTriple(L, false); }
int BaseIpairs(lua_State* L) { return IteratorTriple(L, true); }

int IpairsStep(lua_State* L) {
  const Arguments args(L);
  const int64_t previous = args.Integer(2);
  args.Expect(1, LUA_TTABLE);
  if (previous >= INT32_MAX) return 0;
  const int i = static_cast<int>(previous + 1);
  lua_pushnumber(L, i);
  lua_rawgeti(L, 1, i);
  return lua_isnil(L, -1) ? 0 : 2;
}

int BaseUnpack(lua_State* L) {
  Arguments(L).Expect(1, LUA_TTABLE);
  const int n = luaL_getn(L, 1);
  luaL_checkstack(L, n, "table too big to unpack");
  for (int i = 1; i <= n; i++) lua_rawgeti(L, 1, i);
  return n;
}

// ---- Errors and protected calls ----

int BaseError(lua_State* L) {
  const Arguments args(L);
  const int level = args.Int(2, 1);
  args.Any(1);
  lua_settop(L, 1);
  const int t = lua_type(L, 1);
  if ((t == LUA_TSTRING || t == LUA_TNUMBER) && level > 0) {
    luaL_where(L, level);
    lua_insert(L, 1);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

int BaseAssert(lua_State* L) {
  const Arguments args(L);
  args.Any(1);
  if (!lua_toboolean(L, 1)) {
    const std::string message(args.String(2, "assertion failed!"));
    return luaL_error(L, "%s", message.c_str());
  }
  lua_settop(L, 1);
  return 1;
}

// After lua_pcall: the status as a boolean in slot 1, followed by the results or the error.
int ProtectedResults(lua_State* L, int status, bool replaceFirst) {
  lua_pushboolean(L, status == 0);
  if (replaceFirst) {
    lua_replace(L, 1);
  } else {
    lua_insert(L, 1);
  }
  return lua_gettop(L);
}

int BasePcall(lua_State* L) {
  Arguments(L).Any(1);
  return ProtectedResults(L, lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0), false);
}

int BaseXpcall(lua_State* L) {
  Arguments(L).Any(2);
  lua_settop(L, 2);
  lua_insert(L, 1);  // the handler goes under the function
  return ProtectedResults(L, lua_pcall(L, 0, LUA_MULTRET, 1), true);
}

int BaseCollectgarbage(lua_State* L) {
  lua_setgcthreshold(L, Arguments(L).Int(1, 0));
  return 0;
}

int BaseGcinfo(lua_State* L) {
  lua_pushnumber(L, lua_getgccount(L));
  lua_pushnumber(L, lua_getgcthreshold(L));
  return 2;
}

// ---- Loading code ----

// The result of a load: the function, or nil and the message.
int LoadResult(lua_State* L, int status) {
  if (status == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

std::string FileNameArg(lua_State* L) { return std::string(Arguments(L).String(1)); }

int BaseLoadfile(lua_State* L) { return LoadResult(L, luaL_loadfile(L, FileNameArg(L).c_str())); }

int BaseDofile(lua_State* L) {
  const std::string name = FileNameArg(L);
  const int base = lua_gettop(L);
  if (luaL_loadfile(L, name.c_str()) != 0) lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

int BaseLoadstring(lua_State* L) {
  const Arguments args(L);
  const std::string_view s = args.String(1);
  const std::string chunkname(args.String(2, s));
  return LoadResult(L, luaL_loadbuffer(L, s.data(), s.size(), chunkname.c_str()));
}

// The search path of require: the global LUA_PATH, else the environment variable, else the
// default.
std::string RequirePath(lua_State* L) {
  lua_getglobal(L, "LUA_PATH");
  std::string path = kDefaultPath;
  if (lua_type(L, -1) == LUA_TSTRING) {
    path.assign(lua_tostring(L, -1), lua_strlen(L, -1));
  } else if (const char* env = std::getenv("LUA_PATH")) {
    path = env;
  }
  lua_pop(L, 1);
  return path;
}

// One entry of the path with every '?' replaced by the package name.
std::string Candidate(std::string entry, const std::string& name) {
  for (size_t q = entry.find('?'); q != std::string::npos; q = entry.find('?', q + name.size())) {
    entry.replace(q, 1, name);
  }
  return entry;
}

// Loads the first file of the path that can be read; its function is left on the stack.
void LoadPackage(lua_State* L, const std::string& name, const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    const std::string entry = path.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    const int status = luaL_loadfile(L, Candidate(entry, name).c_str());
    if (status == 0) return;
    if (status != LUA_ERRFILE) luaL_error(L, "error loading package `%s' (%s)", name.c_str(), lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  luaL_error(L, "could not load package `%s' from path `%s'", name.c_str(), path.c_str());
}

// Runs the package's function (on top of the stack) with _REQUIREDNAME naming it; the old value
// comes back afterwards. Leaves the package's value: its result, or true when it gave none.
void RunPackage(lua_State* L, int nameIndex) {
  lua_getglobal(L, "_REQUIREDNAME");
  lua_insert(L, -2);
  lua_pushvalue(L, nameIndex);
  lua_setglobal(L, "_REQUIREDNAME");
  lua_call(L, 0, 1);
  lua_insert(L, -2);
  lua_setglobal(L, "_REQUIREDNAME");
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
  }
}

int BaseRequire(lua_State* L) {
  const std::string name(Arguments(L).String(1));
  lua_settop(L, 1);
  lua_pushliteral(L, "_LOADED");
  lua_rawget(L, LUA_REGISTRYINDEX);  // index 2
  lua_pushvalue(L, 1);
  lua_rawget(L, 2);
  if (lua_toboolean(L, -1)) return 1;
  lua_pop(L, 1);
  LoadPackage(L, name, RequirePath(L));
  RunPackage(L, 1);
  lua_pushvalue(L, 1);
  lua_pushvalue(L, -2);
  lua_rawset(L, 2);
  return 1;
}

// ---- Registration ----

struct BaseFunction {
  const char* name;
  lua_CFunction func;
  lua_CFunction upvalue;  // pairs and ipairs carry their step function
};

void RegisterBaseFunctions(lua_State* L) {
  const BaseFunction functions[] = {
      {"error", BaseError, nullptr},
      {"getmetatable", BaseGetmetatable, nullptr},
      {"setmetatable", BaseSetmetatable, nullptr},
      {"getfenv", BaseGetfenv, nullptr},
      {"setfenv", BaseSetfenv, nullptr},
      {"next", BaseNext, nullptr},
      {"ipairs", BaseIpairs, IpairsStep},
      {"pairs", BasePairs, BaseNext},
      {"print", BasePrint, nullptr},
      {"tonumber", BaseTonumber, nullptr},
      {"tostring", BaseTostring, nullptr},
      {"towstring", BaseTowstring, nullptr},
      {"type", BaseType, nullptr},
      {"assert", BaseAssert, nullptr},
      {"unpack", BaseUnpack, nullptr},
      {"rawequal", BaseRawequal, nullptr},
      {"rawget", BaseRawget, nullptr},
      {"rawset", BaseRawset, nullptr},
      {"pcall", BasePcall, nullptr},
      {"xpcall", BaseXpcall, nullptr},
      {"collectgarbage", BaseCollectgarbage, nullptr},
      {"gcinfo", BaseGcinfo, nullptr},
      {"loadfile", BaseLoadfile, nullptr},
      {"dofile", BaseDofile, nullptr},
      {"loadstring", BaseLoadstring, nullptr},
      {"require", BaseRequire, nullptr},
  };
  for (const BaseFunction& f : functions) {
    lua_pushstring(L, f.name);
    if (f.upvalue == BaseNext) {
      lua_getglobal(L, "next");  // the very function scripts see as next
      lua_pushcclosure(L, f.func, 1);
    } else if (f.upvalue) {
      lua_pushcfunction(L, f.upvalue);
      lua_pushcclosure(L, f.func, 1);
    } else {
      lua_pushcfunction(L, f.func);
    }
    lua_settable(L, LUA_GLOBALSINDEX);
  }
}

void SetGlobalValue(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_settable(L, LUA_GLOBALSINDEX);
}

// Registry names of the type metatables, by type number from 1.
const char* const kTypeMetatableNames[] = {
    "_boolean", "_lightuserdata", "_number", "_string", "_table",
    "_function", "_userdata", "_thread", "_wstring",
};

}  // namespace
}  // namespace lualib

int luaopen_base(lua_State* L) {
  lualib::RegisterBaseFunctions(L);
  lualib::OpenCoroutineLib(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lualib::SetGlobalValue(L, "_G");
  lua_pushliteral(L, LUA_VERSION);
  lualib::SetGlobalValue(L, "_VERSION");
  // The table of loaded packages lives in the registry and is visible to scripts as _LOADED.
  lua_newtable(L);
  lua_pushliteral(L, "_LOADED");
  lua_pushvalue(L, -2);
  lua_settable(L, LUA_REGISTRYINDEX);
  lualib::SetGlobalValue(L, "_LOADED");
  for (int t = LUA_TBOOLEAN; t <= LUA_TWSTRING; t++) {
    lua_pushstring(L, lualib::kTypeMetatableNames[t - 1]);
    lua_pushtypemetatable(L, t);
    lua_settable(L, LUA_REGISTRYINDEX);
  }
  return 0;
}
