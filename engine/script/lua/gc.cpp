// Stop-the-world mark and sweep collector with weak tables and userdata finalizers.
#include <cstdlib>
#include <cstring>

#include "engine/script/lua/state.h"

namespace lua {

// The object goes on the head of all_objects with its mark cleared, so it stays white until the
// next mark phase reaches it.
void LinkObject(lua_State* L, HeapObject* o, uint8_t kind) {
  SharedState* g = L->global;
  o->kind = kind;
  o->mark = 0;
  o->next_obj = g->all_objects;
  g->all_objects = o;
}

// MARK_FIXED keeps a string through every sweep except one with all set.
void FixString(StringObj* sobj) { sobj->mark |= MARK_FIXED; }

// The threshold becomes twice current use: 300 KB in use gives 600 KB.
void SetThreshold(lua_State* L) {
  SharedState* g = L->global;
  g->gc_threshold = 2 * g->bytes_in_use;
}

namespace {

// The gray stack's storage belongs to SharedState and keeps its capacity between collections.
// ngray counts only this collection's pending objects.
struct Marker {
  SharedState* g;
  size_t ngray = 0;

  void Push(HeapObject* o) {
    // Capacity starts at 256 and then doubles. It is allocated through g->alloc rather than
    // Realloc, so it is outside the counted memory.
    if (ngray == g->gray_capacity) {
      const size_t newsize = g->gray_capacity ? g->gray_capacity * 2 : 256;
      void* p = g->alloc(g->alloc_data, g->gray_stack, g->gray_capacity * sizeof(HeapObject*), newsize * sizeof(HeapObject*));
      if (p == nullptr) std::abort();  // no way to finish a collection without its work list
      g->gray_stack = static_cast<HeapObject**>(p);
      g->gray_capacity = newsize;
    }
    g->gray_stack[ngray++] = o;
  }

  // Setting black before pushing means an object is pushed at most once. Strings are not pushed
  // because traversal has nothing to visit in them.
  void MarkObject(HeapObject* o) {
    if (o->mark & MARK_BLACK) return;
    o->mark |= MARK_BLACK;
    if (o->kind == LUA_TSTRING || o->kind == LUA_TWSTRING) return;
    Push(o);
  }
  void MarkValue(const Slot* v) {
    if (IsCollectable(v)) MarkObject(v->as.obj);
  }

  // The __mode string sets bit 1 for 'k' and bit 2 for 'v', so "kv" gives 3. Weak tables are
  // chained through gray_next and cleared after all marking ends.
  void TraverseTable(Table* t) {
    if (t->meta) MarkObject(t->meta);
    bool weakkeys = false, weakvalues = false;
    if (t->meta) {
      const Slot* mode = FindHandler(t->meta, EV_MODE, g->event_names[EV_MODE]);
      if (mode && IsString(mode)) {
        weakkeys = std::strchr(Chars(AsString(mode)), 'k') != nullptr;
        weakvalues = std::strchr(Chars(AsString(mode)), 'v') != nullptr;
      }
    }
    t->weak_mode = static_cast<uint8_t>((weakkeys ? 1 : 0) | (weakvalues ? 2 : 0));
    if (t->weak_mode) {
      t->gray_next = g->weak_tables;
      g->weak_tables = t;
    }
    // The array part holds only values, so weak keys leave it marked.
    if (!weakvalues) {
      for (int i = 0; i < t->array_size; i++) MarkValue(&t->array_part[i]);
    }
    MarkDeadKeys(t);
    if (t->hash_part == nullptr) return;
    for (int i = 0, n = 1 << t->log2_hash_size; i < n; i++) {
      HashEntry* entry = &t->hash_part[i];
      if (IsNil(&entry->value)) continue;
      // Strings are marked even in weak positions, so they never count as dead when weak entries
      // are cleared.
      if (!weakkeys || IsString(&entry->key) || IsWString(&entry->key)) MarkValue(&entry->key);
      if (!weakvalues || IsString(&entry->value) || IsWString(&entry->value)) MarkValue(&entry->value);
    }
  }

  // Only source, constants, nested prototypes and name strings are marked; code and line arrays
  // hold no references.
  void TraverseProto(FuncProto* f) {
    if (f->source) MarkObject(f->source);
    for (int i = 0; i < f->num_constants; i++) MarkValue(&f->constants[i]);
    for (int i = 0; i < f->num_children; i++) {
      if (f->children[i]) MarkObject(f->children[i]);
    }
    for (int i = 0; i < f->num_upvalue_names; i++) {
      if (f->upvalue_names[i]) MarkObject(f->upvalue_names[i]);
    }
    for (int i = 0; i < f->num_locals; i++) {
      if (f->locals[i].name) MarkObject(f->locals[i].name);
    }
  }

  void TraverseClosure(FunctionObj* fobj) {
    if (fobj->native.env) MarkObject(fobj->native.env);
    if (fobj->native.is_native) {
      for (int i = 0; i < fobj->native.num_upvalues; i++) MarkValue(&fobj->native.upvalues[i]);
    } else {
      if (fobj->script.proto) MarkObject(fobj->script.proto);
      for (int i = 0; i < fobj->script.num_upvalues; i++) {
        if (fobj->script.cells[i]) MarkObject(fobj->script.cells[i]);
      }
    }
  }

  void TraverseThread(lua_State* th) {
    MarkValue(&th->globals);
    // Script frames keep the top at their limit while they run, so everything above the top
    // is dead: clear it, so that the stack never refers to a collected object.
    for (Slot* o = th->stack; o < th->top; o++) MarkValue(o);
    for (Slot* o = th->top; o < th->stack + th->stack_size; o++) PutNil(o);
    // Open cells are marked so that captured locals of this thread stay reachable.
    for (Cell* cell = th->open_cells; cell != nullptr; cell = cell->next_open) MarkObject(cell);
  }

  // Pending objects are popped LIFO until none remain, including any pushed during traversal.
  void Propagate() {
    while (ngray > 0) {
      HeapObject* o = g->gray_stack[--ngray];
      switch (o->kind) {
        case LUA_TTABLE: TraverseTable(static_cast<Table*>(o)); break;
        case LUA_TFUNCTION: TraverseClosure(reinterpret_cast<FunctionObj*>(o)); break;
        case LUA_TUSERDATA: {
          UserdataObj* u = static_cast<UserdataObj*>(o);
          if (u->meta) MarkObject(u->meta);
          break;
        }
        case LUA_TTHREAD: TraverseThread(static_cast<lua_State*>(o)); break;
        case LUA_TPROTO: TraverseProto(static_cast<FuncProto*>(o)); break;
        // ref reaches the stack slot while the cell is open and its own closed slot after closing.
        case LUA_TUPVAL: MarkValue(static_cast<Cell*>(o)->ref); break;
        default: break;
      }
    }
  }
};

// A value counts as dead when it is collectable, is not a string and was left unmarked.
bool IsCleared(const Slot* v) {
  if (!IsCollectable(v) || IsString(v) || IsWString(v)) return false;
  return !(v->as.obj->mark & MARK_BLACK);
}

void ClearWeakTables(SharedState* g) {
  if (g->weak_tables != nullptr) g->table_stores++;  // entries may go
  for (Table* t = g->weak_tables; t != nullptr; t = static_cast<Table*>(t->gray_next)) {
    for (int i = 0; i < t->array_size; i++) {
      if (IsCleared(&t->array_part[i])) PutNil(&t->array_part[i]);
    }
    if (t->hash_part == nullptr) continue;
    for (int i = 0, n = 1 << t->log2_hash_size; i < n; i++) {
      HashEntry* entry = &t->hash_part[i];
      if (IsNil(&entry->value)) continue;
      // The entry goes when either side is dead, whichever side is weak. Only the value is set to
      // nil.
      if (IsCleared(&entry->key) || IsCleared(&entry->value)) PutNil(&entry->value);
    }
    MarkDeadKeys(t);
  }
  // The list is rebuilt by the next mark phase.
  g->weak_tables = nullptr;
}

void FreeObject(lua_State* L, HeapObject* o) {
  switch (o->kind) {
    case LUA_TTABLE: FreeTable(L, static_cast<Table*>(o)); break;
    case LUA_TFUNCTION: FreeFunction(L, reinterpret_cast<FunctionObj*>(o)); break;
    case LUA_TUSERDATA: Realloc(L, o, sizeof(UserdataObj) + static_cast<UserdataObj*>(o)->size, 0); break;
    case LUA_TTHREAD: FreeThread(L, static_cast<lua_State*>(o)); break;
    case LUA_TPROTO: FreeFuncProto(L, static_cast<FuncProto*>(o)); break;
    case LUA_TUPVAL: Realloc(L, o, sizeof(Cell), 0); break;
    // Any kind not listed above is freed as a string, sized by StringSize.
    default: Realloc(L, o, StringSize(static_cast<StringObj*>(o)), 0); break;
  }
}

// With all false, black or fixed objects survive and lose black for the next cycle. With all true,
// everything is freed. The pointer-to-link walk unlinks in place.
void SweepList(lua_State* L, HeapObject** p, bool all) {
  while (*p != nullptr) {
    HeapObject* o = *p;
    if ((o->mark & (MARK_BLACK | MARK_FIXED)) && !all) {
      o->mark &= static_cast<uint8_t>(~MARK_BLACK);
      p = &o->next_obj;
    } else {
      *p = o->next_obj;
      FreeObject(L, o);
    }
  }
}

void SweepStrings(lua_State* L, bool all) {
  SharedState* g = L->global;
  for (int i = 0; i < g->strings.size; i++) {
    HeapObject** p = &g->strings.buckets[i];
    while (*p != nullptr) {
      HeapObject* o = *p;
      if ((o->mark & (MARK_BLACK | MARK_FIXED)) && !all) {
        o->mark &= static_cast<uint8_t>(~MARK_BLACK);
        p = &o->next_obj;
      } else {
        *p = o->next_obj;
        // count falls per freed string, and the shrink test in Collect reads it.
        g->strings.count--;
        FreeObject(L, o);
      }
    }
  }
}

// Unmarked userdata with a __gc metamethod are kept for one more cycle and queued for their
// finalizer; the queue is allocated outside the counted memory. Returns the number queued.
int SeparateUdata(lua_State* L, Marker& m, UserdataObj*** queue) {
  SharedState* g = L->global;
  int n = 0;
  // The first pass counts candidates so the queue can be allocated at exactly n. The second pass
  // repeats the same tests to fill it.
  for (int pass = 0; pass < 2; pass++) {
    int k = 0;
    for (HeapObject* o = g->all_objects; o != nullptr; o = o->next_obj) {
      if (o->kind != LUA_TUSERDATA || (o->mark & (MARK_BLACK | MARK_FINALIZED))) continue;
      UserdataObj* u = static_cast<UserdataObj*>(o);
      if (CachedHandler(L, u->meta, EV_GC) == nullptr) continue;
      if (pass == 1) (*queue)[k] = u;
      k++;
    }
    n = k;
    if (pass == 0) {
      if (n == 0) return 0;
      *queue = static_cast<UserdataObj**>(g->alloc(g->alloc_data, nullptr, 0, sizeof(UserdataObj*) * static_cast<size_t>(n)));
      if (*queue == nullptr) return 0;  // finalizers wait for a later cycle
    }
  }
  // Finalized marks each object so its __gc is queued once. Marking them black makes them, and
  // after the next Propagate everything they reach, survive this sweep.
  for (int i = 0; i < n; i++) {
    (*queue)[i]->mark |= MARK_FINALIZED;
    m.MarkObject((*queue)[i]);
  }
  return n;
}

void CallGCTM(lua_State* L, UserdataObj* u) {
  const Slot* tm = CachedHandler(L, u->meta, EV_GC);
  if (tm == nullptr) return;
  Slot* oldtop = L->top;
  // Raising top to the frame limit keeps the pushed handler and argument above a running frame's
  // registers.
  if (L->top < L->frame->limit) L->top = L->frame->limit;
  EnsureStack(L, 2);
  L->top[0] = *tm;
  PutUserdata(L->top + 1, u);
  L->top += 2;
  const ptrdiff_t top = StackOffset(L, oldtop);
  RunProtected(L, [](lua_State* L1, void*) { Call(L1, L1->top - 2, 0); }, nullptr, StackOffset(L, L->top - 2), 0);
  // top is restored through an offset, which stays valid if the stack moves.
  L->top = StackAt(L, top);
}

}  // namespace

// Roots are marked and propagated, then finalizable userdata are separated and propagated again
// before weak tables are cleared, so entries reaching them stay. The hold is released only after
// sweeping and before finalizers run script code.
void Collect(lua_State* L) {
  SharedState* g = L->global;
  g->gc_hold++;
  Marker m{g};
  g->weak_tables = nullptr;
  // The main thread is not on the swept list, so its mark from the last cycle is still set.
  g->main_thread->mark &= static_cast<uint8_t>(~MARK_BLACK);
  m.MarkObject(g->main_thread);
  m.MarkValue(&g->registry);
  m.MarkValue(&g->main_thread->globals);
  for (int i = 1; i < kNumTypeMetatables; i++) {
    if (g->type_metatables[i]) m.MarkObject(g->type_metatables[i]);
  }
  m.MarkObject(L);
  m.Propagate();
  UserdataObj** fin = nullptr;
  const int nf = SeparateUdata(L, m, &fin);
  m.Propagate();
  ClearWeakTables(g);
  SweepList(L, &g->all_objects, false);
  SweepStrings(L, false);
  // The intern table halves when under a quarter full and above 64 buckets: 256 buckets holding 50
  // strings become 128.
  if (g->strings.count < static_cast<uint32_t>(g->strings.size / 4) && g->strings.size > 64) {
    ResizeInternTable(L, g->strings.size / 2);
  }
  SetThreshold(L);
  g->gc_hold--;
  for (int i = 0; i < nf; i++) CallGCTM(L, fin[i]);
  // The queue is freed with the same size it was allocated with.
  if (fin) g->alloc(g->alloc_data, fin, sizeof(UserdataObj*) * static_cast<size_t>(nf), 0);
}

// Every userdata not yet finalized is visited, reachable or not. The flag is set before the call,
// so a finalizer never runs twice; CallGCTM returns early without a __gc handler.
void RunAllFinalizers(lua_State* L) {
  SharedState* g = L->global;
  for (HeapObject* o = g->all_objects; o != nullptr; o = o->next_obj) {
    if (o->kind == LUA_TUSERDATA && !(o->mark & MARK_FINALIZED)) {
      o->mark |= MARK_FINALIZED;
      CallGCTM(L, static_cast<UserdataObj*>(o));
    }
  }
}

void FreeAllObjects(lua_State* L) {
  SharedState* g = L->global;
  // Passing all as true frees fixed strings as well.
  SweepList(L, &g->all_objects, true);
  SweepStrings(L, true);
}

}  // namespace lua
