#pragma once

struct lua_State;

// The window script's state, in which the game's singletons register their script functions;
// null while no window manager with a script exists (the functions are then not offered).
lua_State* GetGameScriptState();
// Sets a script global to nil (a singleton going away takes its functions along).
void ClearGameScriptGlobal(const char* name);
