#pragma once

struct lua_State;

// Keeps one script value alive through the registry, keyed by the wrapper's own address, for as
// long as native code holds the wrapper.
class TLuaObjectWrapper
{
public:
    // Takes (pops) the value on the top of the stack.
    explicit TLuaObjectWrapper(lua_State* state);
    TLuaObjectWrapper(const TLuaObjectWrapper&) = delete;
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;
    virtual ~TLuaObjectWrapper();

    void PushSelf() const;
    lua_State* GetState() const { return mState; }

protected:
    lua_State* mState;
};

// A script function: a button command or a queued command.
class TLuaFunction : public TLuaObjectWrapper
{
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;

    // Calls the function with no arguments and one result (left on the stack) under the error
    // handler "_ALERT"; returns the call's code. A value that is not a function is not called.
    int Call();
};
