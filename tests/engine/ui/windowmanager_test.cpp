#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "engine/os/time.h"
#include "engine/system/task.h"
#include "tests/engine/ui/uitest.h"

using namespace uitest;

namespace {

struct ManagerClock
{
    ManagerClock()
    {
        os::UseManualClock(true);
        os::SetManualTime(100000);
    }
    ~ManagerClock() { os::UseManualClock(false); }
};

// Notes the mode of every pass that runs it.
class ModeTask : public TTask
{
public:
    explicit ModeTask(std::vector<int>& modes) : mModes(modes) {}
    bool Ready(int mode) override
    {
        mMode = mode;
        return true;
    }
    bool DoTask() override
    {
        mModes.push_back(mMode);
        return true;
    }

private:
    std::vector<int>& mModes;
    int mMode = -1;
};

// A bottom modal window ("base", 800 x 600) under test.
class Manager : private ManagerClock, public ::testing::Test
{
protected:
    Manager()
    {
        base = new ModalProbe(journal, "base");
        base->SetSize(800, 600);
        manager.PushModal(base);
        journal.clear();
    }

    ModalProbe* Push(const char* name)
    {
        auto* modal = new ModalProbe(journal, name);
        manager.PushModal(modal);
        return modal;
    }

    Probe* Add(TWindow* parent, const char* name, TRect rect, std::set<int> handles = {})
    {
        auto* probe = new Probe(journal, name, rect, std::move(handles));
        parent->AddChild(probe, false);
        return probe;
    }

    void Send(int kind, int x = 0, int y = 0, int key = 0) { manager.HandleEvent(Event(kind, x, y, key)); }

    int Count(const std::string& entry) const
    {
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }

    Journal journal;
    FakePlatform platform;
    TWindowManager manager{&platform};
    ModalProbe* base = nullptr;
};

TEST_F(Manager, PushModalStacksTheModalAsTheTopmostChildOfTheOldTop)
{
    FakeScript script;
    manager.SetScript(&script);
    ModalProbe* dialog = Push("dialog");
    EXPECT_EQ(manager.GetTopModal(), dialog);
    EXPECT_EQ(dialog->GetParent(), base);
    EXPECT_EQ(base->GetChildren().front(), dialog);
    EXPECT_EQ(manager.GetFocus(), dialog);
    EXPECT_EQ(dialog->GetRect(), TRect(0, 0, 800, 600));  // took the parent's size
    EXPECT_TRUE(base->GetClock().IsPaused());
    EXPECT_FALSE(dialog->GetClock().IsPaused());          // activated
    EXPECT_EQ(script.calls.back(), "set:dialog");
    manager.SetScript(nullptr);
}

TEST_F(Manager, PopModalAloneLeavesTheClockPausedAndDoPopModalResumesIt)
{
    Push("dialog");
    manager.PopModal();
    EXPECT_EQ(manager.GetTopModal(), base);
    EXPECT_EQ(manager.GetFocus(), base);
    EXPECT_TRUE(base->GetClock().IsPaused());
    Push("again");
    manager.DoPopModal("again");
    EXPECT_FALSE(base->GetClock().IsPaused());
}

TEST_F(Manager, DoPopModalPopsDownToTheNamedModal)
{
    ModalProbe* first = Push("first");
    Push("second");
    Push("third");
    manager.DoPopModal("second");
    EXPECT_EQ(manager.GetTopModal(), first);
    EXPECT_EQ(manager.GetModalCount(), 2);
    manager.DoPopModal(first->GetIdString());
    EXPECT_EQ(manager.GetTopModal(), base);
}

TEST_F(Manager, DoPopModalWithAnUnknownNamePopsNothingButResumesTheClock)
{
    ModalProbe* dialog = Push("dialog");
    dialog->GetClock().Pause();
    manager.DoPopModal("nobody");
    EXPECT_EQ(manager.GetTopModal(), dialog);
    EXPECT_FALSE(dialog->GetClock().IsPaused());
}

TEST_F(Manager, PoppedTreesHearOnModalPoppedChildrenFirst)
{
    FakeScript script;
    manager.SetScript(&script);
    ModalProbe* dialog = Push("dialog");
    Probe* panel = Add(dialog, "panel", {});
    Add(panel, "leaf", {});
    journal.clear();
    manager.PopModal();
    EXPECT_EQ(journal, (Journal{"base:focus", "leaf:popped", "panel:popped"}));
    EXPECT_EQ(script.calls.back(), "set:base");
    manager.PopModal();
    EXPECT_EQ(script.calls.back(), "set:null");
    // With the stack empty, events are dropped: the popped windows go, and nobody hears the press.
    journal.clear();
    Send(kEventLeftDown, 1, 1);
    EXPECT_EQ(journal, (Journal{"panel:deleted", "leaf:deleted"}));
    manager.SetScript(nullptr);
}

TEST_F(Manager, MouseEventsGoToTheDeepestWindowOfTheTopModal)
{
    Add(base, "under", {0, 0, 800, 600}, {kEventLeftDown});
    ModalProbe* dialog = Push("dialog");
    dialog->SetPosition(100, 100);
    dialog->SetSize(300, 200);
    Add(dialog, "button", {10, 20, 60, 50}, {kEventLeftDown});
    journal.clear();
    Send(kEventLeftDown, 115, 125);
    EXPECT_EQ(journal, (Journal{"button:down(5,5)", "dialog:focus"}));
    // Outside the dialog the press still goes to the dialog, never to the window below it.
    journal.clear();
    Send(kEventLeftDown, 700, 500);
    EXPECT_EQ(Count("under:down(700,500)"), 0);
}

TEST_F(Manager, KeysGoToTheFocusWindowWhereverTheMouseIs)
{
    Probe* edit = Add(base, "edit", {0, 0, 100, 20}, {kEventKeyDown});
    Add(base, "other", {200, 200, 300, 300}, {kEventKeyDown});
    manager.SetFocus(edit);
    Send(kEventMouseMove, 250, 250);
    journal.clear();
    Send(kEventKeyDown, 0, 0, 'A');
    EXPECT_EQ(journal, (Journal{"edit:key(65)"}));
    // Without a focus window the top modal takes the key.
    manager.SetFocus(nullptr);
    journal.clear();
    Send(kEventKeyDown, 0, 0, 'B');
    EXPECT_EQ(Count("edit:key(66)"), 0);
}

TEST_F(Manager, AHoverWindowHearsTheMouseLeaveBeforeAClickElsewhere)
{
    Probe* hover = Add(base, "hover", {0, 0, 100, 100});
    Add(base, "target", {400, 400, 500, 500}, {kEventLeftDown});
    manager.AddHover(hover);
    manager.AddHover(hover);
    Send(kEventLeftDown, 450, 450);
    // The window stayed in the hover list, so it also received the click, in its coordinates,
    // and the press focused the modal window above it; the target received nothing.
    EXPECT_EQ(journal, (Journal{"hover:leave", "hover:down(450,450)", "base:focus"}));
    // A window that leaves the list when the mouse goes gets nothing more, and the same press
    // reaches the window under it.
    hover->onLeave = [this, hover] { manager.RemoveHover(hover); };
    journal.clear();
    Send(kEventLeftDown, 450, 450);
    EXPECT_EQ(journal[0], "hover:leave");
    EXPECT_EQ(Count("hover:down(450,450)"), 0);
    EXPECT_EQ(Count("target:down(50,50)"), 1);
    EXPECT_FALSE(manager.IsHovering(hover));
}

TEST_F(Manager, MouseLeavingTheWindowTellsEveryHoverWindow)
{
    Probe* a = Add(base, "a", {0, 0, 10, 10});
    Probe* b = Add(base, "b", {0, 0, 10, 10});
    manager.AddHover(a);
    manager.AddHover(b);
    a->onLeave = [this, a, b] {
        manager.RemoveHover(a);
        manager.RemoveHover(b);
    };
    Send(kEventMouseLeave);
    EXPECT_EQ(journal, (Journal{"a:leave"}));
}

TEST_F(Manager, PushingAModalEmptiesTheHoverList)
{
    Probe* hover = Add(base, "hover", {0, 0, 10, 10});
    manager.AddHover(hover);
    Push("dialog");
    EXPECT_FALSE(manager.IsHovering(hover));
    EXPECT_EQ(Count("hover:leave"), 1);
}

TEST_F(Manager, TheFrameEventRunsOnlyTheTopModalsFrameTasks)
{
    std::vector<int> baseModes;
    std::vector<int> topModes;
    base->AddTask(new ModeTask(baseModes));
    ModalProbe* dialog = Push("dialog");
    dialog->AddTask(new ModeTask(topModes));
    os::AdvanceManualTime(50);
    Send(kEventIdle);
    EXPECT_TRUE(baseModes.empty());
    // Mode 0 from the frame, then mode 1 before drawing.
    EXPECT_EQ(topModes, (std::vector<int>{0, 1}));
    EXPECT_EQ(platform.renderPasses, 1);
}

TEST_F(Manager, RenderingIsPacedAt12MillisecondsAnd200InTheBackground)
{
    Send(kEventIdle);
    EXPECT_EQ(platform.renderPasses, 1);
    os::AdvanceManualTime(5);
    manager.SetDirty();
    Send(kEventIdle);
    EXPECT_EQ(platform.renderPasses, 1);

    platform.foreground = false;
    os::AdvanceManualTime(100);
    manager.SetDirty();
    Send(kEventIdle);
    int passes = platform.renderPasses;
    os::AdvanceManualTime(100);
    manager.SetDirty();
    Send(kEventPaint);
    EXPECT_EQ(platform.renderPasses, passes + 1);
    // Hosted or embedded programs keep the full rate in the background.
    platform.hosted = true;
    os::AdvanceManualTime(12);
    manager.SetDirty();
    Send(kEventIdle);
    EXPECT_EQ(platform.renderPasses, passes + 2);
}

// A program started behind another window shows its first screen at once, not when the
// background pacing would next allow a frame; later frames are paced as usual.
TEST_F(Manager, TheFirstFrameIsNotHeldBackInTheBackground)
{
    platform.foreground = false;
    // (platform time, frames drawn by then): the platform's clock begins at its start.
    for (auto [at, frames] : {std::pair{0u, 1}, {150u, 1}, {200u, 2}}) {
        os::SetManualTime(at);
        manager.SetDirty();
        Send(kEventIdle);
        EXPECT_EQ(platform.renderPasses, frames) << at << " ms";
    }
}

TEST_F(Manager, AFrameThatCannotBeginStaysDirty)
{
    // No display is set up here, so the renderer refuses the frame.
    os::AdvanceManualTime(50);
    Send(kEventIdle);
    EXPECT_EQ(platform.renderPasses, 1);
    EXPECT_TRUE(manager.IsDirty());
    os::AdvanceManualTime(12);
    Send(kEventIdle);
    EXPECT_EQ(platform.renderPasses, 2);
}

TEST_F(Manager, NothingRendersWhileAMoviePlays)
{
    manager.SetMoviePlaying(true, true);
    EXPECT_TRUE(manager.IsMovieInput());
    os::AdvanceManualTime(50);
    Send(kEventIdle);
    EXPECT_EQ(platform.renderPasses, 0);
    manager.SetMoviePlaying(false, true);
    EXPECT_FALSE(manager.IsMovieInput());
    Send(kEventIdle);
    EXPECT_EQ(platform.renderPasses, 1);
}

TEST_F(Manager, WindowsQueuedForDeletionGoBeforeTheNextEvent)
{
    Probe* w = Add(base, "w", {0, 0, 10, 10});
    base->RemoveChild(w);
    manager.DestroyWindow(w);
    manager.DestroyWindow(w);  // queued once only
    EXPECT_EQ(Count("w:deleted"), 0);
    Send(kEventNothing);
    EXPECT_EQ(Count("w:deleted"), 0);
    Send(kEventActivation, 0, 0, 1);
    EXPECT_EQ(Count("w:deleted"), 1);
}

TEST_F(Manager, TheScriptIsReachedThroughItsLink)
{
    Push("dialog");
    FakeScript script;
    manager.SetScript(&script);
    // The manager's own window type comes with the script.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"push:dialog", "type:XSellWindow"}));
    manager.RunModalScript(base, "scripts/a.lua");
    manager.RunLuaInWindow(base, "x = 1");
    manager.RegisterWindowType("Slider", TWindow::ClassId());
    EXPECT_EQ(script.calls, (std::vector<std::string>{"push:dialog", "type:XSellWindow", "push:base", "run:scripts/a.lua",
                                                      "pop", "push:base", "lua:x = 1", "pop",
                                                      "type:Slider"}));
    EXPECT_FALSE(manager.SetLabelsAreKeys(true));
    EXPECT_TRUE(manager.SetLabelsAreKeys(false));
    ASSERT_EQ(script.functions.count("SetTopModalOnly"), 1u);
    manager.SetScript(nullptr);
}

}  // namespace
