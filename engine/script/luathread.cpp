/*
 * Creates a coroutine and pins it in the parent's registry.
 */
#include "engine/script/luathread.h"

#include "engine/script/lua/lua.h"

TLuaThread::TLuaThread(lua_State* parent) : mThread(lua_newthread(parent))
{
    mThreadRef = std::make_unique<TLuaObjectWrapper>(parent);
}
