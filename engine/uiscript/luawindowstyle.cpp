#include "engine/uiscript/luawindowstyle.h"

#include "engine/script/lua/lua.h"
#include "engine/script/luaobjectwrapper.h"
#include "engine/script/luastack.h"
#include "engine/script/luatable.h"
#include "engine/system/log.h"

TLuaWindowStyle::TLuaWindowStyle(const TLuaTable* table) : mTable(table), mState(table->GetState()) {}

bool TLuaWindowStyle::Find(const char* key) const
{
    mTable->PushSelf();
    for (int level = 0;; ++level) {
        if (lua_istable(mState, -1)) {
            lua_pushstring(mState, key);
            lua_gettable(mState, -2);
        } else {
            lua_getglobal(mState, key);
        }
        if (!lua_isnil(mState, -1)) {
            lua_remove(mState, -2);
            return true;
        }
        lua_pop(mState, 1);
        // The window's own table falls back on the default style; styles on their parents.
        if (level == 0) {
            lua_getglobal(mState, "gCurrentDefaultStyle");
        } else {
            lua_pushstring(mState, "parent");
            lua_gettable(mState, -2);
        }
        lua_remove(mState, -2);
        if (!lua_istable(mState, -1)) {
            lua_pop(mState, 1);
            return false;
        }
        if (level == kMaxParentDepth) {
            Log("Window style: gave up looking up '%s' after %d parent styles; the parent chain "
                "may be a cycle",
                key, kMaxParentDepth);
            lua_pop(mState, 1);
            return false;
        }
    }
}

double TLuaWindowStyle::GetNumber(const char* key, double defaultValue) const
{
    LuaStackGuard guard(mState);
    return Find(key) ? lua_tonumber(mState, -1) : defaultValue;
}

TString TLuaWindowStyle::GetString(const char* key, const TString& defaultValue) const
{
    LuaStackGuard guard(mState);
    return Find(key) ? LuaToEngineString(mState, -1) : defaultValue;
}

bool TLuaWindowStyle::GetBool(const char* key, bool defaultValue) const
{
    LuaStackGuard guard(mState);
    return Find(key) ? LuaPopBool(mState) : defaultValue;
}

TColor TLuaWindowStyle::GetColor(const char* key, const TColor& defaultValue) const
{
    LuaStackGuard guard(mState);
    return Find(key) ? LuaPopColor(mState) : defaultValue;
}

TLuaTable* TLuaWindowStyle::GetTable(const char* key) const
{
    LuaStackGuard guard(mState);
    return Find(key) ? new TLuaTable(mState) : nullptr;
}

TLuaFunction* TLuaWindowStyle::GetFunction(const char* key) const
{
    LuaStackGuard guard(mState);
    return Find(key) ? new TLuaFunction(mState) : nullptr;
}
