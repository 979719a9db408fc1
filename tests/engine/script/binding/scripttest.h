#pragma once

#include <string>

#include "engine/platform/log.h"
#include "engine/script/lua/lua.h"
#include "engine/script/luastack.h"
#include "engine/script/script.h"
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

// The value of a script expression as text ("nil" for nil), read through tostring.
inline std::string Eval(TScript& script, const std::string& expression)
{
    lua_State* state = script.GetState();
    LuaStackGuard guard(state);
    if (!script.DoLuaString(TString(("return tostring(" + expression + ")").c_str()), -1, 1))
        return "<error>";
    return LuaToEngineString(state, -1).CStr();
}

}  // namespace scripttest
