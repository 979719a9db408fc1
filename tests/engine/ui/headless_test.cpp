// The real window manager fed by the real event pump over an injected message queue, as the
// game's main loop drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/system/settings.h"
#include "tests/engine/ui/headlesswindows.h"
#include "tests/engine/ui/uitest.h"

using namespace uitest;

namespace {

// Opens a dialog when pressed.
class Opener : public Probe
{
public:
    Opener(Journal& journal, TRect rect) : Probe(journal, "opener", rect, {kEventLeftDown}) {}
    bool OnMouseDown(const TPoint& point) override
    {
        Probe::OnMouseDown(point);
        dialog = new ModalProbe(mJournal, "dialog");
        GetWindowManager()->PushModal(dialog);
        dialog->SetPosition(200, 200);
        dialog->SetSize(400, 200);
        return true;
    }
    ModalProbe* dialog = nullptr;
};

// Tracks the mouse while it is over the window.
class Tracker : public Probe
{
public:
    using Probe::Probe;
    bool OnMouseMove(const TPoint& point) override
    {
        Probe::OnMouseMove(point);
        GetWindowManager()->AddHover(this);
        return true;
    }
};

class Headless : public HeadlessWindows
{
protected:
    // The windows note their deletion in the journal.
    ~Headless() override { manager.reset(); }

    int Count(const std::string& entry) const
    {
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }

    Journal journal;
};

TEST_F(Headless, ClicksFocusAndHotKeysReachTheirWindows)
{
    auto* panel = new Probe(journal, "panel", TRect(100, 100, 300, 300));
    panel->TakeFocus();
    screen->AddChild(panel, false);
    panel->AddChild(new Probe(journal, "child", TRect(10, 10, 60, 60), {kEventLeftDown}), false);
    screen->AddChild(new FakeButton(journal, "save"), false);
    screen->RegisterHotkey("Ctrl-S", "save");

    Click(120, 130);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("child:down(10,20)"), 1);
    EXPECT_EQ(manager->GetFocus(), panel);
    EXPECT_EQ(Count("panel:up(20,30)"), 1);  // the release bubbled up from the child

    Inject(os::kMsgKeyDown, os::kVkControl);
    Inject(os::kMsgKeyDown, 'S');
    Inject(os::kMsgKeyUp, 'S');
    Inject(os::kMsgKeyUp, os::kVkControl);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("save:press"), 1);
    // The focus saw the keys first.
    EXPECT_EQ(Count("panel:key(83)"), 1);
}

TEST_F(Headless, AModalDialogTakesTheInputUntilItsCloseMessage)
{
    auto* opener = new Opener(journal, TRect(0, 0, 100, 100));
    screen->AddChild(opener, false);
    auto* below = new Probe(journal, "below", TRect(200, 200, 600, 400), {kEventLeftDown});
    screen->AddChild(below, false);

    Click(50, 50);
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_NE(opener->dialog, nullptr);
    EXPECT_EQ(manager->GetTopModal(), opener->dialog);
    EXPECT_TRUE(screen->GetClock().IsPaused());

    Click(300, 300);  // over "below", but the dialog lies on top
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("below:down(100,100)"), 0);

    manager->PostMessage(new TMessage(kCloseWindow, opener->dialog->GetIdString(), nullptr));
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(manager->GetTopModal(), screen);
    EXPECT_FALSE(screen->GetClock().IsPaused());
    Click(300, 300);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("below:down(100,100)"), 1);
}

TEST_F(Headless, HoverWindowsHearTheMouseLeave)
{
    auto* tracker = new Tracker(journal, "tracker", TRect(0, 0, 100, 100));
    tracker->onLeave = [this, tracker] { manager->RemoveHover(tracker); };
    screen->AddChild(tracker, false);
    MouseTo(10, 10);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(manager->IsHovering(tracker));
    MouseTo(500, 500);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("tracker:leave"), 1);
    EXPECT_FALSE(manager->IsHovering(tracker));

    MouseTo(20, 20);
    ASSERT_TRUE(RunUntilIdle());
    Inject(os::kMsgMouseLeave);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Count("tracker:leave"), 2);
}

TEST_F(Headless, FramesArePacedAndQuitNowEndsTheLoop)
{
    // No main window here, so the program counts as in the background: 200 ms between frames.
    int passes = seam->renderPasses;
    for (int i = 0; i < 20; ++i) {
        os::AdvanceManualTime(10);
        manager->SetDirty();
        ASSERT_TRUE(RunUntilIdle());
    }
    EXPECT_EQ(seam->renderPasses - passes, 1);
    // Embedded programs keep the full rate.
    platform->SetEmbedded(0, true);
    passes = seam->renderPasses;
    for (int i = 0; i < 20; ++i) {
        os::AdvanceManualTime(6);
        manager->SetDirty();
        ASSERT_TRUE(RunUntilIdle());
    }
    EXPECT_EQ(seam->renderPasses - passes, 10);
    SetSetting("activex", "");

    manager->PostMessage(new TMessage(kQuitNow, "", nullptr));
    EXPECT_TRUE(RunUntilIdle());   // the frame delivers the message
    EXPECT_FALSE(RunUntilIdle());  // and the next event is the quit
}

}  // namespace
