/*
 * Reads a pinned script table by numeric key. Each getter pushes the element under a stack guard
 * and turns it into a native value, or falls back to the default. A sub-table comes back as a new
 * wrapper that the caller deletes, as GetColor does after reading elements 1 to 4.
 */
#include "engine/script/luatable.h"

#include "engine/script/lua/lua.h"
#include "engine/script/luastack.h"
#include "engine/script/script.h"

bool TLuaTable::PushElement(double key) const
{
    PushSelf();
    lua_pushnumber(mState, key);
    lua_gettable(mState, -2);
    // Drops the table, leaving only the element on top.
    lua_remove(mState, -2);
    if (!lua_isnil(mState, -1))
        return true;
    // A nil element is popped, so false leaves the stack untouched.
    lua_pop(mState, 1);
    return false;
}

TString TLuaTable::GetString(double key, const TString& defaultValue) const
{
    LuaStackGuard guard(mState);
    return PushElement(key) ? LuaToEngineString(mState, -1) : defaultValue;
}

double TLuaTable::GetNumber(double key, double defaultValue) const
{
    LuaStackGuard guard(mState);
    return PushElement(key) ? lua_tonumber(mState, -1) : defaultValue;
}

TLuaTable* TLuaTable::GetTable(double key) const
{
    LuaStackGuard guard(mState);
    if (!PushElement(key) || !lua_istable(mState, -1))
        return nullptr;
    return new TLuaTable(mState);
}

TColor TLuaTable::GetColor(double key, const TColor& defaultValue) const
{
    TLuaTable* table = GetTable(key);
    if (!table)
        return defaultValue;
    TColor color(static_cast<float>(table->GetNumber(1, defaultValue.r)),
                 static_cast<float>(table->GetNumber(2, defaultValue.g)),
                 static_cast<float>(table->GetNumber(3, defaultValue.b)),
                 static_cast<float>(table->GetNumber(4, defaultValue.a)));
    delete table;
    return color;
}

void TLuaTable::AttachToScript()
{
    if (TScript* script = TScript::FromState(mState))
        script->AttachPending(this);
}
