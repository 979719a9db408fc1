#include "engine/platform/enginerunner.h"
#include "engine/system/commandline.h"
#include "game/app/gamemain.h"
#include "game/app/gamesettings.h"

// Registers the settings first, runs GameMain inside the engine, then returns its exit code.
int main(int argc, char** argv)
{
    RegisterGameSettings();
    RunEngine(JoinCommandLine(argc, argv), &GameMain, 0);
    return GameExitCode();
}
