// The host interface (lua_ functions).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/script/lua/state.h"

using namespace lua;

namespace {

// Stack limit a C function may ask for with lua_checkstack.
constexpr int kMaxCStack = 2048;

// The upvalue a pseudo-index names in the running C function, or nullptr.
Slot* NativeUpvalue(lua_State* L, int idx) {
  // The running frame's callee owns the upvalues, so a script function's frame reads none. The
  // pseudo-index counts down from LUA_GLOBALSINDEX: LUA_GLOBALSINDEX - 1 gives n = 1 and reads
  // upvalues[0]. An n beyond num_upvalues reads as no value.
  const Slot* func = L->frame->callee;
  if (!IsNativeFunction(func)) return nullptr;
  NativeFunction* fn = &AsFunction(func)->native;
  const int n = LUA_GLOBALSINDEX - idx;
  return n <= fn->num_upvalues ? &fn->upvalues[n - 1] : nullptr;
}

// ValueAt for an index counted from the top, the registry, the globals or a registry reference.
const Slot* ValueBelowOrAside(lua_State* L, int idx) {
  // A negative index counts back from the top: with three values, -1 is the last and -3 is the
  // first at base, while -4 holds no value.
  if (idx > LUA_REGISTRYINDEX) return -idx <= L->top - L->base ? L->top + idx : nullptr;
  switch (idx) {
    case LUA_REGISTRYINDEX: return &L->global->registry;
    case LUA_GLOBALSINDEX: return &L->globals;
    default: break;
  }
  // Any other index is a registry reference and reads entry -idx - LUA_REFINDEXBASE of the
  // registry's array, so -(LUA_REFINDEXBASE + 5) reads entry 5.
  return TableGetNum(registry(L), -idx - LUA_REFINDEXBASE);
}

// The value at an acceptable index, or nullptr when the index holds none. Registry references
// (below -LUA_REFINDEXBASE) read the registry's array. Inline because every argument a C
// function reads comes through here.
[[gnu::always_inline]] inline const Slot* ValueAt(lua_State* L, int idx) {
  // Index 1 is base[0]. An index at or past top reads as no value, so a C function can ask for
  // arguments the script never passed.
  if (idx > 0) {
    const Slot* o = L->base + (idx - 1);
    return o < L->top ? o : nullptr;
  }
  // A bound native function finds its target in an upvalue on every call.
  if (idx < LUA_GLOBALSINDEX && idx >= -LUA_REFINDEXBASE) return NativeUpvalue(L, idx);
  return ValueBelowOrAside(L, idx);
}

// Absent indices read as the shared nil slot, which callers only read. Readers can then test the
// type without a null check.
[[gnu::always_inline]] inline const Slot& ValueOrNil(lua_State* L, int idx) {
  const Slot* o = ValueAt(L, idx);
  return o != nullptr ? *o : kNilSlot;
}

// Where a store to idx goes. Stores to no value, or to a registry reference (read-only
// through an index), land in a scratch slot that nothing reads.
Slot* StoreAt(lua_State* L, int idx) {
  // Each thread has its own discard slot, so stores that go nowhere on different threads never
  // share it.
  thread_local Slot discard;
  const Slot* o = ValueAt(L, idx);
  // Upvalues, the globals and the registry slot are written in place; only absent indices and
  // registry references are diverted.
  if (o == nullptr || idx < -LUA_REFINDEXBASE) return &discard;
  return const_cast<Slot*>(o);
}

// The stack slot an index names, or nullptr for pseudo-indices and indices holding no value.
Slot* StackSlotAt(lua_State* L, int idx) {
  // lua_remove and lua_insert shift stack slots, so a pseudo-index makes them do nothing.
  if (idx <= LUA_REGISTRYINDEX) return nullptr;
  const Slot* o = ValueAt(L, idx);
  return o != nullptr ? L->base + (o - L->base) : nullptr;
}

// Pushes v, growing the stack past the frame's limit when a C function pushes more than it
// checked for.
void Push(lua_State* L, Slot v) {
  // The stack grows only when a push reaches the frame's checked limit and at most one slot is
  // left before the stack's end. The frame limit then follows the push.
  if (L->top >= L->frame->limit && L->stack_limit - L->top <= 1) GrowStack(L, 1);
  *L->top++ = v;
  if (L->top > L->frame->limit) L->frame->limit = L->top;
}

// Pushes a value that holds a newly made object; the object may start a collection.
void PushNew(lua_State* L, Slot v) {
  // The object is put on the stack before a collection can run, so the collector finds it
  // reachable.
  Push(L, v);
  MaybeCollect(L);
}

Slot Wrap(StringObj* s) {
  Slot v;
  PutString(&v, s);
  return v;
}

Slot Wrap(Table* t) {
  Slot v;
  PutTable(&v, t);
  return v;
}

// Null both for an absent index and for a value that is no table, so the raw accessors below skip
// their work in either case.
Table* TableAt(lua_State* L, int idx) {
  const Slot* t = ValueAt(L, idx);
  return t != nullptr && IsTable(t) ? AsTable(t) : nullptr;
}

// Only script functions carry an environment; native functions read as null here.
ScriptFunction* ScriptFunctionAt(lua_State* L, int idx) {
  const Slot* o = ValueAt(L, idx);
  return o != nullptr && IsFunction(o) && !IsNativeFunction(o) ? &AsFunction(o)->script : nullptr;
}

// A comparison between two indices, false when either holds no value.
template <class Compare>
int CompareAt(lua_State* L, int i1, int i2, Compare compare) {
  // When either index is absent, the result is 0 and compare is never called, so metamethods never
  // see a missing operand.
  const Slot* a = ValueAt(L, i1);
  const Slot* b = ValueAt(L, i2);
  return a != nullptr && b != nullptr && compare(a, b);
}

}  // namespace

// The previous handler is returned so the caller can restore it.
lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf) {
  const lua_CFunction old = L->global->panic;
  L->global->panic = panicf;
  return old;
}

// The new thread is pushed, keeping it referenced, before PushNew may collect.
lua_State* lua_newthread(lua_State* L) {
  lua_State* L1 = NewThread(L);
  Slot v;
  PutThread(&v, L1);
  PushNew(L, v);
  return L1;
}

int lua_gettop(lua_State* L) { return static_cast<int>(L->top - L->base); }

void lua_settop(lua_State* L, int idx) {
  // A negative idx is relative to the top. With five values, -1 keeps all five and -3 leaves
  // three. Growing the stack fills the new slots with nil.
  Slot* const top = idx >= 0 ? L->base + idx : L->top + idx + 1;
  while (L->top < top) PutNil(L->top++);
  L->top = top;
}

void lua_remove(lua_State* L, int idx) {
  // The values above idx slide down one. Removing index 1 from a b c leaves b c.
  Slot* at = StackSlotAt(L, idx);
  if (at == nullptr) return;
  std::memmove(at, at + 1, sizeof(Slot) * static_cast<size_t>(L->top - at - 1));
  L->top--;
}

// The top value moves to idx and the rest shift up, with the count unchanged. Inserting at 1 turns
// a b c into c a b.
void lua_insert(lua_State* L, int idx) {
  Slot* at = StackSlotAt(L, idx);
  if (at == nullptr) return;
  const Slot moved = L->top[-1];
  std::memmove(at + 1, at, sizeof(Slot) * static_cast<size_t>(L->top - 1 - at));
  *at = moved;
}

// The top is popped even when the store lands in the discard slot.
void lua_replace(lua_State* L, int idx) {
  *StoreAt(L, idx) = L->top[-1];
  L->top--;
}

void lua_pushvalue(lua_State* L, int idx) { Push(L, ValueOrNil(L, idx)); }

// A request is refused when the frame would then exceed kMaxCStack values. For example, 2000
// values plus 100 gives 0. On success the frame limit is raised so those pushes never grow the
// stack again.
int lua_checkstack(lua_State* L, int size) {
  if (L->top - L->base + size > kMaxCStack) return 0;
  EnsureStack(L, size);
  if (L->frame->limit < L->top + size) L->frame->limit = L->top + size;
  return 1;
}

// from->top is lowered first, but the n slots still hold their values while they are pushed onto
// to. A thread moving to itself is left as is.
void lua_xmove(lua_State* from, lua_State* to, int n) {
  if (from == to) return;
  EnsureStack(to, n);
  from->top -= n;
  for (const Slot* v = from->top; v < from->top + n; v++) Push(to, *v);
}

// Access functions.

int lua_type(lua_State* L, int idx) {
  const Slot* o = ValueAt(L, idx);
  return o != nullptr ? o->kind : LUA_TNONE;
}

const char* lua_typename(lua_State*, int t) { return t == LUA_TNONE ? "no value" : TypeName(t); }

int lua_iscfunction(lua_State* L, int idx) { return IsNativeFunction(&ValueOrNil(L, idx)); }

// True for whatever ToNumber can convert, not only for number values.
int lua_isnumber(lua_State* L, int idx) {
  Slot n;
  return ToNumber(&ValueOrNil(L, idx), &n) != nullptr;
}

// Numbers count as strings because lua_tolstring converts them in place.
int lua_isstring(lua_State* L, int idx) {
  const Slot& o = ValueOrNil(L, idx);
  return IsString(&o) || IsWString(&o) || IsNumber(&o);
}

int lua_isuserdata(lua_State* L, int idx) {
  const Slot& o = ValueOrNil(L, idx);
  return IsUserdata(&o) || IsLightUserdata(&o);
}

int lua_rawequal(lua_State* L, int index1, int index2) {
  return CompareAt(L, index1, index2, [](const Slot* a, const Slot* b) { return RawEqual(a, b); });
}

int lua_equal(lua_State* L, int index1, int index2) {
  return CompareAt(L, index1, index2, [L](const Slot* a, const Slot* b) { return ValuesEqual(L, a, b); });
}

int lua_lessthan(lua_State* L, int index1, int index2) {
  return CompareAt(L, index1, index2, [L](const Slot* a, const Slot* b) { return LessThan(L, a, b); });
}

// Numbers take the fast path. Anything unconvertible reads as 0, which is why Arguments::Number
// retests a zero with lua_isnumber.
lua_Number lua_tonumber(lua_State* L, int idx) {
  const Slot& v = ValueOrNil(L, idx);
  if (IsNumber(&v)) return AsNumber(&v);
  Slot n;
  const Slot* o = ToNumber(&v, &n);
  return o != nullptr ? AsNumber(o) : 0;
}

int lua_toboolean(lua_State* L, int idx) { return !IsFalse(&ValueOrNil(L, idx)); }

// A number at idx becomes its string there, as the language converts it.
const char* lua_tolstring(lua_State* L, int idx, size_t* len) {
  // Values that are neither narrow strings nor numbers give null and a length of 0. A number is
  // replaced on the stack by its string, a new object, so a collection may follow.
  const Slot* o = &ValueOrNil(L, idx);
  if (!IsString(o)) {
    if (!IsNumber(o)) {
      if (len != nullptr) *len = 0;
      return nullptr;
    }
    Slot* at = StoreAt(L, idx);
    ToStringInPlace(L, at);
    MaybeCollect(L);
    o = at;
  }
  if (len != nullptr) *len = AsString(o)->length;
  return Chars(AsString(o));
}

const char* lua_tostring(lua_State* L, int idx) { return lua_tolstring(L, idx, nullptr); }

// Only wide strings and numbers succeed; a narrow string gives null. A number becomes a wide
// string at its index.
const lua_WChar* lua_towstring(lua_State* L, int idx) {
  const Slot& o = ValueOrNil(L, idx);
  if (IsWString(&o)) return WChars(AsString(&o));
  if (!IsNumber(&o)) return nullptr;
  Slot* at = StoreAt(L, idx);
  ToWStringInPlace(L, at);
  MaybeCollect(L);
  return WChars(AsString(at));
}

// Gives the length in units for either string kind. A number is first converted in place to a
// narrow string, and other values give 0.
size_t lua_strlen(lua_State* L, int idx) {
  const Slot& o = ValueOrNil(L, idx);
  if (IsString(&o) || IsWString(&o)) return AsString(&o)->length;
  const char* s = IsNumber(&o) ? lua_tostring(L, idx) : nullptr;
  return s != nullptr ? std::strlen(s) : 0;
}

// Counts 16-bit units up to the terminating zero, the way strlen counts bytes.
size_t lua_wstrlen(const lua_WChar* units) {
  const lua_WChar* end = units;
  while (*end != 0) end++;
  return static_cast<size_t>(end - units);
}

lua_CFunction lua_tocfunction(lua_State* L, int idx) {
  const Slot& o = ValueOrNil(L, idx);
  return IsNativeFunction(&o) ? AsFunction(&o)->native.fn : nullptr;
}

// A boxed pointer hands out the pointer it holds, other userdata their block.
void* lua_touserdata(lua_State* L, int idx) {
  const Slot& o = ValueOrNil(L, idx);
  if (IsLightUserdata(&o)) return o.as.ptr;
  if (!IsUserdata(&o)) return nullptr;
  UserdataObj* u = AsUserdata(&o);
  // Blocks made by lua_pushboxedpointer hold a single pointer, and callers get that pointer rather
  // than the block.
  return u->boxed ? *static_cast<void**>(UserBytes(u)) : UserBytes(u);
}

lua_State* lua_tothread(lua_State* L, int idx) {
  const Slot& o = ValueOrNil(L, idx);
  return IsThread(&o) ? AsThread(&o) : nullptr;
}

// Tables, functions, threads and userdata give their object's address as an identity; strings,
// numbers, booleans and nil give null.
const void* lua_topointer(lua_State* L, int idx) {
  const Slot& o = ValueOrNil(L, idx);
  if (IsLightUserdata(&o)) return o.as.ptr;
  const bool object = IsTable(&o) || IsFunction(&o) || IsThread(&o) || IsUserdata(&o);
  return object ? o.as.obj : nullptr;
}

// Push functions.

void lua_pushnil(lua_State* L) { Push(L, kNilSlot); }

void lua_pushnumber(lua_State* L, lua_Number n) {
  Slot v;
  PutNumber(&v, n);
  Push(L, v);
}

void lua_pushlstring(lua_State* L, const char* s, size_t len) { PushNew(L, Wrap(NewString(L, s, len))); }

// A null string pushes nil instead of failing.
void lua_pushstring(lua_State* L, const char* s) {
  if (s == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushlstring(L, s, std::strlen(s));
  }
}

void lua_pushlwstring(lua_State* L, const lua_WChar* s, size_t len) { PushNew(L, Wrap(NewWString(L, s, len))); }

void lua_pushwstring(lua_State* L, const lua_WChar* s) {
  if (s == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushlwstring(L, s, lua_wstrlen(s));
  }
}

// Understands %s, %c, %d, %f (a number as the language prints it) and %%.
const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp) {
  // A conversion not listed is copied as is, and a trailing lone '%' is kept. For example, "%d%%"
  // with 7 builds "7%".
  std::string out;
  for (const char* p = fmt; *p != '\0'; p++) {
    if (*p != '%' || p[1] == '\0') {
      out += *p;
      continue;
    }
    const char conversion = *++p;
    if (conversion == 's') {
      const char* s = va_arg(argp, const char*);
      out += s != nullptr ? s : "(null)";
    } else if (conversion == 'c') {
      out += static_cast<char>(va_arg(argp, int));
    } else if (conversion == 'd') {
      out += std::to_string(va_arg(argp, int));
    } else if (conversion == 'f') {
      char number[64];
      out.append(number, static_cast<size_t>(FormatNumber(va_arg(argp, lua_Number), number)));
    } else if (conversion == '%') {
      out += '%';
    } else {
      out += '%';
      out += conversion;
    }
  }
  // The pointer returned is into the pushed string and stays valid only while that string stays
  // referenced.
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

// The n values on the top become the function's upvalues.
void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n) {
  // The function's environment is the globals table. The n upvalues are popped off the top and
  // copied into it, then it is pushed where they were.
  NativeFunction* f = NewNativeFunction(L, n, AsTable(&L->globals));
  f->fn = fn;
  L->top -= n;
  std::copy(L->top, L->top + n, f->upvalues);
  Slot v;
  PutFunction(&v, f);
  PushNew(L, v);
}

void lua_pushboolean(lua_State* L, int b) {
  Slot v;
  PutBoolean(&v, b != 0);
  Push(L, v);
}

void lua_pushlightuserdata(lua_State* L, void* p) {
  Slot v;
  PutPointer(&v, p);
  Push(L, v);
}

void lua_pushboxedpointer(lua_State* L, void* p) {
  UserdataObj* u = NewUserdata(L, sizeof(void*));
  u->boxed = 1;
  *static_cast<void**>(UserBytes(u)) = p;
  Slot v;
  PutUserdata(&v, u);
  PushNew(L, v);
}

// Get functions.

void lua_gettable(lua_State* L, int idx) {
  // The table slot is copied, so it stays valid while GetIndexed overwrites the key at the top
  // with the value found.
  const Slot t = ValueOrNil(L, idx);
  GetIndexed(L, &t, L->top - 1, L->top - 1);
}

void lua_rawget(lua_State* L, int idx) {
  Table* t = TableAt(L, idx);
  // The key at the top is replaced by its value, or by nil when idx holds no table.
  L->top[-1] = t != nullptr ? *TableGet(t, L->top - 1) : kNilSlot;
}

void lua_rawgeti(lua_State* L, int idx, int n) {
  Table* t = TableAt(L, idx);
  Push(L, t != nullptr ? *TableGetNum(t, n) : kNilSlot);
}

void lua_newtable(lua_State* L) { PushNew(L, Wrap(NewTable(L, 0, 0))); }

void* lua_newuserdata(lua_State* L, size_t size) {
  UserdataObj* u = NewUserdata(L, size);
  Slot v;
  PutUserdata(&v, u);
  PushNew(L, v);
  return UserBytes(u);
}

// When there is no metatable, nothing is pushed and 0 is returned.
int lua_getmetatable(lua_State* L, int objindex) {
  const Slot* o = ValueAt(L, objindex);
  Table* mt = o != nullptr ? GetMetatable(L, o) : nullptr;
  if (mt == nullptr) return 0;
  Push(L, Wrap(mt));
  return 1;
}

void lua_getfenv(lua_State* L, int idx) {
  const ScriptFunction* f = ScriptFunctionAt(L, idx);
  // Values that are not script functions push the globals table.
  Push(L, f != nullptr ? Wrap(f->env) : L->globals);
}

void lua_pushtypemetatable(lua_State* L, int tp) {
  // Types outside 1 to kNumTypeMetatables - 1, or types with no metatable, push nil.
  Table* mt = tp >= 1 && tp < kNumTypeMetatables ? L->global->type_metatables[tp] : nullptr;
  Push(L, mt != nullptr ? Wrap(mt) : kNilSlot);
}

// Set functions.

void lua_settable(lua_State* L, int idx) {
  // The key sits just below the value at the top, and both are popped.
  const Slot t = ValueOrNil(L, idx);
  SetIndexed(L, &t, L->top - 2, L->top - 1);
  L->top -= 2;
}

void lua_rawset(lua_State* L, int idx) {
  Table* t = TableAt(L, idx);
  if (t) {
    *TableSet(L, t, L->top - 2) = *(L->top - 1);
    t->absent_events = 0;
  }
  // The key and value are popped even when idx holds no table.
  L->top -= 2;
}

void lua_rawseti(lua_State* L, int idx, int n) {
  Table* t = TableAt(L, idx);
  if (t) *TableSetNum(L, t, n) = *(L->top - 1);
  L->top--;
}

// Nil clears the metatable. Only tables and userdata take one; any other value, or a metatable
// that is not a table, returns 0. The top is popped in every case.
int lua_setmetatable(lua_State* L, int objindex) {
  const Slot* obj = &ValueOrNil(L, objindex);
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
  ScriptFunction* f = ScriptFunctionAt(L, idx);
  // Only a script function with a table on the top changes; the top is popped either way.
  const bool done = f != nullptr && IsTable(L->top - 1);
  if (done) f->env = AsTable(L->top - 1);
  L->top--;
  return done;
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

// The C function is called with 0 results and one argument: ud as light userdata.
void DoCCall(lua_State* L, void* ud) {
  CCallArgs* c = static_cast<CCallArgs*>(ud);
  lua_pushcfunction(L, c->func);
  lua_pushlightuserdata(L, c->ud);
  Call(L, L->top - 2, 0);
}

}  // namespace

int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc) {
  ptrdiff_t func = 0;
  // The error handler and the function are passed as stack offsets rather than pointers, which
  // stay meaningful if the stack moves. 0 means no handler.
  if (errfunc != 0) func = StackOffset(L, ValueAt(L, errfunc));
  CallArgs c{L->top - (nargs + 1), nresults};
  return RunProtected(L, DoCall, &c, StackOffset(L, c.func), func);
}

int lua_cpcall(lua_State* L, lua_CFunction func, void* ud) {
  CCallArgs c{func, ud};
  return RunProtected(L, DoCCall, &c, StackOffset(L, L->top), 0);
}

int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data) {
  const Slot* o = L->top - 1;
  // Only script functions can be dumped; the function is left on the stack.
  if (!IsFunction(o) || AsFunction(o)->native.is_native) return 0;
  DumpBinaryChunk(L, AsFunction(o)->script.proto, writer, data);
  return 1;
}

// Garbage collector.

int lua_getgcthreshold(lua_State* L) { return static_cast<int>(L->global->gc_threshold >> 10); }

// Bytes are reported in kilobytes, so 5000 bytes in use reads as 4.
int lua_getgccount(lua_State* L) { return static_cast<int>(L->global->bytes_in_use >> 10); }

unsigned lua_getstorecount(lua_State* L) { return L->global->table_stores; }

unsigned lua_getnativecallcount(lua_State* L) { return L->global->native_calls; }

namespace {

// Each word is folded in by an xor, a multiply by an odd 64-bit constant and a shift that brings
// the high bits down.
uint64_t Mix(uint64_t digest, uint64_t word) {
  digest = (digest ^ word) * 0x9E3779B97F4A7C15ull;
  return digest ^ (digest >> 29);
}

// Numbers mix by their bit pattern, so 0.0 and -0.0 differ, and booleans mix as 0 or 1. Strings,
// tables and other objects mix by address, so digests only compare within one process.
uint64_t SlotWord(const Slot* s) {
  uint64_t word = 0;
  if (s->kind == LUA_TNUMBER) {
    std::memcpy(&word, &s->as.num, sizeof s->as.num);
  } else if (s->kind == LUA_TBOOLEAN) {
    word = s->as.truth != 0;
  } else if (s->kind != LUA_TNIL) {
    word = reinterpret_cast<uintptr_t>(s->as.ptr);
  }
  return word;
}

}  // namespace

uint64_t lua_getstackdigest(lua_State* L) {
  uint64_t digest = 0;
  // Covers the whole stack from its bottom, not just the current frame, and then every frame's
  // position, limit, flags, callee and wanted results.
  for (const Slot* s = L->stack; s < L->top; s++) digest = Mix(Mix(digest, static_cast<uint64_t>(s->kind)), SlotWord(s));
  for (const Frame* fr = L->frames; fr <= L->frame; fr++) {
    digest = Mix(digest, reinterpret_cast<uintptr_t>(fr->pc));
    digest = Mix(digest, static_cast<uint64_t>(fr->base - L->stack));
    digest = Mix(digest, static_cast<uint64_t>(fr->limit - L->stack) << 8 | fr->flags);
    digest = Mix(digest, static_cast<uint64_t>(fr->callee - L->stack) << 16 ^ static_cast<uint32_t>(fr->want));
  }
  return digest;
}

void lua_setgcthreshold(lua_State* L, int newthreshold) {
  // A negative threshold becomes 0. The value is in kilobytes, so 3 sets 3072 bytes, and a
  // collection may run at once.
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
  // The key at the top is replaced by the next key, and TableNext writes that key's value just
  // above it. When the table is done, the key is popped and 0 is returned; a non-table returns 0
  // without popping.
  const int more = TableNext(L, t, L->top - 1);
  if (more) {
    // The value is copied out before Push, since Push may grow the stack it sits in.
    const Slot value = L->top[0];  // TableNext leaves the value above the key
    Push(L, value);
  } else {
    L->top--;
  }
  return more;
}

void lua_concat(lua_State* L, int n) {
  // The top n values become one. For n = 3 the top drops by two; n = 1 leaves the value as is, and
  // n = 0 pushes an empty string.
  if (n >= 2) {
    Concat(L, n, static_cast<int>(L->top - L->base) - 1);
    L->top -= n - 1;
    MaybeCollect(L);
  } else if (n == 0) {
    lua_pushlstring(L, "", 0);
  }
}

// Every upvalue of the running native function is pushed and their count returned. A script
// function's frame pushes nothing and returns 0.
int lua_pushupvalues(lua_State* L) {
  const Slot* func = L->frame->callee;
  if (!IsNativeFunction(func)) return 0;
  const NativeFunction* fn = &AsFunction(func)->native;
  EnsureStack(L, fn->num_upvalues);
  for (int i = 0; i < fn->num_upvalues; i++) Push(L, fn->upvalues[i]);
  return fn->num_upvalues;
}
