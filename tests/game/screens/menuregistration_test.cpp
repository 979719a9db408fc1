/*
 * Runs the real game main routine over a scratch asset tree whose first screen script declares one
 * window of each menu type, then checks that each window in the resulting top modal is of the
 * matching C++ class.
 */
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "game/app/gamemain.h"
#include "game/screens/chooseplayer.h"
#include "game/screens/credits.h"
#include "game/screens/customtextedit.h"
#include "game/screens/help4.h"
#include "game/screens/mainmenu.h"
#include "game/screens/map.h"
#include "game/screens/medal.h"
#include "game/screens/options.h"
#include "tests/engine/platform/enginefixture.h"

#include <gtest/gtest.h>

namespace {

// The game main routine offers the menu windows to the screen scripts under their type names;
// "TextEdit" is the game's typing edit.
TEST(GameMainMenus, TheMenuWindowsAreWindowTypes)
{
    ostrand::test::EngineRun run;
    // The main loop script returns a function that opens first.lua as a modal window.
    run.Write("assets/scripts/mainloop.lua", "return function() DoModal('scripts/first.lua') end");
    run.Write("assets/scripts/first.lua",
              "MakeDialog{ MainMenu{ name = 'a' }, OptionsWindow{ name = 'b' }, ChoosePlayerWindow{ name = 'c' },"
              " CreditsWindow{ name = 'd' }, Map{ name = 'e' }, TextEdit{ name = 'f' }, MedalsWindow{ name = 'g' },"
              " BWPanelHelp4{ name = 'h' } }");
    // Posting the quit message before the run lets GameMain return, after which the check looks at
    // the modal window still on top.
    run.source->PostQuitMessage(0);
    run.Run([](TPlatform& platform) {
        GameMain(&platform, "");
        TModalWindow* top = platform.GetWindowManager()->GetTopModal();
        // Each script name is paired with the class its type name must create; "f", declared as
        // TextEdit, must be a TCustomTextEdit.
        const std::pair<const char*, TWindowCreator> kinds[] = {
            {"a", TMainMenu::ClassId()}, {"b", TOptions::ClassId()}, {"c", TChoosePlayer::ClassId()},
            {"d", TCredits::ClassId()}, {"e", TMap::ClassId()}, {"f", TCustomTextEdit::ClassId()},
            {"g", TMedal::ClassId()}, {"h", THelp4::ClassId()}};
        for (const auto& [name, kind] : kinds) {
            TWindow* window = top->FindChild(name);
            // A failed ASSERT returns only from the lambda, ending the checks for the remaining
            // names.
            ASSERT_NE(window, nullptr) << name;
            EXPECT_TRUE(window->IsKindOf(kind)) << name;
        }
    }, "--multiple");
}

}  // namespace
