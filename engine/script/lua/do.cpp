// Calls and returns, errors (thrown as C++ exceptions), protected calls, coroutine resumes
// and yields, and chunk loading.
#include <cstdarg>
#include <cstdlib>

#include "engine/script/lua/state.h"

namespace lua {

namespace {

// Holds the collector off while a chunk is compiled or loaded (its objects are not anchored).
struct GCBlock {
  SharedState* g;
  explicit GCBlock(SharedState* gs) : g(gs) { g->gc_hold++; }
  ~GCBlock() { g->gc_hold--; }
  GCBlock(const GCBlock&) = delete;
  GCBlock& operator=(const GCBlock&) = delete;
};

// Makes room for n more slots above p, which it returns (the stack may move).
Slot* RoomAbove(lua_State* L, Slot* p, int n) {
  if (L->stack_limit - p > n) return p;
  const ptrdiff_t at = StackOffset(L, p);
  GrowStack(L, n);
  return StackAt(L, at);
}

// A value called without being a function is replaced by its __call handler, which gets the
// value as an extra first argument.
Slot* CallableAt(lua_State* L, Slot* func) {
  const Slot* handler = HandlerOf(L, func, EV_CALL);
  if (handler == nullptr || !IsFunction(handler)) TypeError(L, func, "call");
  const Slot callee = *handler;
  func = RoomAbove(L, func, static_cast<int>(L->top - func) + 1);
  for (Slot* p = L->top; p > func; p--) p[0] = p[-1];
  L->top++;
  *func = callee;
  return func;
}

// A vararg function finds the arguments past its parameters in the table `arg`, counted in n.
void PackVarargs(lua_State* L, const FuncProto* p, Slot* base, int nargs) {
  const int extra = nargs > p->num_params ? nargs - p->num_params : 0;
  Table* arg = NewTable(L, extra, 1);
  for (int i = 1; i <= extra; i++) *TableSetNum(L, arg, i) = base[p->num_params + i - 1];
  Slot n;
  PutString(&n, NewString(L, "n", 1));
  PutNumber(TableSet(L, arg, &n), extra);
  PutTable(base + p->num_params, arg);
}

Frame* PushFrame(lua_State* L, Slot* func, Slot* limit, int nresults, uint8_t flags) {
  Frame* fr = NextFrame(L);
  L->frame = fr;
  fr->callee = func;
  fr->base = func + 1;
  fr->limit = limit;
  fr->pc = nullptr;
  fr->want = nresults;
  fr->flags = flags;
  L->base = fr->base;
  return fr;
}

void EnterScript(lua_State* L, Slot* func, int nresults) {
  const FuncProto* p = AsFunction(func)->script.proto;
  func = RoomAbove(L, func, p->frame_size + 1);
  const int nargs = static_cast<int>(L->top - (func + 1));
  Frame* fr = PushFrame(L, func, func + 1 + p->frame_size, nresults, kFrameScript);
  fr->pc = p->code;
  Slot* const base = fr->base;
  // Missing parameters and every register past them start as nil; the code relies on it.
  for (Slot* s = base + (nargs < p->num_params ? nargs : p->num_params); s < base + p->num_params; s++) PutNil(s);
  Slot* first_free = base + p->num_params;
  if (p->has_varargs) {
    PackVarargs(L, p, base, nargs);
    first_free++;
  }
  for (Slot* s = first_free; s < fr->limit; s++) PutNil(s);
  L->top = fr->limit;
}

// Runs a C function in a frame of its own; false when it suspended itself in a yield.
bool RunNative(lua_State* L, Slot* func, int nresults) {
  const ptrdiff_t at = StackOffset(L, func);
  EnsureStack(L, LUA_MINSTACK);
  func = StackAt(L, at);
  NextFrame(L);
  return RunNativeFrame(L, func, nresults);
}

// What a thread looks like outside a protected region; an error brings it back to this.
struct Checkpoint {
  ptrdiff_t frame;
  int native_depth;
  int unyieldable;
  ptrdiff_t error_handler;

  explicit Checkpoint(lua_State* L)
      : frame(L->frame - L->frames), native_depth(L->native_depth), unyieldable(L->unyieldable),
        error_handler(L->error_handler) {}

  // Unwinds after an error: closes the upvalues above level, drops the frames and leaves the
  // error value at level, as the new top.
  void Restore(lua_State* L, int status, Slot* level) const {
    CloseCells(L, level);
    L->native_depth = native_depth;
    L->unyieldable = unyieldable;
    L->error_handler = error_handler;
    L->frame = L->frames + frame;
    L->base = L->frame->base;
    switch (status) {
      case LUA_ERRMEM: PutString(level, L->global->oom_message); break;
      case LUA_ERRERR: PutString(level, NewString(L, "error in error handling")); break;
      default: *level = L->top[-1]; break;
    }
    L->top = level + 1;
    ShrinkFrames(L);
  }
};

// Runs body with errors caught; returns 0 or the error's status.
template <class Body>
int Guarded(lua_State* L, Body&& body) {
  L->protect_depth++;
  int status = 0;
  try {
    body();
  } catch (const LuaError& e) {
    status = e.status;
  }
  L->protect_depth--;
  return status;
}

}  // namespace

[[noreturn]] void Throw(lua_State* L, int status) {
  if (L->protect_depth > 0) throw LuaError{status};
  // Outside every protected call there is no one to report to but the host's panic function.
  if (L->global->panic) L->global->panic(L);
  std::exit(EXIT_FAILURE);
}

[[noreturn]] void RaiseMessage(lua_State* L) {
  const ptrdiff_t handler = L->error_handler;
  if (handler == -1) Throw(L, LUA_ERRERR);  // the handler itself failed
  if (handler != 0) {
    // The handler replaces the message with its result; while it runs, a further error is an
    // error in error handling.
    const Slot* fn = StackAt(L, handler);
    if (!IsFunction(fn)) Throw(L, LUA_ERRERR);
    Slot* message = L->top - 1;
    message[1] = *message;
    message[0] = *fn;
    L->top++;
    L->error_handler = -1;
    Call(L, message, 1);
    L->error_handler = handler;
  }
  Throw(L, LUA_ERRRUN);
}

[[noreturn]] void RaiseError(lua_State* L, const char* fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  const char* msg = lua_pushvfstring(L, fmt, argp);
  va_end(argp);
  AddPosition(L, msg);
  RaiseMessage(L);
}

bool BeginCall(lua_State* L, Slot* func, int nresults) {
  if (!IsFunction(func)) func = CallableAt(L, func);
  if (AsFunction(func)->native.is_native) {
    RunNative(L, func, nresults);
    return false;
  }
  EnterScript(L, func, nresults);
  return true;
}

void FinishCall(lua_State* L, Slot* firstResult) { MoveResults(L, firstResult); }

void Call(lua_State* L, Slot* func, int nresults) {
  // A few levels past the limit remain for reporting the overflow itself.
  const int depth = ++L->native_depth;
  if (depth == kMaxNativeDepth) RaiseError(L, "C stack overflow");
  if (depth >= kMaxNativeDepth + kMaxNativeDepth / 8) Throw(L, LUA_ERRERR);
  if (nresults > 0) func = RoomAbove(L, func, nresults);
  L->unyieldable++;
  if (BeginCall(L, func, nresults)) {
    L->frame->flags |= kFrameEntry;
    RunScript(L);
  }
  L->unyieldable--;
  L->native_depth--;
}

int RunProtected(lua_State* L, void (*f)(lua_State*, void*), void* ud, ptrdiff_t oldtop, ptrdiff_t ef) {
  const Checkpoint outside(L);
  L->error_handler = ef;
  const int status = Guarded(L, [&] { f(L, ud); });
  if (status != 0) outside.Restore(L, status, StackAt(L, oldtop));
  L->error_handler = outside.error_handler;
  return status;
}

}  // namespace lua

using namespace lua;

// Coroutines.

namespace {

int ResumeError(lua_State* L, const char* msg) {
  EnsureStack(L, 1);
  PutString(L->top, NewString(L, msg));
  L->top++;
  return LUA_ERRRUN;
}

void Start(lua_State* L, int nargs) {
  if (BeginCall(L, L->top - (nargs + 1), LUA_MULTRET)) {
    L->frame->flags |= kFrameEntry;
    RunScript(L);
  }
}

// The C function that yielded returns the values handed to this resume; a script frame below
// it carries on.
void Continue(lua_State* L, int nargs) {
  Frame* fr = L->frame;
  fr->flags &= static_cast<uint8_t>(~kFrameYielded);
  const bool fixed_results = fr->want >= 0;
  FinishCall(L, L->top - nargs);
  if (L->frame - L->frames > L->resume_frame && (L->frame->flags & kFrameScript)) {
    if (fixed_results) L->top = L->frame->limit;
    RunScript(L);
  }
}

// Resumes nested through C functions (coroutines resuming coroutines) on this thread.
thread_local int t_resumeDepth = 0;

}  // namespace

int lua_resume(lua_State* L, int nargs) {
  const Frame* fr = L->frame;
  const bool start = fr == L->frames;
  if (start && nargs >= L->top - L->base) return ResumeError(L, "cannot resume dead coroutine");
  if (!start && (fr->flags & kFrameYielded) == 0) return ResumeError(L, "cannot resume non-suspended coroutine");
  if (t_resumeDepth >= kMaxNativeDepth) return ResumeError(L, "C stack overflow");
  if (start) {
    L->resume_frame = static_cast<int>(fr - L->frames);
    L->resume_func = StackOffset(L, L->top - (nargs + 1));
  }
  Checkpoint outside(L);
  outside.frame = L->resume_frame;
  L->unyieldable = 0;
  L->error_handler = 0;
  t_resumeDepth++;
  const int status = Guarded(L, [&] { start ? Start(L, nargs) : Continue(L, nargs); });
  t_resumeDepth--;
  if (status != 0) {
    // The coroutine is dead: back to the frame it started from, the message where its function was.
    outside.Restore(L, status, StackAt(L, L->resume_func));
    L->resume_frame = -1;
    return status;
  }
  L->unyieldable = outside.unyieldable;
  L->native_depth = outside.native_depth;
  L->error_handler = outside.error_handler;
  if (!Yielded(L)) L->resume_frame = -1;
  return status;
}

int lua_yield(lua_State* L, int nresults) {
  if (L->unyieldable > 0 || L->resume_frame < 0) RaiseError(L, "attempt to yield across metamethod/C-call boundary");
  Frame* fr = L->frame;
  fr->flags |= kFrameYielded;
  L->base = fr->base = L->top - nresults;
  return -1;
}

// Loading.

namespace {

struct LoadArgs {
  ChunkStream* z;
  const char* name;
};

void DoLoad(lua_State* L, void* ud) {
  LoadArgs* a = static_cast<LoadArgs*>(ud);
  FuncProto* p;
  {
    GCBlock block(L->global);
    if (a->z->Peek() == 0x1B) {
      p = LoadBinaryChunk(L, a->z, a->name);
    } else {
      p = ParseChunk(L, a->z, a->name);
      p->has_varargs = 0;  // a main chunk has no `arg` table
    }
    // A dumped function that had upvalues comes back with its own, holding nil.
    ScriptFunction* fobj = NewScriptFunction(L, p->num_upvalues, AsTable(&L->globals));
    fobj->proto = p;
    for (int i = 0; i < p->num_upvalues; i++) fobj->cells[i] = NewClosedCell(L);
    EnsureStack(L, 1);
    PutFunction(L->top, fobj);
    L->top++;
  }
}

}  // namespace

namespace lua {

int ChunkStream::Fill() {
  size_t size = 0;
  const char* buff = reader(L, data, &size);
  if (buff == nullptr || size == 0) return EOZ;
  avail = size - 1;
  cursor = buff;
  return static_cast<unsigned char>(*cursor++);
}

bool ChunkStream::Read(void* out, size_t count) {
  char* b = static_cast<char*>(out);
  while (count > 0) {
    if (avail == 0) {
      if (Fill() == EOZ) return false;
      avail++;
      cursor--;
    }
    const size_t m = count <= avail ? count : avail;
    for (size_t i = 0; i < m; i++) b[i] = cursor[i];
    cursor += m;
    avail -= m;
    b += m;
    count -= m;
  }
  return true;
}

}  // namespace lua

int lua_load(lua_State* L, lua_Chunkreader reader, void* dt, const char* chunkname) {
  ChunkStream z{L, reader, dt, nullptr, 0};
  LoadArgs args{&z, chunkname ? chunkname : "?"};
  const int status = RunProtected(L, DoLoad, &args, StackOffset(L, L->top), L->error_handler);
  return status;
}
