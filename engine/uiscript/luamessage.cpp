#include "engine/uiscript/luamessage.h"

#include <cstring>

#include "engine/script/lua/lua.h"
#include "engine/script/luastack.h"

namespace {

int CollectMessage(lua_State* state)
{
    delete LuaToMessage(state, 1);
    return 0;
}

int IndexMessage(lua_State* state)
{
    TMessage* message = LuaToMessage(state, 1);
    if (!message)
        return 0;
    const char* key = lua_tostring(state, 2);
    if (key && std::strcmp(key, "type") == 0)
        lua_pushnumber(state, message->GetKind());
    else if (key && std::strcmp(key, "name") == 0)
        PushEngineString(state, message->GetName());
    else
        lua_pushnil(state);
    return 1;
}

void SetField(lua_State* state, const char* name, lua_CFunction function)
{
    lua_pushstring(state, name);
    lua_pushcfunction(state, function);
    lua_settable(state, -3);
}

// The message at index when the value carries a message box and nothing else.
TMessage* WithMetatable(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index))
        return nullptr;
    lua_pushstring(state, kMessageMetatable);
    lua_gettable(state, LUA_REGISTRYINDEX);
    bool isMessage = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    return isMessage ? static_cast<TMessage*>(lua_touserdata(state, index)) : nullptr;
}

}  // namespace

void CreateMessageMetatable(lua_State* state)
{
    lua_pushstring(state, kMessageMetatable);
    lua_newtable(state);
    SetField(state, "__gc", &CollectMessage);
    SetField(state, "__index", &IndexMessage);
    lua_settable(state, LUA_REGISTRYINDEX);
}

void LuaPushMessage(lua_State* state, TMessage* message)
{
    lua_pushboxedpointer(state, message);
    lua_pushstring(state, kMessageMetatable);
    lua_gettable(state, LUA_REGISTRYINDEX);
    lua_setmetatable(state, -2);
}

TMessage* LuaToMessage(lua_State* state, int index)
{
    return WithMetatable(state, index);
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* state)
    : TLuaMessageWrapper(state, LuaToMessage(state, -1))
{
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* state, const TMessage* inside)
    : TMessage(inside ? inside->GetKind() : kGeneric, inside ? inside->GetName() : TString(),
               inside ? inside->GetWindow() : nullptr),
      mObject(state)
{
}

TMessageClassId TLuaMessageWrapper::ClassId()
{
    static const char tag = 0;
    return &tag;
}
