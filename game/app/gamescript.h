#pragma once

#include <vector>

#include "engine/script/binding.h"

struct lua_State;

// The window script's state, in which the game's singletons register their script functions;
// null while no window manager with a script exists (the functions are then not offered).
lua_State* GetGameScriptState();
// Sets a script global to nil.
void ClearGameScriptGlobal(const char* name);

// The script functions one object offers; they leave with it, so a script can never call into an
// object that is gone.
class TGameScriptFunctions {
public:
    TGameScriptFunctions() = default;
    ~TGameScriptFunctions()
    {
        for (const char* name : mNames)
            ClearGameScriptGlobal(name);
    }
    TGameScriptFunctions(const TGameScriptFunctions&) = delete;
    TGameScriptFunctions& operator=(const TGameScriptFunctions&) = delete;

    template <typename T, typename R, typename... A>
    void Bind(const char* name, T* object, R (T::*member)(A...))
    {
        if (lua_State* state = GetGameScriptState()) {
            BindMember(state, name, object, member);
            mNames.push_back(name);
        }
    }

private:
    std::vector<const char*> mNames;
};
