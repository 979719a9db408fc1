// Calls, errors, protected calls, coroutines and chunk loading.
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

// The error value left by a failed protected call: the message, or a fixed text for the
// errors that cannot build one.
void SetErrorObj(lua_State* L, int status, Slot* oldtop) {
  switch (status) {
    case LUA_ERRMEM: PutString(oldtop, L->global->oom_message); break;
    case LUA_ERRERR: PutString(oldtop, NewString(L, "error in error handling")); break;
    default: *oldtop = *(L->top - 1); break;
  }
  L->top = oldtop + 1;
}

// A called value that is not a function goes through its __call metamethod, which receives the
// value as its first argument.
Slot* TryFuncTM(lua_State* L, Slot* func) {
  const Slot* tm = HandlerOf(L, func, EV_CALL);
  if (tm == nullptr || !IsFunction(tm)) TypeError(L, func, "call");
  const ptrdiff_t funcr = StackOffset(L, func);
  const Slot tmv = *tm;
  EnsureStack(L, 1);
  func = StackAt(L, funcr);
  for (Slot* p = L->top; p > func; p--) *p = *(p - 1);
  L->top++;
  *func = tmv;
  return func;
}

// Collects the arguments past the fixed parameters into the table `arg` (with its field n).
void AdjustVarargs(lua_State* L, FuncProto* p, Slot* base, int nargs) {
  int nextra = nargs - p->num_params;
  if (nextra < 0) nextra = 0;
  Table* htab = NewTable(L, nextra, 1);
  for (int i = 0; i < nextra; i++) *TableSetNum(L, htab, i + 1) = base[p->num_params + i];
  Slot key;
  PutString(&key, NewString(L, "n", 1));
  PutNumber(TableSet(L, htab, &key), nextra);
  PutTable(base + p->num_params, htab);
}

}  // namespace

[[noreturn]] void Throw(lua_State* L, int status) {
  if (L->protect_depth > 0) throw LuaError{status};
  SharedState* g = L->global;
  if (g->panic) {
    g->panic(L);
  }
  std::exit(EXIT_FAILURE);
}

[[noreturn]] void RaiseMessage(lua_State* L) {
  if (L->error_handler == -1) Throw(L, LUA_ERRERR);  // an error inside the error handler
  if (L->error_handler != 0) {
    Slot* errfunc = StackAt(L, L->error_handler);
    if (!IsFunction(errfunc)) Throw(L, LUA_ERRERR);
    const ptrdiff_t saved = L->error_handler;
    L->top[0] = L->top[-1];
    L->top[-1] = *errfunc;
    L->top++;
    L->error_handler = -1;
    Call(L, L->top - 2, 1);
    L->error_handler = saved;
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
  if (!IsFunction(func)) func = TryFuncTM(L, func);
  FunctionObj* fobj = AsFunction(func);
  if (!fobj->native.is_native) {
    FuncProto* p = fobj->script.proto;
    if (L->stack_limit - func <= p->frame_size + 1) {
      const ptrdiff_t funcr = StackOffset(L, func);
      GrowStack(L, p->frame_size + 1);
      func = StackAt(L, funcr);
    }
    Slot* base = func + 1;
    const int nargs = static_cast<int>(L->top - base);
    Frame* fr = NextFrame(L);
    L->frame = fr;
    fr->callee = func;
    fr->base = base;
    fr->limit = base + p->frame_size;
    fr->pc = p->code;
    fr->want = nresults;
    fr->flags = kFrameScript;
    L->base = base;
    Slot* firstfree = base + (nargs < p->num_params ? nargs : p->num_params);
    for (Slot* s = firstfree; s < base + p->num_params; s++) PutNil(s);
    if (p->has_varargs) {
      AdjustVarargs(L, p, base, nargs);
      firstfree = base + p->num_params + 1;
    } else {
      firstfree = base + p->num_params;
    }
    // The code relies on every register past the parameters starting as nil.
    for (Slot* s = firstfree; s < fr->limit; s++) PutNil(s);
    L->top = fr->limit;
    return true;
  }
  if (L->stack_limit - L->top <= LUA_MINSTACK) {
    const ptrdiff_t funcr = StackOffset(L, func);
    GrowStack(L, LUA_MINSTACK);
    func = StackAt(L, funcr);
  }
  Frame* fr = NextFrame(L);
  L->frame = fr;
  fr->callee = func;
  fr->base = func + 1;
  fr->limit = L->top + LUA_MINSTACK;
  fr->pc = nullptr;
  fr->want = nresults;
  fr->flags = kFrameNative;
  L->base = fr->base;
  const int n = AsFunction(func)->native.fn(L);
  if (n < 0) return false;  // suspended in a yield: the record stays
  FinishCall(L, L->top - n);
  return false;
}

void FinishCall(lua_State* L, Slot* firstResult) {
  Frame* fr = L->frame;
  Slot* res = fr->callee;
  const int wanted = fr->want;
  L->frame = fr - 1;
  L->base = L->frame->base;
  if (wanted == LUA_MULTRET) {
    while (firstResult < L->top) *res++ = *firstResult++;
  } else {
    int i = wanted;
    for (; i > 0 && firstResult < L->top; i--) *res++ = *firstResult++;
    for (; i > 0; i--) PutNil(res++);
  }
  L->top = res;
}

void Call(lua_State* L, Slot* func, int nresults) {
  if (++L->native_depth >= kMaxNativeDepth) {
    if (L->native_depth == kMaxNativeDepth) {
      RaiseError(L, "C stack overflow");
    } else if (L->native_depth >= kMaxNativeDepth + (kMaxNativeDepth >> 3)) {
      Throw(L, LUA_ERRERR);
    }
  }
  if (nresults > 0 && L->stack_limit - func <= nresults) {
    const ptrdiff_t funcr = StackOffset(L, func);
    GrowStack(L, nresults);
    func = StackAt(L, funcr);
  }
  L->unyieldable++;
  if (BeginCall(L, func, nresults)) {
    L->frame->flags |= kFrameEntry;
    RunScript(L);
  }
  L->unyieldable--;
  L->native_depth--;
}

int RunProtected(lua_State* L, void (*f)(lua_State*, void*), void* ud, ptrdiff_t oldtop, ptrdiff_t ef) {
  const ptrdiff_t oldci = L->frame - L->frames;
  const int oldnCcalls = L->native_depth;
  const int oldnny = L->unyieldable;
  const ptrdiff_t olderrfunc = L->error_handler;
  L->error_handler = ef;
  L->protect_depth++;
  int status = 0;
  try {
    f(L, ud);
  } catch (const LuaError& e) {
    status = e.status;
  }
  L->protect_depth--;
  if (status != 0) {
    Slot* top = StackAt(L, oldtop);
    CloseCells(L, top);
    L->native_depth = oldnCcalls;
    L->unyieldable = oldnny;
    L->frame = L->frames + oldci;
    L->base = L->frame->base;
    L->error_handler = olderrfunc;
    SetErrorObj(L, status, top);
    ShrinkFrames(L);
  }
  L->error_handler = olderrfunc;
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

void StartOrContinue(lua_State* L, int nargs, bool start) {
  if (start) {
    if (BeginCall(L, L->top - (nargs + 1), LUA_MULTRET)) {
      L->frame->flags |= kFrameEntry;
      RunScript(L);
    }
    return;
  }
  // The yielded C function returns the values handed to this resume.
  Frame* fr = L->frame;
  fr->flags &= static_cast<uint8_t>(~kFrameYielded);
  const int wanted = fr->want;
  FinishCall(L, L->top - nargs);
  if (L->frame - L->frames > L->resume_frame && (L->frame->flags & kFrameScript)) {
    if (wanted >= 0) L->top = L->frame->limit;
    RunScript(L);
  }
}

thread_local int t_resumeDepth = 0;

}  // namespace

int lua_resume(lua_State* L, int nargs) {
  Frame* fr = L->frame;
  bool start;
  if (fr == L->frames) {
    if (nargs >= L->top - L->base) return ResumeError(L, "cannot resume dead coroutine");
    start = true;
  } else if (fr->flags & kFrameYielded) {
    start = false;
  } else {
    return ResumeError(L, "cannot resume non-suspended coroutine");
  }
  if (t_resumeDepth >= kMaxNativeDepth) return ResumeError(L, "C stack overflow");
  if (start) {
    L->resume_frame = static_cast<int>(fr - L->frames);
    L->resume_func = StackOffset(L, L->top - (nargs + 1));
  }
  const int oldnny = L->unyieldable;
  const int oldnCcalls = L->native_depth;
  const ptrdiff_t olderrfunc = L->error_handler;
  L->unyieldable = 0;
  L->error_handler = 0;
  L->protect_depth++;
  t_resumeDepth++;
  int status = 0;
  try {
    StartOrContinue(L, nargs, start);
  } catch (const LuaError& e) {
    status = e.status;
  }
  t_resumeDepth--;
  L->protect_depth--;
  L->unyieldable = oldnny;
  L->native_depth = oldnCcalls;
  L->error_handler = olderrfunc;
  if (status != 0) {
    // The coroutine is dead: back to the record it started from, with the message where its
    // function was.
    Slot* func = StackAt(L, L->resume_func);
    CloseCells(L, func);
    L->frame = L->frames + L->resume_frame;
    L->base = L->frame->base;
    SetErrorObj(L, status, func);
    ShrinkFrames(L);
    L->resume_frame = -1;
  } else if (!Yielded(L)) {
    L->resume_frame = -1;
  }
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
    ScriptFunction* fobj = NewScriptFunction(L, 0, AsTable(&L->globals));
    fobj->proto = p;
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
