/*
 * Runs the real game main routine once, with a start script that opens a dialog holding a Loader
 * and a StartLoader. The test then checks that both were built as their registered window classes,
 * report their class names, and that the SessionTime game state reads 1. The quit message is
 * queued before the run so that GameMain's loop ends and the checks can inspect the windows it
 * left open.
 */
#include "engine/data/gamestate.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "game/app/gamemain.h"
#include "game/screens/loader.h"
#include "game/screens/startloader.h"
#include "tests/engine/platform/enginefixture.h"

#include <gtest/gtest.h>

namespace {

// The game main routine offers the loaders to the screen scripts and defines the usage reports.
TEST(GameMainScreens, TheLoadersAreWindowTypesAndTheSessionTimerRuns)
{
    ostrand::test::EngineRun run;
    run.Write("assets/scripts/mainloop.lua", "return function() DoModal('scripts/first.lua') end");
    run.Write("assets/scripts/first.lua", "MakeDialog{ Loader{ name = 'loader' }, StartLoader{ name = 'start' } }");
    run.source->PostQuitMessage(0);
    run.Run([](TPlatform& platform) {
        GameMain(&platform, "");
        TModalWindow* top = platform.GetWindowManager()->GetTopModal();
        TWindow* loader = top->FindChild("loader");
        TWindow* start = top->FindChild("start");
        ASSERT_NE(loader, nullptr);
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(loader->IsKindOf(TLoader::ClassId()));
        EXPECT_STREQ(loader->GetClassName(), "TLoader");
        EXPECT_TRUE(start->IsKindOf(TStartLoader::ClassId()));
        EXPECT_STREQ(start->GetClassName(), "TStartLoader");
        EXPECT_EQ(GetGameState()->GetState("SessionTime"), TString("1"));
    }, "--multiple");
}

}  // namespace
