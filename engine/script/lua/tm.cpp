// Metatables and metamethod lookup. Tables and full userdata carry their own metatable; every
// other value uses the metatable slot of its type.
#include "engine/script/lua/state.h"

namespace lua {

namespace {

const char* const kTypeNames[] = {"nil", "boolean", "userdata", "number", "string", "table",
                                  "function", "userdata", "thread", "wstring", "proto", "upval"};

}  // namespace

const char* TypeName(int t) {
  if (t < 0 || t > LUA_TUPVAL) return "no value";
  return kTypeNames[t];
}

Table* GetMetatable(lua_State* L, const Slot* o) {
  switch (o->kind) {
    case LUA_TTABLE: return AsTable(o)->meta;
    case LUA_TUSERDATA: return AsUserdata(o)->meta;
    case LUA_TNIL: return nullptr;
    default: return (o->kind > 0 && o->kind < kNumTypeMetatables) ? L->global->type_metatables[o->kind] : nullptr;
  }
}

const Slot* FindHandler(Table* events, MetaEvent event, StringObj* ename) {
  const Slot* tm = TableGetStr(events, ename);
  if (IsNil(tm)) {
    if (event < 8) events->absent_events |= static_cast<uint8_t>(1u << event);
    return nullptr;
  }
  return tm;
}

const Slot* HandlerOf(lua_State* L, const Slot* o, MetaEvent event) {
  Table* mt = GetMetatable(L, o);
  if (mt == nullptr) return nullptr;
  const Slot* tm = TableGetStr(mt, L->global->event_names[event]);
  return IsNil(tm) ? nullptr : tm;
}

}  // namespace lua
