/*
 * Finds the Lua state behind the window manager's script and sets globals in it to nil; both do
 * nothing without a window manager or a script of the TScript kind.
 */
#include "game/app/gamescript.h"

#include "engine/script/lua/lua.h"
#include "engine/script/script.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"

lua_State* GetGameScriptState()
{
    TWindowManager* manager = GetWindowManager();
    auto* script = manager ? dynamic_cast<TScript*>(manager->GetScript()) : nullptr;
    return script ? script->GetState() : nullptr;
}

void ClearGameScriptGlobal(const char* name)
{
    if (lua_State* state = GetGameScriptState()) {
        // Pushes the name, then nil, then stores the pair into the globals table, which leaves the
        // stack as it was.
        lua_pushstring(state, name);
        lua_pushnil(state);
        lua_settable(state, LUA_GLOBALSINDEX);
    }
}
