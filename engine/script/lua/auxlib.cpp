// The auxiliary library (luaL_ functions): argument checks over the shared argument reader,
// metatables by name, errors with positions, references, table sizes, buffers and loading.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/script/lua/arguments.h"
#include "engine/script/lua/lauxlib.h"

namespace {

// A relative stack index as an absolute one, so that pushing does not move what it names.
int Absolute(lua_State* L, int i) { return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1; }

}  // namespace

// Argument checks.

int luaL_argerror(lua_State* L, int narg, const char* extramsg) { lualib::Arguments(L).Fail(narg, extramsg); }

int luaL_typerror(lua_State* L, int narg, const char* tname) { lualib::Arguments(L).FailType(narg, tname); }

void luaL_checktype(lua_State* L, int narg, int t) { lualib::Arguments(L).Expect(narg, t); }

void luaL_checkany(lua_State* L, int narg) { lualib::Arguments(L).Any(narg); }

const char* luaL_checklstring(lua_State* L, int narg, size_t* len) {
  const std::string_view s = lualib::Arguments(L).String(narg);
  if (len) *len = s.size();
  return s.data();
}

const char* luaL_optlstring(lua_State* L, int narg, const char* def, size_t* len) {
  if (!lualib::Arguments(L).Absent(narg)) return luaL_checklstring(L, narg, len);
  if (len) *len = def ? std::strlen(def) : 0;
  return def;
}

const lua_WChar* luaL_checklwstring(lua_State* L, int narg, size_t* len) {
  const lualib::WideText w = lualib::Arguments(L).Wide(narg);
  if (len) *len = w.size;
  return w.units;
}

lua_Number luaL_checknumber(lua_State* L, int narg) { return lualib::Arguments(L).Number(narg); }

lua_Number luaL_optnumber(lua_State* L, int narg, lua_Number def) { return lualib::Arguments(L).Number(narg, def); }

void luaL_checkstack(lua_State* L, int space, const char* mes) {
  if (!lua_checkstack(L, space)) luaL_error(L, "stack overflow (%s)", mes);
}

// Errors.

void luaL_where(lua_State* L, int level) {
  lua_Debug ar;
  const bool known = lua_getstack(L, level, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0;
  if (known) {
    lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
  } else {
    lua_pushliteral(L, "");
  }
}

int luaL_error(lua_State* L, const char* fmt, ...) {
  luaL_where(L, 1);
  va_list args;
  va_start(args, fmt);
  lua_pushvfstring(L, fmt, args);
  va_end(args);
  lua_concat(L, 2);
  return lua_error(L);
}

int luaL_findstring(const char* name, const char* const list[]) {
  int i = 0;
  while (list[i] && std::strcmp(list[i], name) != 0) i++;
  return list[i] ? i : -1;
}

// Libraries and metatables.

void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup) {
  const int firstUpvalue = lua_gettop(L) - nup + 1;
  if (libname) {
    // Reuse a table already published under the name, so libraries can be opened in parts.
    lua_pushstring(L, libname);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushstring(L, libname);
      lua_pushvalue(L, -2);
      lua_settable(L, LUA_GLOBALSINDEX);
    }
    lua_insert(L, firstUpvalue);  // the table goes below the upvalues
  }
  const int target = libname ? firstUpvalue : firstUpvalue - 1;
  for (; l->name; l++) {
    lua_pushstring(L, l->name);
    for (int i = 0; i < nup; i++) lua_pushvalue(L, target + 1 + i);
    lua_pushcclosure(L, l->func, nup);
    lua_settable(L, target);
  }
  lua_pop(L, nup);
}

int luaL_getmetafield(lua_State* L, int obj, const char* event) {
  if (!lua_getmetatable(L, obj)) return 0;
  lua_pushstring(L, event);
  lua_rawget(L, -2);
  const bool found = !lua_isnil(L, -1);
  lua_remove(L, -2);  // the metatable
  if (!found) lua_pop(L, 1);
  return found;
}

int luaL_callmeta(lua_State* L, int obj, const char* event) {
  obj = Absolute(L, obj);
  if (!luaL_getmetafield(L, obj, event)) return 0;
  lua_pushvalue(L, obj);
  lua_call(L, 1, 1);
  return 1;
}

int luaL_newmetatable(lua_State* L, const char* tname) {
  luaL_getmetatable(L, tname);
  if (!lua_isnil(L, -1)) return 0;
  lua_pop(L, 1);
  lua_newtable(L);
  // The registry maps the name to the table and the table back to its name.
  lua_pushstring(L, tname);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, -1);
  lua_pushstring(L, tname);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 1;
}

void luaL_getmetatable(lua_State* L, const char* tname) {
  lua_pushstring(L, tname);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

void* luaL_checkudata(lua_State* L, int ud, const char* tname) {
  if (!lua_getmetatable(L, ud)) return nullptr;
  luaL_getmetatable(L, tname);
  const bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same ? lua_touserdata(L, ud) : nullptr;
}

// Table sizes: an "n" field when the table has one that converts to a number of at least 0, else a size
// given by luaL_setn (kept in a weak-keyed side table), else the count up to the first nil. luaL_setn
// updates only such a field "n"; any other it leaves alone and keeps the size aside.
namespace {

char gSizesKey;

void PushSizeTable(lua_State* L) {
  lua_pushlightuserdata(L, &gSizesKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -2);  // its own metatable, weak in its keys
  lua_pushliteral(L, "__mode");
  lua_pushliteral(L, "k");
  lua_rawset(L, -3);
  lua_pushlightuserdata(L, &gSizesKey);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// The raw field "n" of table t as a size, or -1 when it holds none.
int FieldN(lua_State* L, int t) {
  lua_pushliteral(L, "n");
  lua_rawget(L, t);
  const int n = lua_isnumber(L, -1) ? static_cast<int>(lua_tonumber(L, -1)) : -1;
  lua_pop(L, 1);
  return n;
}

int CountToFirstNil(lua_State* L, int t) {
  int n = 0;
  for (;;) {
    lua_rawgeti(L, t, n + 1);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!present) return n;
    n++;
  }
}

}  // namespace

int luaL_getn(lua_State* L, int t) {
  t = Absolute(L, t);
  const int field = FieldN(L, t);
  if (field >= 0) return field;
  PushSizeTable(L);
  lua_pushvalue(L, t);
  lua_rawget(L, -2);
  const bool set = lua_type(L, -1) == LUA_TNUMBER;
  const int n = set ? static_cast<int>(lua_tonumber(L, -1)) : 0;
  lua_pop(L, 2);
  if (set) return n;
  return lua_istable(L, t) ? CountToFirstNil(L, t) : 0;
}

void luaL_setn(lua_State* L, int t, int n) {
  t = Absolute(L, t);
  const bool hasN = FieldN(L, t) >= 0;
  if (hasN) {
    lua_pushliteral(L, "n");
  } else {
    PushSizeTable(L);
    lua_pushvalue(L, t);
  }
  lua_pushnumber(L, n);
  lua_rawset(L, hasN ? t : -3);
  if (!hasN) lua_pop(L, 1);
}

// References: integer keys of table t. Slot 0 holds the most recently freed reference, and each
// freed slot holds the one freed before it, so freed numbers are handed out again first.
int luaL_ref(lua_State* L, int t) {
  t = Absolute(L, t);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return LUA_REFNIL;
  }
  lua_rawgeti(L, t, 0);
  int ref = static_cast<int>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  if (ref > 0) {
    lua_rawgeti(L, t, ref);  // the next free one moves to the head
    lua_rawseti(L, t, 0);
  } else {
    ref = CountToFirstNil(L, t) + 1;
  }
  lua_rawseti(L, t, ref);
  return ref;
}

void luaL_unref(lua_State* L, int t, int ref) {
  if (ref < 0) return;
  t = Absolute(L, t);
  lua_rawgeti(L, t, 0);
  lua_rawseti(L, t, ref);
  lua_pushnumber(L, ref);
  lua_rawseti(L, t, 0);
}

// Buffers. Text collects in the buffer's area; a full area becomes a string piece on the stack.
// Pieces are merged as they come (a piece at least as long as the one below it joins it), so
// the stack holds few pieces and no text is copied more than a logarithmic number of times.
namespace {

constexpr int kMaxPieces = LUA_MINSTACK / 2;

size_t AreaUsed(const luaL_Buffer* B) { return static_cast<size_t>(B->p - B->buffer); }
size_t AreaFree(const luaL_Buffer* B) { return LUAL_BUFFERSIZE - AreaUsed(B); }

void MergePieces(luaL_Buffer* B) {
  lua_State* L = B->L;
  while (B->lvl > 1 && (B->lvl >= kMaxPieces || lua_strlen(L, -1) >= lua_strlen(L, -2))) {
    lua_concat(L, 2);
    B->lvl--;
  }
}

// Moves the area's text to a new piece on top of the stack; false when the area is empty.
bool FlushArea(luaL_Buffer* B) {
  const size_t used = AreaUsed(B);
  if (used == 0) return false;
  if (B->wide) {
    lua_pushlwstring(B->L, B->wbuffer, used / sizeof(lua_WChar));
  } else {
    lua_pushlstring(B->L, B->buffer, used);
  }
  B->p = B->buffer;
  B->lvl++;
  return true;
}

void AddWideUnit(luaL_Buffer* B, lua_WChar unit) {
  if (AreaFree(B) < sizeof unit) luaL_prepbuffer(B);
  std::memcpy(B->p, &unit, sizeof unit);
  B->p += sizeof unit;
}

// The value on top of the stack joins a wide buffer: narrow bytes become one unit each.
void AddWideValue(luaL_Buffer* B) {
  lua_State* L = B->L;
  if (lua_type(L, -1) == LUA_TSTRING) {
    const char* s = lua_tostring(L, -1);
    const size_t n = lua_strlen(L, -1);
    for (size_t i = 0; i < n; i++) AddWideUnit(B, static_cast<unsigned char>(s[i]));
  } else if (const lua_WChar* w = lua_towstring(L, -1)) {
    luaL_addlwstring(B, w, lua_strlen(L, -1));
  }
  lua_pop(L, 1);
}

}  // namespace

void luaL_buffinit(lua_State* L, luaL_Buffer* B) {
  B->L = L;
  B->p = B->buffer;
  B->lvl = 0;
  B->wide = 0;
}

void luaL_wbuffinit(lua_State* L, luaL_Buffer* B) {
  luaL_buffinit(L, B);
  B->wide = 1;
}

char* luaL_prepbuffer(luaL_Buffer* B) {
  if (FlushArea(B)) MergePieces(B);
  return B->buffer;
}

void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l) {
  while (l > 0) {
    if (AreaFree(B) == 0) luaL_prepbuffer(B);
    const size_t n = l < AreaFree(B) ? l : AreaFree(B);
    std::memcpy(B->p, s, n);
    B->p += n;
    s += n;
    l -= n;
  }
}

void luaL_addstring(luaL_Buffer* B, const char* s) { luaL_addlstring(B, s, std::strlen(s)); }

void luaL_addlwstring(luaL_Buffer* B, const lua_WChar* s, size_t l) {
  for (size_t i = 0; i < l; i++) AddWideUnit(B, s[i]);
}

void luaL_addvalue(luaL_Buffer* B) {
  if (B->wide) {
    AddWideValue(B);
    return;
  }
  lua_State* L = B->L;
  const char* s = lua_tostring(L, -1);
  const size_t n = s ? lua_strlen(L, -1) : 0;
  if (s && n <= AreaFree(B)) {
    std::memcpy(B->p, s, n);
    B->p += n;
    lua_pop(L, 1);
    return;
  }
  // Too long for the area: the value itself becomes a piece, after what the area holds.
  if (FlushArea(B)) lua_insert(L, -2);
  B->lvl++;
  MergePieces(B);
}

void luaL_pushresult(luaL_Buffer* B) {
  FlushArea(B);
  if (B->lvl == 0) {
    if (B->wide) {
      lua_pushlwstring(B->L, B->wbuffer, 0);
    } else {
      lua_pushliteral(B->L, "");
    }
  } else if (B->lvl > 1) {
    lua_concat(B->L, B->lvl);
  }
  B->lvl = 1;
}

// Loading. luaL_loadfile reads through replaceable hooks so that the engine can serve scripts
// from its own file layer.
namespace {

void* StdOpen(const char* name, const char* mode) { return std::fopen(name, mode); }

long StdRead(void* handle, void* buffer, size_t n) {
  FILE* f = static_cast<FILE*>(handle);
  const size_t got = std::fread(buffer, 1, n, f);
  return (got == 0 && std::ferror(f)) ? -1 : static_cast<long>(got);
}

void StdClose(void* handle) { std::fclose(static_cast<FILE*>(handle)); }

const char* StdErrorText() { return std::strerror(errno); }

const luaL_FileHooks kStdHooks = {StdOpen, StdRead, StdClose, StdErrorText};
luaL_FileHooks gHooks = kStdHooks;

// Reads a whole file through the hooks; false when it cannot be opened or read.
bool ReadWholeFile(const char* name, const char* mode, std::string& out) {
  void* handle = gHooks.open(name, mode);
  if (handle == nullptr) return false;
  out.clear();
  char block[4096];
  long got;
  while ((got = gHooks.read(handle, block, sizeof block)) > 0) out.append(block, static_cast<size_t>(got));
  gHooks.close(handle);
  return got == 0;
}

// A first byte that no text starts with marks a precompiled chunk.
bool IsBinaryStart(const std::string& text) {
  if (text.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  return !(c >= 0x20 && c < 0x7F) && !(c == ' ' || (c >= '\t' && c <= '\r'));
}

struct Block {
  const char* data;
  size_t size;
};

const char* ReadBlock(lua_State*, void* ud, size_t* size) {
  Block* b = static_cast<Block*>(ud);
  if (b->size == 0) return nullptr;
  *size = b->size;
  b->size = 0;
  return b->data;
}

// After a failed load or call: hands the message to _ALERT when there is one, else to the
// standard error stream.
int Alert(lua_State* L, int status) {
  if (status == 0) return 0;
  lua_getglobal(L, "_ALERT");
  if (lua_isfunction(L, -1)) {
    lua_insert(L, -2);
    lua_call(L, 1, 0);
  } else {
    const char* msg = lua_tostring(L, -2);
    std::fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
    lua_pop(L, 2);
  }
  return status;
}

int RunLoaded(lua_State* L, int status) {
  if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
  return Alert(L, status);
}

}  // namespace

void luaL_setfilehooks(const luaL_FileHooks* hooks) { gHooks = hooks ? *hooks : kStdHooks; }

int luaL_loadfile(lua_State* L, const char* filename) {
  std::string text;
  bool ok = ReadWholeFile(filename, "rt", text);
  if (ok && IsBinaryStart(text)) ok = ReadWholeFile(filename, "rb", text);
  if (!ok) {
    lua_pushfstring(L, "cannot read %s: %s", filename, gHooks.errortext());
    return LUA_ERRFILE;
  }
  // A first line starting with '#' (a Unix exec line) is skipped; its newline keeps the lines
  // numbered as in the file.
  size_t start = 0;
  if (!text.empty() && text[0] == '#') {
    start = text.find('\n');
    if (start == std::string::npos) start = text.size();
  }
  lua_pushfstring(L, "@%s", filename);
  Block block{text.data() + start, text.size() - start};
  const int status = lua_load(L, ReadBlock, &block, lua_tostring(L, -1));
  lua_remove(L, -2);  // the chunk name
  return status;
}

int luaL_loadbuffer(lua_State* L, const char* buff, size_t size, const char* name) {
  Block block{buff, size};
  return lua_load(L, ReadBlock, &block, name);
}

int lua_dofile(lua_State* L, const char* filename) { return RunLoaded(L, luaL_loadfile(L, filename)); }

int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name) {
  return RunLoaded(L, luaL_loadbuffer(L, buff, size, name));
}

int lua_dostring(lua_State* L, const char* str) { return lua_dobuffer(L, str, std::strlen(str), str); }
