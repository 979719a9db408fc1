#pragma once

#include <string>

#include "engine/script/lua/lua.h"
#include "engine/script/luastack.h"
#include "engine/script/script.h"
#include "engine/system/log.h"
#include "tests/support/testenv.h"

namespace scripttest {

// Sends the engine log to a temporary folder so a test can read what was written.
class LogFolder
{
public:
    LogFolder() { LogInit(mDir.Path().string().c_str()); }
    ~LogFolder() { LogInit(nullptr); }
    std::string Text() const { return ostrand::test::ReadFileText(mDir.Path() / "logfile.txt"); }
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    ostrand::test::TempDir mDir;
};

// The value of a script expression as text ("nil" for nil), read through tostring. On a
// suspended script the expression runs as a command of the waiting coroutine.
inline std::string Eval(TScript& script, const std::string& expression)
{
    lua_State* state = script.GetState();
    LuaStackGuard guard(state);
    if (!script.DoLuaString(TString(("return tostring(" + expression + ")").c_str()), -1, 1))
        return "<error>";
    return LuaToEngineString(state, -1).CStr();
}

// A global's value as text, read without running the script (a run would hand a waiting
// coroutine a command and wake it).
inline std::string Global(TScript& script, const char* name)
{
    lua_State* state = script.GetState();
    LuaStackGuard guard(state);
    lua_getglobal(state, name);
    switch (lua_type(state, -1)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(state, -1) ? "true" : "false";
    default:
        return LuaToEngineString(state, -1).CStr();
    }
}

}  // namespace scripttest
