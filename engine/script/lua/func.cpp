// Prototypes, closures, upvalues and userdata.
#include <cstring>

#include "engine/script/lua/state.h"

namespace lua {

// Zeroing every pointer and count lets FreeFuncProto and the collector's traversal treat the
// prototype as empty until the compiler fills its arrays.
FuncProto* NewFuncProto(lua_State* L) {
  FuncProto* f = static_cast<FuncProto*>(Realloc(L, nullptr, 0, sizeof(FuncProto)));
  LinkObject(L, f, LUA_TPROTO);
  f->constants = nullptr;
  f->code = nullptr;
  f->children = nullptr;
  f->lines = nullptr;
  f->locals = nullptr;
  f->upvalue_names = nullptr;
  f->source = nullptr;
  f->num_constants = f->code_size = f->num_children = f->num_lines = f->num_locals = f->num_upvalue_names = 0;
  f->line_defined = 0;
  f->num_upvalues = f->num_params = f->has_varargs = f->frame_size = 0;
  f->gray_next = nullptr;
  return f;
}

// Each array is freed with its recorded count, so a count must match what was allocated. Strings
// and child prototypes are separate objects, and the sweep reclaims them.
void FreeFuncProto(lua_State* L, FuncProto* f) {
  FreeArray(L, f->constants, f->num_constants);
  FreeArray(L, f->code, f->code_size);
  FreeArray(L, f->children, f->num_children);
  FreeArray(L, f->lines, f->num_lines);
  FreeArray(L, f->locals, f->num_locals);
  FreeArray(L, f->upvalue_names, f->num_upvalue_names);
  Realloc(L, f, sizeof(FuncProto), 0);
}

namespace {

// The struct already holds one upvalue slot, so only n-1 more are added. Both n=0 and n=1 give the
// base size, and n=3 adds two slots.
size_t CClosureSize(int n) { return sizeof(NativeFunction) + sizeof(Slot) * static_cast<size_t>(n > 0 ? n - 1 : 0); }
size_t LClosureSize(int n) { return sizeof(ScriptFunction) + sizeof(Cell*) * static_cast<size_t>(n > 0 ? n - 1 : 0); }

}  // namespace

NativeFunction* NewNativeFunction(lua_State* L, int nelems, Table* env) {
  NativeFunction* c = static_cast<NativeFunction*>(Realloc(L, nullptr, 0, CClosureSize(nelems)));
  LinkObject(L, c, LUA_TFUNCTION);
  c->is_native = 1;
  // FreeFunction recomputes the block size from this field, so it must equal the count used for
  // the allocation.
  c->num_upvalues = static_cast<uint8_t>(nelems);
  c->env = env;
  c->fn = nullptr;
  for (int i = 0; i < nelems; i++) PutNil(&c->upvalues[i]);
  return c;
}

ScriptFunction* NewScriptFunction(lua_State* L, int nelems, Table* env) {
  ScriptFunction* c = static_cast<ScriptFunction*>(Realloc(L, nullptr, 0, LClosureSize(nelems)));
  LinkObject(L, c, LUA_TFUNCTION);
  c->is_native = 0;
  c->num_upvalues = static_cast<uint8_t>(nelems);
  c->env = env;
  c->proto = nullptr;
  // Cells start null; the collector skips null cells until the caller sets them.
  for (int i = 0; i < nelems; i++) c->cells[i] = nullptr;
  return c;
}

void FreeFunction(lua_State* L, FunctionObj* c) {
  if (c->native.is_native) {
    Realloc(L, c, CClosureSize(c->native.num_upvalues), 0);
  } else {
    Realloc(L, c, LClosureSize(c->script.num_upvalues), 0);
  }
}

// A fresh cell is closed: ref points at its own slot, so reads and writes go to closed.
Cell* NewClosedCell(lua_State* L) {
  Cell* cell = static_cast<Cell*>(Realloc(L, nullptr, 0, sizeof(Cell)));
  LinkObject(L, cell, LUA_TUPVAL);
  cell->ref = &cell->closed;
  PutNil(&cell->closed);
  cell->next_open = nullptr;
  return cell;
}

// open_cells is kept in descending order of ref. The walk stops at the first cell below level and
// reuses an exact match, so two closures over one local share one cell. Otherwise the new cell is
// inserted there: with refs 10, 7, 3 and level 5, it lands between 7 and 3.
Cell* FindCell(lua_State* L, Slot* level) {
  Cell** pp = &L->open_cells;
  while (*pp != nullptr && (*pp)->ref >= level) {
    if ((*pp)->ref == level) return *pp;
    pp = &(*pp)->next_open;
  }
  Cell* cell = NewClosedCell(L);
  cell->ref = level;
  cell->next_open = *pp;
  *pp = cell;
  return cell;
}

// The descending order means every cell at or above level sits at the head. Each one copies the
// stack value into closed and repoints ref at it before it is unlinked.
void CloseCells(lua_State* L, Slot* level) {
  while (L->open_cells != nullptr && L->open_cells->ref >= level) {
    Cell* cell = L->open_cells;
    cell->closed = *cell->ref;
    cell->ref = &cell->closed;
    L->open_cells = cell->next_open;
    cell->next_open = nullptr;
  }
}

UserdataObj* NewUserdata(lua_State* L, size_t s) {
  // The check keeps header plus payload below 4294967293 bytes.
  if (s >= 4294967293u - sizeof(UserdataObj)) RaiseError(L, "memory allocation error: block too big");
  UserdataObj* u = static_cast<UserdataObj*>(Realloc(L, nullptr, 0, sizeof(UserdataObj) + s));
  LinkObject(L, u, LUA_TUSERDATA);
  u->boxed = 0;
  u->size = s;
  u->meta = nullptr;
  return u;
}

}  // namespace lua
