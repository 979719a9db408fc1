/*
 * Pins a script value in the registry, keyed by the wrapper's address as light userdata, and calls
 * a pinned function under "_ALERT".
 */
#include "engine/script/luaobjectwrapper.h"

#include "engine/script/lua/lua.h"

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state) : mState(state)
{
    lua_pushlightuserdata(state, this);
    // The key goes below the value, so the settable pops both.
    lua_insert(state, -2);
    lua_settable(state, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper()
{
    lua_pushlightuserdata(mState, this);
    lua_pushnil(mState);
    lua_settable(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::PushSelf() const
{
    lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
    lua_gettable(mState, LUA_REGISTRYINDEX);
}

int TLuaFunction::Call()
{
    PushSelf();
    if (!lua_isfunction(mState, -1)) {
        lua_pop(mState, 1);
        return 0;
    }
    int base = lua_gettop(mState);
    lua_getglobal(mState, "_ALERT");
    // The handler goes under the function, at the index pcall is given.
    lua_insert(mState, base);
    int code = lua_pcall(mState, 0, 1, base);
    lua_remove(mState, base);
    return code;
}
