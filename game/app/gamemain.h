#pragma once

#include "engine/base/string.h"

class TPlatform;
class TWindowManager;
struct TInputEvent;

// The game's main routine: finishes the set-up, opens the first screen and runs the event loop
// until the quit event, or until a script error leaves no working screen: the damaged file is
// then named in a message box and the game ends.
void GameMain(TPlatform* platform, const TString& commandLine);

// The process's exit code once GameMain has returned: 0, or 1 when it ended on damaged data.
int GameExitCode();

// Runs the game's own reactions to one event and hands it on to the window manager. False for
// the quit event, which ends the loop without reaching the window manager. `windowActive` is the
// loop's flag, kept by the caller between events.
bool HandleGameEvent(TPlatform& platform, const TInputEvent& event, bool& windowActive);

// Registers the window types of the game's screens, under which their scripts create them.
void RegisterGameWindowTypes(TWindowManager& manager);
