// The interpreter's threads, call records and global state (runtime internal).
#ifndef OSTRAND_SCRIPT_LUA_STATE_H
#define OSTRAND_SCRIPT_LUA_STATE_H

#include "engine/script/lua/frontend.h"
#include "engine/script/lua/nativeargs.h"
#include "engine/script/lua/object.h"

namespace lua {

// Metamethod events; the first ones are cached as absent in Table::flags.
enum MetaEvent {
  EV_INDEX,
  EV_NEWINDEX,
  EV_GC,
  EV_MODE,
  EV_EQ,
  EV_ADD,
  EV_SUB,
  EV_MUL,
  EV_DIV,
  EV_POW,
  EV_UNM,
  EV_LT,
  EV_LE,
  EV_CONCAT,
  EV_CALL,
  EV_COUNT
};

constexpr int kNumTypeMetatables = 11;  // slots 1..10

struct InternTable {
  HeapObject** buckets;
  uint32_t count;
  int size;
};

struct SharedState {
  InternTable strings;
  HeapObject* all_objects;     // every collectable object except strings
  HeapObject* pending_finalizers;    // userdata whose __gc runs after the current collection
  lua_Alloc alloc;
  void* alloc_data;
  size_t bytes_in_use;       // bytes in use
  size_t gc_threshold;
  int gc_hold;        // while non-zero, allocations never start a collection
  Slot registry;
  Table* type_metatables[kNumTypeMetatables];
  lua_State* main_thread;
  StringObj* event_names[EV_COUNT];
  StringObj* oom_message;
  lua_CFunction panic;
  HashEntry empty_entry;
  char* scratch;  // scratch space for concatenation
  size_t scratch_size;
  HeapObject** gray_stack;  // the collector's work list (allocated outside the counted memory)
  size_t gray_capacity;
  Table* weak_tables;  // weak tables met while marking, linked through gclist
  uint32_t table_stores;  // bumped by every store into a table or an upvalue and every new table (lua_getstorecount)
  uint32_t native_calls;  // bumped by every call of a C function (lua_getnativecallcount)
};

// Bits of HeapObject::marked.
constexpr uint8_t MARK_BLACK = 1;
constexpr uint8_t MARK_FIXED = 2;      // never collected
constexpr uint8_t MARK_FINALIZED = 4;  // userdata whose __gc has run or is queued

}  // namespace lua

struct lua_State : lua::ThreadHead {
  lua::Frame* frames_end;
  lua::Frame* frames;
  lua::Slot* stack_limit;  // last usable slot (kStackSlack more exist beyond it)
  lua::Slot* stack;
  int stack_size;
  int num_frames;
  int native_depth;        // nested C-level calls into the interpreter
  int unyieldable;            // of which cannot be yielded across
  int protect_depth;       // active protected calls; an error outside all of them is fatal
  lua::Cell* open_cells;
  lua::Slot globals;     // global table
  ptrdiff_t error_handler;  // stack offset of the current error handler (0: none)
  int resume_frame;        // record index a running or suspended coroutine returns to; -1 when idle
  ptrdiff_t resume_func;  // stack offset of the coroutine's entry function
  lua_Hook hook;
  int hook_mask;
  int hook_count;
  lua::HeapObject* gray_next;
};

namespace lua {

inline lua_State* AsThread(const Slot* o) { return static_cast<lua_State*>(o->as.obj); }
inline void PutThread(Slot* o, lua_State* th) { o->as.obj = th; o->kind = LUA_TTHREAD; }

inline Table* registry(lua_State* L) { return AsTable(&L->global->registry); }

// Spare slots beyond stack_last so that metamethod calls never need a check.
constexpr int kStackSlack = 5;
constexpr int kInitialStack = 2 * LUA_MINSTACK;
constexpr int kInitialFrames = 4;
constexpr int kMaxFrames = 20000;
constexpr int kMaxNativeDepth = 200;

// Stack management (state.cpp).
void GrowStack(lua_State* L, int n);
inline void EnsureStack(lua_State* L, int n) {
  if (L->stack_limit - L->top <= n) GrowStack(L, n);
}
inline ptrdiff_t StackOffset(lua_State* L, const Slot* p) { return reinterpret_cast<const char*>(p) - reinterpret_cast<const char*>(L->stack); }
inline Slot* StackAt(lua_State* L, ptrdiff_t n) { return reinterpret_cast<Slot*>(reinterpret_cast<char*>(L->stack) + n); }
Frame* GrowFrames(lua_State* L);
// Gives back the records added for handling a call overflow.
void ShrinkFrames(lua_State* L);
inline Frame* NextFrame(lua_State* L) { return (L->frame + 1 == L->frames_end) ? GrowFrames(L) : L->frame + 1; }

// Calls (do.cpp).
struct LuaError {
  int status;
};
// Calls the function at func with the values above it; leaves nresults results at func.
void Call(lua_State* L, Slot* func, int nresults);
// Prepares a call: a C function is run at once (returns false); a script function gets its
// frame (returns true) and the caller runs it.
bool BeginCall(lua_State* L, Slot* func, int nresults);
// Moves a finished function's results (first at firstResult) into place and pops its record.
void FinishCall(lua_State* L, Slot* firstResult);
// FinishCall, inline for the calls of C functions.
inline void MoveResults(lua_State* L, Slot* firstResult) {
  Frame* fr = L->frame;
  Slot* const results_end = L->top;
  const Slot* src = firstResult;
  // Results move down over the callee; missing ones are nil.
  Slot* dst = fr->callee;
  if (fr->want == LUA_MULTRET) {
    while (src < results_end) *dst++ = *src++;
  } else {
    Slot* const end = dst + fr->want;
    while (dst < end && src < results_end) *dst++ = *src++;
    while (dst < end) PutNil(dst++);
  }
  L->frame = fr - 1;
  L->base = L->frame->base;
  L->top = dst;
}
// Runs the C function at func in a new record above the current one, which the caller has checked
// is free, as are LUA_MINSTACK slots above the top; false when the function suspended itself in a
// yield.
inline bool RunNativeFrame(lua_State* L, Slot* func, int nresults) {
  Frame* fr = ++L->frame;
  fr->callee = func;
  fr->base = func + 1;
  fr->limit = L->top + LUA_MINSTACK;
  fr->pc = nullptr;
  fr->want = nresults;
  fr->flags = kFrameNative;
  L->base = fr->base;
  L->global->native_calls++;
  const int n = AsFunction(func)->native.fn(L);
  if (n < 0) return false;
  MoveResults(L, L->top - n);
  return true;
}
// True when the C function of the current record suspended itself in a yield.
inline bool Yielded(lua_State* L) { return (L->frame->flags & kFrameYielded) != 0; }
// Runs f in protected mode; returns its status, leaving the error message on the top.
int RunProtected(lua_State* L, void (*f)(lua_State*, void*), void* ud, ptrdiff_t oldtop, ptrdiff_t ef);
[[noreturn]] void RaiseError(lua_State* L, const char* fmt, ...);
[[noreturn]] void RaiseMessage(lua_State* L);  // a runtime error with the message on the top
void CloseCells(lua_State* L, Slot* level);
Cell* FindCell(lua_State* L, Slot* level);
// A cell that is already closed and holds nil.
Cell* NewClosedCell(lua_State* L);

// Virtual machine (vm.cpp).
void RunScript(lua_State* L);
const Slot* ToNumber(const Slot* obj, Slot* n);
bool ToStringInPlace(lua_State* L, Slot* obj);
bool ToWStringInPlace(lua_State* L, Slot* obj);
// Operators beyond the loop's plain number cases (operators.cpp).
void Arith(lua_State* L, Slot* out, const Slot* a, const Slot* b, MetaEvent op);
void Negate(lua_State* L, Slot* out, const Slot* a);
[[noreturn]] void BitError(lua_State* L, const Slot* a, const Slot* b);
bool LessEqual(lua_State* L, const Slot* a, const Slot* b);
// Checks the three control values of a numeric `for' (converting the limit and step to numbers),
// or raises its error.
void ForControls(lua_State* L, Slot* ra);
void GetIndexed(lua_State* L, const Slot* t, const Slot* key, Slot* val);
void SetIndexed(lua_State* L, const Slot* t, const Slot* key, const Slot* val);
bool ValuesEqual(lua_State* L, const Slot* a, const Slot* b);
bool RawEqual(const Slot* a, const Slot* b);
bool LessThan(lua_State* L, const Slot* l, const Slot* r);
void Concat(lua_State* L, int total, int last);
[[noreturn]] void TypeError(lua_State* L, const Slot* o, const char* op);

// Metamethods (tm.cpp).
Table* GetMetatable(lua_State* L, const Slot* o);
const Slot* FindHandler(Table* events, MetaEvent event, StringObj* ename);
inline const Slot* CachedHandler(lua_State* L, Table* et, MetaEvent e) {
  if (et == nullptr || (et->absent_events & (1u << e))) return nullptr;
  return FindHandler(et, e, L->global->event_names[e]);
}
const Slot* HandlerOf(lua_State* L, const Slot* o, MetaEvent event);
const char* TypeName(int t);

// Objects (func.cpp, table.cpp, object.cpp).
NativeFunction* NewNativeFunction(lua_State* L, int nelems, Table* env);
ScriptFunction* NewScriptFunction(lua_State* L, int nelems, Table* env);
UserdataObj* NewUserdata(lua_State* L, size_t s);
lua_State* NewThread(lua_State* L);
void FreeThread(lua_State* L, lua_State* L1);
void InitInternTable(lua_State* L);
void ResizeInternTable(lua_State* L, int newsize);
int TableNext(lua_State* L, Table* t, Slot* key);  // key in, key and value out at key, key+1
int TableGetN(Table* t);  // one less than the first integer index holding nil
void ResizeTable(lua_State* L, Table* t, int nasize, int nhsize);
void FreeTable(lua_State* L, Table* t);
void FreeFuncProto(lua_State* L, FuncProto* f);
void FreeFunction(lua_State* L, FunctionObj* c);
size_t StringSize(const StringObj* sobj);

// Collector (gc.cpp).
void LinkObject(lua_State* L, HeapObject* o, uint8_t kind);
void Collect(lua_State* L);
void RunAllFinalizers(lua_State* L);
void MarkDeadKeys(Table* t);
void FreeAllObjects(lua_State* L);
inline void MaybeCollect(lua_State* L) {
  if (L->global->bytes_in_use >= L->global->gc_threshold && L->global->gc_hold == 0) Collect(L);
}
void SetThreshold(lua_State* L);

// Chunks (dump.cpp, undump.cpp).
FuncProto* LoadBinaryChunk(lua_State* L, ChunkStream* z, const char* name);
int DumpBinaryChunk(lua_State* L, const FuncProto* f, lua_Chunkwriter w, void* data);

// Debug support (debug.cpp).
int CurrentLine(lua_State* L, Frame* fr);
void AddPosition(lua_State* L, const char* msg);

}  // namespace lua

#endif
