// The host interface (lua_ functions).
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/script/lua/state.h"

using namespace lua;

namespace {

const Slot kNilObject = {{nullptr}, LUA_TNIL};
// Written to by a set function given an invalid index, so that nothing else is touched.
thread_local Slot t_scratch;

// Stack limit a C function may ask for with lua_checkstack.
constexpr int kMaxCStack = 2048;

const Slot* Index2Adr(lua_State* L, int idx) {
  if (idx > 0) {
    const Slot* o = L->base + (idx - 1);
    return (o >= L->top) ? &kNilObject : o;
  }
  if (idx > LUA_REGISTRYINDEX) {
    if (-idx > L->top - L->base) return &kNilObject;
    return L->top + idx;
  }
  if (idx == LUA_REGISTRYINDEX) return &L->global->registry;
  if (idx == LUA_GLOBALSINDEX) return &L->globals;
  if (idx < -LUA_REFINDEXBASE) return TableGetNum(registry(L), -idx - LUA_REFINDEXBASE);
  // An upvalue of the running C function.
  const Slot* func = L->frame->callee;
  const int n = LUA_GLOBALSINDEX - idx;
  if (!IsFunction(func) || !AsFunction(func)->native.is_native) return &kNilObject;
  NativeFunction* c = &AsFunction(func)->native;
  return (n <= c->num_upvalues) ? &c->upvalues[n - 1] : &kNilObject;
}

Slot* Writable(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  if (o == &kNilObject || idx < -LUA_REFINDEXBASE) return &t_scratch;
  return const_cast<Slot*>(o);
}

inline void IncrTop(lua_State* L) {
  if (L->top >= L->frame->limit && L->stack_limit - L->top <= 1) GrowStack(L, 1);
  L->top++;
  if (L->top > L->frame->limit) L->frame->limit = L->top;
}

Table* TableAt(lua_State* L, int idx) {
  const Slot* t = Index2Adr(L, idx);
  return IsTable(t) ? AsTable(t) : nullptr;
}

}  // namespace

lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf) {
  lua_CFunction old = L->global->panic;
  L->global->panic = panicf;
  return old;
}

lua_State* lua_newthread(lua_State* L) {
  lua_State* L1 = NewThread(L);
  PutThread(L->top, L1);
  IncrTop(L);
  MaybeCollect(L);
  return L1;
}

int lua_gettop(lua_State* L) { return static_cast<int>(L->top - L->base); }

void lua_settop(lua_State* L, int idx) {
  if (idx >= 0) {
    while (L->top < L->base + idx) PutNil(L->top++);
    L->top = L->base + idx;
  } else {
    L->top += idx + 1;
  }
}

void lua_remove(lua_State* L, int idx) {
  Slot* p = Writable(L, idx);
  if (p == &t_scratch) return;
  while (++p < L->top) *(p - 1) = *p;
  L->top--;
}

void lua_insert(lua_State* L, int idx) {
  Slot* p = Writable(L, idx);
  if (p == &t_scratch) return;
  for (Slot* q = L->top; q > p; q--) *q = *(q - 1);
  *p = *L->top;
}

void lua_replace(lua_State* L, int idx) {
  *Writable(L, idx) = *(L->top - 1);
  L->top--;
}

void lua_pushvalue(lua_State* L, int idx) {
  *L->top = *Index2Adr(L, idx);
  IncrTop(L);
}

int lua_checkstack(lua_State* L, int size) {
  if ((L->top - L->base + size) > kMaxCStack) return 0;
  EnsureStack(L, size);
  if (L->frame->limit < L->top + size) L->frame->limit = L->top + size;
  return 1;
}

void lua_xmove(lua_State* from, lua_State* to, int n) {
  if (from == to) return;
  EnsureStack(to, n);
  from->top -= n;
  for (int i = 0; i < n; i++) {
    *to->top = from->top[i];
    IncrTop(to);
  }
}

// Access functions.

int lua_type(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  return (o == &kNilObject) ? LUA_TNONE : o->kind;
}

const char* lua_typename(lua_State*, int t) { return (t == LUA_TNONE) ? "no value" : TypeName(t); }

int lua_iscfunction(lua_State* L, int idx) { return IsNativeFunction(Index2Adr(L, idx)); }

int lua_isnumber(lua_State* L, int idx) {
  Slot n;
  return ToNumber(Index2Adr(L, idx), &n) != nullptr;
}

int lua_isstring(lua_State* L, int idx) {
  const int t = lua_type(L, idx);
  return t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TWSTRING;
}

int lua_isuserdata(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  return IsUserdata(o) || IsLightUserdata(o);
}

int lua_rawequal(lua_State* L, int index1, int index2) {
  const Slot* o1 = Index2Adr(L, index1);
  const Slot* o2 = Index2Adr(L, index2);
  return (o1 == &kNilObject || o2 == &kNilObject) ? 0 : RawEqual(o1, o2);
}

int lua_equal(lua_State* L, int index1, int index2) {
  const Slot* o1 = Index2Adr(L, index1);
  const Slot* o2 = Index2Adr(L, index2);
  return (o1 == &kNilObject || o2 == &kNilObject) ? 0 : ValuesEqual(L, o1, o2);
}

int lua_lessthan(lua_State* L, int index1, int index2) {
  const Slot* o1 = Index2Adr(L, index1);
  const Slot* o2 = Index2Adr(L, index2);
  return (o1 == &kNilObject || o2 == &kNilObject) ? 0 : LessThan(L, o1, o2);
}

lua_Number lua_tonumber(lua_State* L, int idx) {
  Slot n;
  const Slot* o = ToNumber(Index2Adr(L, idx), &n);
  return o ? AsNumber(o) : 0;
}

int lua_toboolean(lua_State* L, int idx) { return !IsFalse(Index2Adr(L, idx)); }

const char* lua_tostring(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  if (IsString(o)) return Chars(AsString(o));
  if (!IsNumber(o)) return nullptr;
  Slot* w = Writable(L, idx);
  ToStringInPlace(L, w);
  MaybeCollect(L);
  return Chars(AsString(w));
}

const lua_WChar* lua_towstring(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  if (IsWString(o)) return WChars(AsString(o));
  if (!IsNumber(o)) return nullptr;
  Slot* w = Writable(L, idx);
  ToWStringInPlace(L, w);
  MaybeCollect(L);
  return WChars(AsString(w));
}

size_t lua_strlen(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  if (IsString(o) || IsWString(o)) return AsString(o)->length;
  if (!IsNumber(o)) return 0;
  const char* s = lua_tostring(L, idx);
  return s ? std::strlen(s) : 0;
}

size_t lua_wstrlen(const lua_WChar* units) {
  size_t n = 0;
  while (units[n] != 0) n++;
  return n;
}

lua_CFunction lua_tocfunction(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  return IsNativeFunction(o) ? AsFunction(o)->native.fn : nullptr;
}

void* lua_touserdata(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  if (IsUserdata(o)) {
    UserdataObj* u = AsUserdata(o);
    return u->boxed ? *static_cast<void**>(UserBytes(u)) : UserBytes(u);
  }
  if (IsLightUserdata(o)) return o->as.ptr;
  return nullptr;
}

lua_State* lua_tothread(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  return IsThread(o) ? AsThread(o) : nullptr;
}

const void* lua_topointer(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  switch (o->kind) {
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TTHREAD:
    case LUA_TUSERDATA: return o->as.obj;
    case LUA_TLIGHTUSERDATA: return o->as.ptr;
    default: return nullptr;
  }
}

// Push functions.

void lua_pushnil(lua_State* L) {
  PutNil(L->top);
  IncrTop(L);
}

void lua_pushnumber(lua_State* L, lua_Number n) {
  PutNumber(L->top, n);
  IncrTop(L);
}

void lua_pushlstring(lua_State* L, const char* s, size_t len) {
  PutString(L->top, NewString(L, s, len));
  IncrTop(L);
  MaybeCollect(L);
}

void lua_pushstring(lua_State* L, const char* s) {
  if (s == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushlstring(L, s, std::strlen(s));
  }
}

void lua_pushlwstring(lua_State* L, const lua_WChar* s, size_t len) {
  PutString(L->top, NewWString(L, s, len));
  IncrTop(L);
  MaybeCollect(L);
}

void lua_pushwstring(lua_State* L, const lua_WChar* s) {
  if (s == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushlwstring(L, s, lua_wstrlen(s));
  }
}

const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp) {
  std::string out;
  for (const char* p = fmt; *p; p++) {
    if (*p != '%' || p[1] == '\0') {
      out += *p;
      continue;
    }
    char buff[64];
    switch (*++p) {
      case 's': {
        const char* s = va_arg(argp, const char*);
        out += s ? s : "(null)";
        break;
      }
      case 'c': out += static_cast<char>(va_arg(argp, int)); break;
      case 'd': out += std::to_string(va_arg(argp, int)); break;
      case 'f': {
        const int n = FormatNumber(va_arg(argp, lua_Number), buff);
        out.append(buff, static_cast<size_t>(n));
        break;
      }
      case '%': out += '%'; break;
      default:
        out += '%';
        out += *p;
        break;
    }
  }
  lua_pushlstring(L, out.data(), out.size());
  return Chars(AsString(L->top - 1));
}

const char* lua_pushfstring(lua_State* L, const char* fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  const char* ret = lua_pushvfstring(L, fmt, argp);
  va_end(argp);
  return ret;
}

void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n) {
  NativeFunction* fobj = NewNativeFunction(L, n, AsTable(&L->globals));
  fobj->fn = fn;
  L->top -= n;
  for (int i = 0; i < n; i++) fobj->upvalues[i] = L->top[i];
  PutFunction(L->top, fobj);
  IncrTop(L);
  MaybeCollect(L);
}

void lua_pushboolean(lua_State* L, int b) {
  PutBoolean(L->top, b != 0);
  IncrTop(L);
}

void lua_pushlightuserdata(lua_State* L, void* p) {
  PutPointer(L->top, p);
  IncrTop(L);
}

void lua_pushboxedpointer(lua_State* L, void* p) {
  UserdataObj* u = NewUserdata(L, sizeof(void*));
  u->boxed = 1;
  *static_cast<void**>(UserBytes(u)) = p;
  PutUserdata(L->top, u);
  IncrTop(L);
  MaybeCollect(L);
}

// Get functions.

void lua_gettable(lua_State* L, int idx) {
  const Slot t = *Index2Adr(L, idx);
  GetIndexed(L, &t, L->top - 1, L->top - 1);
}

void lua_rawget(lua_State* L, int idx) {
  Table* t = TableAt(L, idx);
  *(L->top - 1) = t ? *TableGet(t, L->top - 1) : kNilObject;
}

void lua_rawgeti(lua_State* L, int idx, int n) {
  Table* t = TableAt(L, idx);
  *L->top = t ? *TableGetNum(t, n) : kNilObject;
  IncrTop(L);
}

void lua_newtable(lua_State* L) {
  PutTable(L->top, NewTable(L, 0, 0));
  IncrTop(L);
  MaybeCollect(L);
}

void* lua_newuserdata(lua_State* L, size_t size) {
  UserdataObj* u = NewUserdata(L, size);
  PutUserdata(L->top, u);
  IncrTop(L);
  MaybeCollect(L);
  return UserBytes(u);
}

int lua_getmetatable(lua_State* L, int objindex) {
  const Slot* o = Index2Adr(L, objindex);
  Table* mt = (o == &kNilObject) ? nullptr : GetMetatable(L, o);
  if (mt == nullptr) return 0;
  PutTable(L->top, mt);
  IncrTop(L);
  return 1;
}

void lua_getfenv(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  if (IsFunction(o) && !AsFunction(o)->native.is_native) {
    PutTable(L->top, AsFunction(o)->script.env);
  } else {
    *L->top = L->globals;
  }
  IncrTop(L);
}

void lua_pushtypemetatable(lua_State* L, int tp) {
  if (tp >= 1 && tp < kNumTypeMetatables && L->global->type_metatables[tp]) {
    PutTable(L->top, L->global->type_metatables[tp]);
  } else {
    PutNil(L->top);
  }
  IncrTop(L);
}

// Set functions.

void lua_settable(lua_State* L, int idx) {
  const Slot t = *Index2Adr(L, idx);
  SetIndexed(L, &t, L->top - 2, L->top - 1);
  L->top -= 2;
}

void lua_rawset(lua_State* L, int idx) {
  Table* t = TableAt(L, idx);
  if (t) {
    *TableSet(L, t, L->top - 2) = *(L->top - 1);
    t->absent_events = 0;
  }
  L->top -= 2;
}

void lua_rawseti(lua_State* L, int idx, int n) {
  Table* t = TableAt(L, idx);
  if (t) *TableSetNum(L, t, n) = *(L->top - 1);
  L->top--;
}

int lua_setmetatable(lua_State* L, int objindex) {
  const Slot* obj = Index2Adr(L, objindex);
  const Slot* mt = L->top - 1;
  Table* m = IsTable(mt) ? AsTable(mt) : nullptr;
  int res = 1;
  if (!IsNil(mt) && m == nullptr) {
    res = 0;
  } else if (IsTable(obj)) {
    AsTable(obj)->meta = m;
  } else if (IsUserdata(obj)) {
    AsUserdata(obj)->meta = m;
  } else {
    res = 0;
  }
  L->top--;
  return res;
}

int lua_setfenv(lua_State* L, int idx) {
  const Slot* o = Index2Adr(L, idx);
  int res = 0;
  if (IsTable(L->top - 1) && IsFunction(o) && !AsFunction(o)->native.is_native) {
    AsFunction(o)->script.env = AsTable(L->top - 1);
    res = 1;
  }
  L->top--;
  return res;
}

void lua_settypemetatable(lua_State* L, int tp) {
  if (IsTable(L->top - 1) && tp >= 1 && tp < kNumTypeMetatables) L->global->type_metatables[tp] = AsTable(L->top - 1);
  L->top--;
}

// Calls.

void lua_call(lua_State* L, int nargs, int nresults) { Call(L, L->top - (nargs + 1), nresults); }

namespace {

struct CallArgs {
  Slot* func;
  int nresults;
};

void DoCall(lua_State* L, void* ud) {
  CallArgs* c = static_cast<CallArgs*>(ud);
  Call(L, c->func, c->nresults);
}

struct CCallArgs {
  lua_CFunction func;
  void* ud;
};

void DoCCall(lua_State* L, void* ud) {
  CCallArgs* c = static_cast<CCallArgs*>(ud);
  NativeFunction* fobj = NewNativeFunction(L, 0, AsTable(&L->globals));
  fobj->fn = c->func;
  PutFunction(L->top, fobj);
  IncrTop(L);
  PutPointer(L->top, c->ud);
  IncrTop(L);
  Call(L, L->top - 2, 0);
}

}  // namespace

int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc) {
  ptrdiff_t func = 0;
  if (errfunc != 0) func = StackOffset(L, Index2Adr(L, errfunc));
  CallArgs c{L->top - (nargs + 1), nresults};
  return RunProtected(L, DoCall, &c, StackOffset(L, c.func), func);
}

int lua_cpcall(lua_State* L, lua_CFunction func, void* ud) {
  CCallArgs c{func, ud};
  return RunProtected(L, DoCCall, &c, StackOffset(L, L->top), 0);
}

int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data) {
  const Slot* o = L->top - 1;
  if (!IsFunction(o) || AsFunction(o)->native.is_native) return 0;
  DumpBinaryChunk(L, AsFunction(o)->script.proto, writer, data);
  return 1;
}

// Garbage collector.

int lua_getgcthreshold(lua_State* L) { return static_cast<int>(L->global->gc_threshold >> 10); }

int lua_getgccount(lua_State* L) { return static_cast<int>(L->global->bytes_in_use >> 10); }

void lua_setgcthreshold(lua_State* L, int newthreshold) {
  if (newthreshold < 0) newthreshold = 0;
  L->global->gc_threshold = static_cast<size_t>(newthreshold) << 10;
  MaybeCollect(L);
}

// Miscellaneous.

const char* lua_version(void) { return LUA_VERSION; }

int lua_error(lua_State* L) { RaiseMessage(L); }

int lua_next(lua_State* L, int idx) {
  Table* t = TableAt(L, idx);
  if (t == nullptr) return 0;
  const int more = TableNext(L, t, L->top - 1);
  if (more) {
    IncrTop(L);
  } else {
    L->top--;
  }
  return more;
}

void lua_concat(lua_State* L, int n) {
  if (n >= 2) {
    Concat(L, n, static_cast<int>(L->top - L->base) - 1);
    L->top -= n - 1;
    MaybeCollect(L);
  } else if (n == 0) {
    lua_pushlstring(L, "", 0);
  }
}

int lua_pushupvalues(lua_State* L) {
  const Slot* func = L->frame->callee;
  if (!IsFunction(func) || !AsFunction(func)->native.is_native) return 0;
  NativeFunction* c = &AsFunction(func)->native;
  const int n = c->num_upvalues;
  EnsureStack(L, n);
  for (int i = 0; i < n; i++) {
    *L->top = c->upvalues[i];
    IncrTop(L);
  }
  return n;
}
