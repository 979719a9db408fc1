#pragma once

#include <memory>

#include "engine/script/luaobjectwrapper.h"

// A coroutine of a state, kept alive in the parent state's registry while the wrapper lives.
class TLuaThread
{
public:
    explicit TLuaThread(lua_State* parent);
    virtual ~TLuaThread() = default;

    lua_State* GetThread() const { return mThread; }

private:
    std::unique_ptr<TLuaObjectWrapper> mThreadRef;
    lua_State* mThread;
};
