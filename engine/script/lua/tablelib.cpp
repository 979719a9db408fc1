// The table library: array helpers built on the table size kept by luaL_getn / luaL_setn.
#include "engine/script/lua/arguments.h"
#include "engine/script/lua/lauxlib.h"
#include "engine/script/lua/lualib.h"

namespace lualib {
namespace {

// Argument 1 must be a table; its size.
int ArraySize(lua_State* L) {
  Arguments(L).Expect(1, LUA_TTABLE);
  return luaL_getn(L, 1);
}

// Calls the function at argument 2 with the two values on top of the stack; true (with the
// result left on the stack) when it returned something other than nil.
bool CallStopsLoop(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_insert(L, -3);
  lua_call(L, 2, 1);
  if (!lua_isnil(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

int TableForeachi(lua_State* L) {
  const int n = ArraySize(L);
  Arguments(L).Expect(2, LUA_TFUNCTION);
  for (int i = 1; i <= n; i++) {
    lua_pushnumber(L, i);
    lua_rawgeti(L, 1, i);
    if (CallStopsLoop(L)) return 1;
  }
  return 0;
}

int TableForeach(lua_State* L) {
  const Arguments args(L);
  args.Expect(1, LUA_TTABLE);
  args.Expect(2, LUA_TFUNCTION);
  lua_settop(L, 2);
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    lua_pushvalue(L, -2);  // the key again: the copy below stays for lua_next
    lua_insert(L, -2);
    if (CallStopsLoop(L)) return 1;
  }
  return 0;
}

int TableGetn(lua_State* L) {
  lua_pushnumber(L, ArraySize(L));
  return 1;
}

int TableSetn(lua_State* L) {
  const Arguments args(L);
  args.Expect(1, LUA_TTABLE);
  luaL_setn(L, 1, args.Int(2));
  return 0;
}

// Moves the elements from..to (inclusive) of the table at index 1 by one place: up when up,
// else down. The order of moves never overwrites an element before it is moved.
void ShiftElements(lua_State* L, int from, int to, bool up) {
  if (up) {
    for (int i = to; i >= from; i--) {
      lua_rawgeti(L, 1, i);
      lua_rawseti(L, 1, i + 1);
    }
  } else {
    for (int i = from; i <= to; i++) {
      lua_rawgeti(L, 1, i);
      lua_rawseti(L, 1, i - 1);
    }
  }
}

int TableInsert(lua_State* L) {
  const int end = ArraySize(L) + 1;
  const bool atEnd = lua_gettop(L) == 2;
  const int pos = atEnd ? end : Arguments(L).Int(2);
  if (!atEnd) lua_settop(L, 3);  // the value is the last argument
  // A position past the end grows the size up to it.
  luaL_setn(L, 1, pos > end ? pos : end);
  if (pos < end) ShiftElements(L, pos, end - 1, true);
  lua_rawseti(L, 1, pos);
  return 0;
}

int TableRemove(lua_State* L) {
  const int n = ArraySize(L);
  const int pos = Arguments(L).Int(2, n);
  if (n <= 0) return 0;
  // A position outside the array removes nothing and gives nil: shrinking the array for it
  // would silently drop the last element.
  if (pos < 1 || pos > n) {
    lua_pushnil(L);
    return 1;
  }
  luaL_setn(L, 1, n - 1);
  lua_rawgeti(L, 1, pos);
  ShiftElements(L, pos + 1, n, false);
  lua_pushnil(L);
  lua_rawseti(L, 1, n);
  return 1;
}

int TableConcat(lua_State* L) {
  const Arguments args(L);
  // The table is checked after the other arguments, so a bad one among them is named first.
  const std::string_view sep = args.String(2, "");
  const int first = args.Int(3, 1);
  int last = args.Int(4, 0);
  args.Expect(1, LUA_TTABLE);
  if (last == 0) last = luaL_getn(L, 1);  // an end of 0 stands for the size, as when absent
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = first; i <= last; i++) {
    lua_rawgeti(L, 1, i);
    const int t = lua_type(L, -1);
    args.Require(t == LUA_TSTRING || t == LUA_TNUMBER, 1, "table contains non-strings");
    luaL_addvalue(&b);
    if (i == last) break;  // i + 1 would overflow at the top of the int range
    luaL_addlstring(&b, sep.data(), sep.size());
  }
  luaL_pushresult(&b);
  return 1;
}

// Sorts elements 1..n of the table at stack index 1 in place, ordered by the function at index
// 2 or by the "<" operator. Quicksort with a median-of-three pivot, in the order of comparisons
// and swaps scripts have always seen: elements that compare equal, and order functions that are
// not a strict order, end where they always did. A partition scan may look one element past the
// end of its range; an order function that leads it further, or that keeps the sort from ending,
// is reported instead of being followed.
class Sorter {
public:
  explicit Sorter(lua_State* L) : mL(L), mByFunction(!lua_isnoneornil(L, 2)) {}

  void Sort(int lo, int hi) {
    int stalled = 0;
    // Recursing into the smaller part and looping on the larger keeps the native stack shallow.
    while (lo < hi) {
      const int p = Partition(lo, hi);
      // A pivot placed past the range leaves the whole range to sort again. An order function
      // that does not settle can make that happen for ever; more times in a row than the range
      // has elements is taken for that.
      stalled = p > hi ? stalled + 1 : 0;
      if (stalled > hi - lo + 1) luaL_error(mL, "invalid order function for sorting");
      if (p - lo < hi - p) {
        Sort(lo, p - 1);
        lo = p + 1;
      } else {
        Sort(p + 1, hi);
        hi = p - 1;
      }
    }
  }

private:
  // Does element i come before element j? Neither stays on the stack.
  bool Before(int i, int j) {
    lua_rawgeti(mL, 1, i);
    lua_rawgeti(mL, 1, j);
    const bool res = LessOnStack();
    lua_pop(mL, 2);
    return res;
  }

  // Compares the two values on top of the stack (the lower one first) and leaves them there.
  bool LessOnStack() {
    if (!mByFunction) return lua_lessthan(mL, -2, -1);
    lua_pushvalue(mL, 2);
    lua_pushvalue(mL, -3);
    lua_pushvalue(mL, -3);
    lua_call(mL, 2, 1);
    const bool res = lua_toboolean(mL, -1);
    lua_pop(mL, 1);
    return res;
  }

  void Swap(int i, int j) {
    lua_rawgeti(mL, 1, i);
    lua_rawgeti(mL, 1, j);
    lua_rawseti(mL, 1, i);
    lua_rawseti(mL, 1, j);
  }

  // With the pivot on top of the stack: is element i before the pivot (elementFirst) or the
  // pivot before element i? The pivot stays on top.
  bool ComparedToPivot(int i, bool elementFirst) {
    lua_rawgeti(mL, 1, i);
    if (elementFirst) lua_insert(mL, -2);
    const bool res = LessOnStack();
    if (elementFirst) lua_insert(mL, -2);
    lua_pop(mL, 1);
    return res;
  }

  // Partitions lo..hi around a pivot and returns the pivot's final place.
  int Partition(int lo, int hi) {
    if (Before(hi, lo)) Swap(lo, hi);
    if (hi - lo == 1) return lo;
    const int mid = lo + (hi - lo) / 2;
    if (Before(mid, lo)) {
      Swap(mid, lo);
    } else if (Before(hi, mid)) {
      Swap(mid, hi);
    }
    if (hi - lo == 2) return mid;
    // a[lo] <= pivot <= a[hi] now stop both scans for a consistent order; the pivot waits at
    // hi - 1 (and on the stack) while the scans run.
    Swap(mid, hi - 1);
    lua_rawgeti(mL, 1, hi - 1);
    int i = lo;
    int j = hi - 1;
    for (;;) {
      while (ComparedToPivot(++i, true)) {
        if (i > hi) luaL_error(mL, "invalid order function for sorting");
      }
      while (ComparedToPivot(--j, false)) {
        if (j < lo) luaL_error(mL, "invalid order function for sorting");
      }
      // Scans that meet on one element swap it with itself and go on, which moves where
      // equal elements end.
      if (j < i) break;
      Swap(i, j);
    }
    lua_pop(mL, 1);
    Swap(i, hi - 1);
    return i;
  }

  lua_State* mL;
  bool mByFunction;
};

int TableSort(lua_State* L) {
  const int n = ArraySize(L);
  luaL_checkstack(L, 40, "");
  if (!lua_isnoneornil(L, 2)) Arguments(L).Expect(2, LUA_TFUNCTION);
  lua_settop(L, 2);
  Sorter(L).Sort(1, n);
  return 0;
}

const luaL_reg kTableFunctions[] = {
    {"concat", TableConcat}, {"foreach", TableForeach}, {"foreachi", TableForeachi},
    {"getn", TableGetn},     {"setn", TableSetn},       {"sort", TableSort},
    {"insert", TableInsert}, {"remove", TableRemove},   {nullptr, nullptr},
};

}  // namespace
}  // namespace lualib

int luaopen_table(lua_State* L) {
  luaL_openlib(L, LUA_TABLIBNAME, lualib::kTableFunctions, 0);
  return 1;
}
