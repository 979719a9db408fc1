// Reads of a running C function's own arguments and first upvalue, inline, for the thunks of
// bound native functions: they run on every call from a script, and resolving a general index
// through the host interface costs more than the reads themselves. Each gives what the lua_
// function of the same read gives; everything but the plain case is left to that function.
// They read the start of the thread and its current call record, which are declared here.
#ifndef OSTRAND_SCRIPT_LUA_NATIVEARGS_H
#define OSTRAND_SCRIPT_LUA_NATIVEARGS_H

#include "engine/script/lua/object.h"

namespace lua {

// Call record flags.
constexpr uint8_t kFrameNative = 1;     // a C function
constexpr uint8_t kFrameScript = 2;     // a script function
constexpr uint8_t kFrameEntry = 4;      // the execute loop that started this frame returns when it ends
constexpr uint8_t kFrameYielded = 8;    // a C function suspended in a yield
constexpr uint8_t kFrameTail = 16;      // reached through a tail call

struct Frame {
  Slot* callee;  // the called function's slot
  Slot* base;    // first argument / register
  Slot* limit;   // limit of this frame
  const Instr* pc;
  int want;  // results the caller wants (LUA_MULTRET for all)
  uint8_t flags;
};

struct SharedState;

// The start of every thread: what a C function's arguments are read from. Declared apart from the
// whole state because a complete lua_State, derived from this namespace's objects, would bring the
// interpreter's functions into the lookup of every engine call that takes a state.
struct ThreadHead : HeapObject {
  Slot* top;   // first free slot
  Slot* base;  // base of the current function
  SharedState* global;
  Frame* frame;
};

// lua_State derives from ThreadHead alone, at its start.
inline const ThreadHead* HeadOf(lua_State* L) { return reinterpret_cast<const ThreadHead*>(L); }

// Argument n (from 1), or nullptr when the call passed fewer or n counts from the top or names a
// pseudo-index.
inline const Slot* NativeArg(lua_State* L, int n) {
  if (n <= 0) return nullptr;
  const ThreadHead* head = HeadOf(L);
  const Slot* o = head->base + (n - 1);
  return o < head->top ? o : nullptr;
}

// lua_tonumber(L, n).
inline lua_Number NativeArgNumber(lua_State* L, int n) {
  const Slot* o = NativeArg(L, n);
  return o != nullptr && IsNumber(o) ? AsNumber(o) : lua_tonumber(L, n);
}

// lua_tolstring(L, n, length), length not optional.
inline const char* NativeArgText(lua_State* L, int n, size_t* length) {
  const Slot* o = NativeArg(L, n);
  if (o == nullptr || !IsString(o)) return lua_tolstring(L, n, length);
  *length = AsString(o)->length;
  return Chars(AsString(o));
}

// lua_touserdata(L, lua_upvalueindex(1)).
inline void* NativeFirstUpvalueData(lua_State* L) {
  const Slot* callee = HeadOf(L)->frame->callee;
  if (IsNativeFunction(callee)) {
    const NativeFunction* fn = &AsFunction(callee)->native;
    if (fn->num_upvalues >= 1 && IsUserdata(&fn->upvalues[0])) {
      UserdataObj* u = AsUserdata(&fn->upvalues[0]);
      if (!u->boxed) return UserBytes(u);
    }
  }
  return lua_touserdata(L, lua_upvalueindex(1));
}

}  // namespace lua

#endif
