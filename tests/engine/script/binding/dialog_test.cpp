// A dialog script run through the real window manager, fed by the platform's event pump over an
// injected message queue, as the game's main loop drives it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/files/assetindex.h"
#include "engine/uiscript/windowscript.h"
#include "tests/engine/script/binding/scripttest.h"
#include "tests/engine/script/binding/testbutton.h"
#include "tests/engine/ui/headlesswindows.h"

using scripttest::Global;

namespace {

const char* const kDialog = R"lua(
MakeDialog{
  SetStyle{ h = 30 },
  AppendStyle{ sound = 'click' },
  Window{ name = 'panel', x = 100, y = 100, w = 300, h = 200,
    TestButton{ name = 'ok', x = 10, y = 10, w = 80, label = 'OK',
      command = function() CloseWindow( 'okay' ) end },
  },
}
)lua";

class Dialog : public uitest::HeadlessWindows
{
protected:
    Dialog()
    {
        script = std::make_unique<TWindowScript>();
        manager->SetScript(script.get());
        manager->RegisterWindowType("TestButton", scripttest::TestButton::ClassId());
        AssetIndexAdd("scripts/dialog.lua", kDialog, static_cast<int>(std::strlen(kDialog)));
    }
    ~Dialog() override
    {
        manager.reset();
        // The script is a task of the platform's list but belongs to the engine object.
        platform->GetTaskList().Remove(script.get());
        script.reset();
        AssetIndexReset();
    }

    std::unique_ptr<TWindowScript> script;
};

TEST_F(Dialog, AButtonPressClosesTheDialogAndItsValueComesBackFromDoModal)
{
    ASSERT_TRUE(script->DoLuaString(
        "return function()"
        "  gAnswer = DoModal( 'scripts/dialog.lua' )"
        "  gPing = CreateNamedMessage( kUserMessageBase, 'ping' ); PostMessage( gPing )"
        "  local m = WaitForMessage(); gEcho = ( m == gPing ) and m.name"
        "  gLate = WaitForMessage( 250 )"
        "  gDone = 'yes'"
        "end"));
    ASSERT_EQ(manager->GetModalCount(), 2);
    TWindow* button = manager->GetTopModal()->FindChild("ok", -1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetScreenRect(), TRect(110, 110, 190, 140));  // height from the style chain
    EXPECT_TRUE(script->IsSuspended());

    RunUntilIdle();
    EXPECT_EQ(Global(*script, "gAnswer"), "nil");  // still waiting
    Click(150, 125);
    RunUntilIdle();
    RunUntilIdle();
    EXPECT_EQ(Global(*script, "gAnswer"), "okay");
    EXPECT_EQ(manager->GetTopModal(), screen);
    // The posted message went round the window manager's queue back to the script.
    EXPECT_EQ(Global(*script, "gEcho"), "ping");
    // The last wait ends on its time-out, run by the platform's task list.
    EXPECT_EQ(Global(*script, "gDone"), "nil");
    os::AdvanceManualTime(250);
    RunUntilIdle();
    EXPECT_EQ(Global(*script, "gDone"), "yes");
    EXPECT_EQ(Global(*script, "gLate"), "nil");
    EXPECT_FALSE(script->IsSuspended());
}

}  // namespace
