#pragma once

#include "engine/base/string.h"
#include "engine/platform/platformwin32.h"

#include <cstdint>

class TPlatform;

// The game's main routine: runs until the quit event, with the engine object and the command line.
using TGameMain = void (*)(TPlatform* platform, const TString& commandLine);

// Builds the engine around the game's main routine, runs it and tears everything down again.
// `config` says how the platform object meets the outside world; its defaults are the real ones.
void RunEngine(TString commandLine, TGameMain gameMain, uint8_t allowMultiple,
               TPlatformWin32Config config = {});

// Seeds the run-time library's generator from the system timer, then builds the platform object.
TPlatformWin32* CreatePlatformWin32(const TString& commandLine, uint8_t allowMultiple,
                                    TPlatformWin32Config config);
