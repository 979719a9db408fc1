#pragma once

#include <cstddef>

#include "engine/base/color.h"
#include "engine/base/string.h"

struct lua_State;
class TLuaTable;

// Restores the stack top it found: every operation that reads the script stack leaves it as it
// was, whatever path it returns by.
class LuaStackGuard
{
public:
    explicit LuaStackGuard(lua_State* state);
    ~LuaStackGuard();
    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

private:
    lua_State* mState;
    int mTop;
};

// The text of a string or number; anything else (nil, an absent argument) gives "".
TString LuaToEngineString(lua_State* state, int index);
// The same for text read from a script string already (nullptr for none).
TString LuaTextToEngineString(const char* text, size_t length);
void PushEngineString(lua_State* state, const TString& text);
// A wrapper for the value at index, owned by the calling script, which deletes it before it next
// runs or resumes.
TLuaTable* LuaToTable(lua_State* state, int index);
// Pop the top value as a flag (nil false, numbers true when not 0; texts and other types are
// false with a log line) or as a colour table (elements 1 to 4 as red, green, blue, alpha).
bool LuaPopBool(lua_State* state);
TColor LuaPopColor(lua_State* state);
