// Opening and closing states, threads, and the growth of stacks and call-record arrays.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/script/lua/state.h"

namespace {

// A zero new size frees the block and returns null. Any other size goes to realloc, which also
// makes the first block when ptr is null. The old size is not used.
void* DefaultAlloc(void*, void* ptr, size_t, size_t nsize) {
  if (nsize == 0) {
    std::free(ptr);
    return nullptr;
  }
  return std::realloc(ptr, nsize);
}

// lua_open copies these into the shared state, so a later lua_setallocf affects only states opened
// after it.
lua_Alloc g_alloc = DefaultAlloc;
void* g_allocud = nullptr;

// The order must match MetaEvent, since OpenParts interns these strings into event_names by index.
const char* const kEventNames[lua::EV_COUNT] = {"__index", "__newindex", "__gc", "__mode", "__eq",
                                            "__add", "__sub", "__mul", "__div", "__pow",
                                            "__unm", "__lt", "__le", "__concat", "__call"};

// Everything of a thread but its stack and records.
void PresetThread(lua_State* L, lua::SharedState* g) {
  L->global = g;
  L->top = L->base = nullptr;
  L->frame = L->frames_end = L->frames = nullptr;
  // With these null, CloseState skips freeing the stack and records when opening failed before
  // StackInit.
  L->stack = L->stack_limit = nullptr;
  L->stack_size = 0;
  L->num_frames = 0;
  L->native_depth = 0;
  L->unyieldable = 0;
  L->protect_depth = 0;
  L->open_cells = nullptr;
  lua::PutNil(&L->globals);
  L->error_handler = 0;
  L->resume_frame = -1;
  L->resume_func = 0;
  L->hook = nullptr;
  L->hook_mask = 0;
  L->hook_count = 0;
  L->gray_next = nullptr;
}

void StackInit(lua_State* L1, lua_State* L) {
  // Memory comes through L, the allocating thread. The extra kStackSlack slots lie past
  // stack_limit.
  L1->stack = lua::AllocArray<lua::Slot>(L, (lua::kInitialStack + lua::kStackSlack));
  L1->stack_size = (lua::kInitialStack + lua::kStackSlack);
  for (int i = 0; i < L1->stack_size; i++) lua::PutNil(&L1->stack[i]);
  L1->top = L1->stack;
  L1->stack_limit = L1->stack + (L1->stack_size - lua::kStackSlack) - 1;
  L1->frames = lua::AllocArray<lua::Frame>(L, lua::kInitialFrames);
  L1->num_frames = lua::kInitialFrames;
  L1->frame = L1->frames;
  L1->frame->flags = lua::kFrameNative;
  // The base record gets a nil callee slot below its base, laid out like a native call.
  lua::PutNil(L1->top++);  // the base record's function slot
  L1->base = L1->frame->base = L1->top;
  L1->frame->callee = L1->top - 1;
  L1->frame->limit = L1->top + LUA_MINSTACK;
  L1->frame->pc = nullptr;
  L1->frame->want = 0;
  // NextFrame compares against this one-past-the-end pointer to decide when GrowFrames must run.
  L1->frames_end = L1->frames + L1->num_frames;
}

}  // namespace

namespace lua {

void GrowStack(lua_State* L, int n) {
  // A request that fits the current size doubles it, for example 45 → 90. A larger one adds n plus
  // slack, for example 45 with n=100 → 150.
  int newsize = (n <= L->stack_size) ? 2 * L->stack_size : L->stack_size + n + kStackSlack;
  Slot* oldstack = L->stack;
  int size = L->stack_size;
  ResizeArray(L, L->stack, size, newsize);
  for (int i = L->stack_size; i < newsize; i++) PutNil(&L->stack[i]);
  L->stack_size = newsize;
  L->stack_limit = L->stack + (newsize - kStackSlack) - 1;
  // Move every pointer into the old stack.
  const ptrdiff_t delta = L->stack - oldstack;
  L->top += delta;
  for (Cell* cell = L->open_cells; cell != nullptr; cell = cell->next_open) cell->ref += delta;
  for (Frame* fr = L->frames; fr <= L->frame; fr++) {
    fr->limit += delta;
    fr->base += delta;
    fr->callee += delta;
  }
  L->base = L->frame->base;
}

Frame* GrowFrames(lua_State* L) {
  // Past the limit a few records remain for handling the overflow error; running out of those
  // is an error in error handling.
  if (L->num_frames > kMaxFrames) Throw(L, LUA_ERRERR);
  // The frame is kept as an index, because the record array may move.
  const ptrdiff_t cur = L->frame - L->frames;
  // Below the limit the array doubles, capped at kMaxFrames. At the limit it grows by 200 spare
  // records and then raises "stack overflow", so a handler has records to run in. The spares are
  // given back later by ShrinkFrames.
  const int newsize = (L->num_frames >= kMaxFrames) ? kMaxFrames + 200 : std::min(2 * L->num_frames, kMaxFrames);
  int size = L->num_frames;
  ResizeArray(L, L->frames, size, newsize);
  L->num_frames = newsize;
  L->frame = L->frames + cur;
  L->frames_end = L->frames + L->num_frames;
  if (newsize > kMaxFrames) RaiseError(L, "stack overflow");
  return L->frame + 1;
}

void ShrinkFrames(lua_State* L) {
  // Shrinks only when the current record and the next one both fit in kMaxFrames records.
  if (L->num_frames > kMaxFrames && L->frame - L->frames < kMaxFrames - 1) {
    const ptrdiff_t cur = L->frame - L->frames;
    int size = L->num_frames;
    ResizeArray(L, L->frames, size, kMaxFrames);
    L->num_frames = kMaxFrames;
    L->frame = L->frames + cur;
    L->frames_end = L->frames + L->num_frames;
  }
}

lua_State* NewThread(lua_State* L) {
  lua_State* L1 = static_cast<lua_State*>(Realloc(L, nullptr, 0, sizeof(lua_State)));
  new (L1) lua_State();
  // The thread is linked into the collector's list before its stack exists. Its stack and records
  // are allocated through L, and it shares L's globals.
  LinkObject(L, L1, LUA_TTHREAD);
  PresetThread(L1, L->global);
  StackInit(L1, L);
  L1->globals = L->globals;
  return L1;
}

void FreeThread(lua_State* L, lua_State* L1) {
  // Open cells point into L1's stack, so they are closed before the stack is freed.
  CloseCells(L1, L1->stack);
  FreeArray(L, L1->frames, L1->num_frames);
  FreeArray(L, L1->stack, L1->stack_size);
  Realloc(L, L1, sizeof(lua_State), 0);
}

}  // namespace lua

using namespace lua;

void lua_setallocf(lua_Alloc f, void* ud) {
  // A null function restores the default and drops the user data.
  g_alloc = f ? f : DefaultAlloc;
  g_allocud = f ? ud : nullptr;
}

lua_Alloc lua_getallocf(void** ud) {
  if (ud) *ud = g_allocud;
  return g_alloc;
}

namespace {

// Builds the parts of a new state that can fail, in protected mode.
void OpenParts(lua_State* L, void*) {
  SharedState* g = L->global;
  StackInit(L, L);
  // gc_threshold is still at its maximum here, so no collection starts while these parts are
  // built. SetThreshold comes last.
  InitInternTable(L);
  g->oom_message = NewString(L, "not enough memory");
  FixString(g->oom_message);
  PutTable(&L->globals, NewTable(L, 0, 4));
  PutTable(&g->registry, NewTable(L, 0, 4));
  for (int i = 0; i < EV_COUNT; i++) {
    g->event_names[i] = NewString(L, kEventNames[i]);
    FixString(g->event_names[i]);
  }
  // Slot 0 stays null; only slots 1 to 10 get tables.
  for (int i = 1; i < kNumTypeMetatables; i++) g->type_metatables[i] = NewTable(L, 0, 0);
  SetThreshold(L);
}

bool OpenProtected(lua_State* L) {
  // Raising protect_depth makes errors in OpenParts throw LuaError to this handler instead of
  // being fatal.
  L->protect_depth++;
  try {
    OpenParts(L, nullptr);
  } catch (const LuaError&) {
    L->protect_depth--;
    return false;
  }
  L->protect_depth--;
  return true;
}

void CloseState(lua_State* L) {
  SharedState* g = L->global;
  FreeAllObjects(L);
  if (g->strings.buckets) FreeArray(L, g->strings.buckets, g->strings.size);
  if (g->scratch) Realloc(L, g->scratch, g->scratch_size, 0);
  if (L->frames) FreeArray(L, L->frames, L->num_frames);
  if (L->stack) FreeArray(L, L->stack, L->stack_size);
  // The gray stack lies outside the counted memory, so it is freed through the allocator directly
  // instead of Realloc.
  if (g->gray_stack) g->alloc(g->alloc_data, g->gray_stack, g->gray_capacity * sizeof(HeapObject*), 0);
  // The allocator is read first, because g lives inside the block that the final call frees.
  lua_Alloc f = g->alloc;
  void* ud = g->alloc_data;
  f(ud, L, sizeof(lua_State) + sizeof(SharedState), 0);
}

}  // namespace

lua_State* lua_open(void) {
  const size_t size = sizeof(lua_State) + sizeof(SharedState);
  // One block holds the main thread followed by its shared state. The thread is fixed and is not
  // linked into all_objects.
  void* block = g_alloc(g_allocud, nullptr, 0, size);
  if (block == nullptr) return nullptr;
  lua_State* L = new (block) lua_State();
  SharedState* g = new (static_cast<char*>(block) + sizeof(lua_State)) SharedState();
  L->kind = LUA_TTHREAD;
  L->mark = MARK_FIXED;
  L->next_obj = nullptr;
  PresetThread(L, g);
  g->alloc = g_alloc;
  g->alloc_data = g_allocud;
  g->bytes_in_use = size;
  g->gc_threshold = static_cast<size_t>(-1);
  g->main_thread = L;
  g->all_objects = nullptr;
  g->pending_finalizers = nullptr;
  g->gc_hold = 0;
  g->table_stores = 0;
  g->native_calls = 0;
  PutNil(&g->registry);
  for (int i = 0; i < kNumTypeMetatables; i++) g->type_metatables[i] = nullptr;
  g->panic = nullptr;
  PutNil(&g->empty_entry.key);
  PutNil(&g->empty_entry.value);
  if (!OpenProtected(L)) {
    // CloseState copes with a partial opening, since each free is guarded by a null or size check.
    CloseState(L);
    return nullptr;
  }
  return L;
}

void lua_close(lua_State* L) {
  // Any thread may be passed; closing always works on the main thread.
  L = L->global->main_thread;
  CloseCells(L, L->stack);
  // Run every finalizer, as a collection of everything would.
  L->frame = L->frames;
  // Finalizers run from the base record on an emptied stack, with the native depth reset.
  L->base = L->top = L->frame->base;
  L->native_depth = 0;
  RunAllFinalizers(L);
  CloseState(L);
}
