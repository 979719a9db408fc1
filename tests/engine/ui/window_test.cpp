/*
 * Tests the window tree: child lookup, flag masking, coordinate conversion, hit testing,
 * activation, walking, deferred deletion, fitting, input dispatch, focus on press, destruction
 * bookkeeping and animation timing. The WindowTree fixture gives a manager one 800 x 600 modal
 * window, and Add hangs Probe windows under it that write entries such as "top:up(5,5)" into a
 * shared journal. Most tests drive a window, then compare that journal with the exact sequence
 * expected. AnimationTest sets up a manual clock before the tree exists, so the animation tests
 * control time themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/os/time.h"
#include "engine/system/settings.h"
#include "engine/ui/windowanim.h"
#include "engine/ui/windowspider.h"
#include "tests/engine/ui/uitest.h"

using namespace uitest;

namespace {

// A manager with one modal window (800 x 600) holding the windows under test.
class WindowTree : public ::testing::Test
{
protected:
    WindowTree()
    {
        modal = new ModalProbe(journal, "modal");
        modal->SetSize(800, 600);
        manager.PushModal(modal);
        // Pushing the modal writes entries of its own; clearing here leaves only those that a
        // test's own actions cause.
        journal.clear();
    }

    // Judged by the tests, the event kinds in handles are the ones the probe reports as handled;
    // any other kind goes unhandled and moves on.
    Probe* Add(TWindow* parent, const char* name, TRect rect, std::set<int> handles = {})
    {
        auto* probe = new Probe(journal, name, rect, std::move(handles));
        // Passing false skips activation; AddChild with true asks OnActivate and can refuse the
        // child, as the Refusing test shows.
        parent->AddChild(probe, false);
        return probe;
    }

    bool Dispatch(TWindow* target, int kind, int x, int y, int key = 0)
    {
        return target->DispatchEvent(Event(kind, x, y, key), false);
    }

    Journal journal;
    TWindowManager manager;
    ModalProbe* modal = nullptr;
};

TEST_F(WindowTree, FindChildSearchesDepthFirstFrontToBack)
{
    Probe* a = Add(modal, "a", {});
    Probe* b = Add(modal, "b", {});  // b is in front of a
    Probe* deepInA = Add(a, "x", {});
    Probe* inB = Add(b, "x", {});
    // b was added after a, so it lies in front and its "x" is found before the one under a.
    EXPECT_EQ(modal->FindChild("x", -1), inB);
    EXPECT_EQ(a->FindChild("x", -1), deepInA);
    // The depth counts levels from the caller: 0 checks only the caller, 1 adds its children, and
    // 2 is the first depth that reaches the grandchild "x".
    EXPECT_EQ(modal->FindChild("x", 1), nullptr);
    EXPECT_EQ(modal->FindChild("x", 2), inB);
    EXPECT_EQ(modal->FindChild("modal", 0), modal);
    EXPECT_EQ(modal->FindChild("a", 0), nullptr);
    EXPECT_EQ(modal->FindChild("absent", -1), nullptr);
}

TEST_F(WindowTree, SetFlagsChangesOnlyTheStateBits)
{
    Probe* w = Add(modal, "w", {0, 0, 10, 10});
    // Only the state byte 0xff00 can change; the low byte, which holds kinds such as modal and
    // takes-focus, keeps what construction gave it.
    w->SetFlags(0xffffffff);
    EXPECT_EQ(w->GetFlags(), 0xff00u);
    w->SetFlags(0);
    EXPECT_EQ(w->GetFlags(), 0u);
    EXPECT_EQ(modal->GetFlags() & 0xff, uint32_t(kWindowModal | kWindowTakesFocus));
    modal->SetFlags(0);
    EXPECT_EQ(modal->GetFlags(), uint32_t(kWindowModal | kWindowTakesFocus));
}

TEST_F(WindowTree, ScreenRectAddsEveryAncestor)
{
    modal->SetPosition(5, 6);
    Probe* panel = Add(modal, "panel", {100, 50, 300, 250});
    Probe* leaf = Add(panel, "leaf", {10, 20, 30, 40});
    // Each ancestor's offset is added: x = 5 + 100 + 10 = 115 and y = 6 + 50 + 20 = 76. The 20 x
    // 20 size then gives 135, 96.
    EXPECT_EQ(leaf->GetScreenRect(), TRect(115, 76, 135, 96));
    EXPECT_EQ(leaf->LocalToScreen(TPoint(1, 2)), TPoint(116, 78));
    EXPECT_EQ(leaf->ScreenToLocal(TPoint(116, 78)), TPoint(1, 2));
    EXPECT_EQ(leaf->GetLocalRect(), TRect(0, 0, 20, 20));
}

TEST_F(WindowTree, HitTestingSkipsWindowsUnderAHiddenAncestor)
{
    Probe* panel = Add(modal, "panel", {100, 100, 300, 300});
    Probe* button = Add(panel, "button", {10, 10, 50, 50});
    EXPECT_EQ(modal->FindWindowAt(TPoint(120, 120), -1), button);
    panel->SetFlags(panel->GetFlags() & ~kWindowShown);
    EXPECT_EQ(modal->FindWindowAt(TPoint(120, 120), -1), modal);
    EXPECT_FALSE(button->IsVisibleInTree());
    panel->SetFlags(panel->GetFlags() | kWindowShown);
    EXPECT_TRUE(button->IsVisibleInTree());
    // Depth limits: 0 finds nothing, 1 stops at the first level.
    EXPECT_EQ(modal->FindWindowAt(TPoint(120, 120), 0), nullptr);
    EXPECT_EQ(modal->FindWindowAt(TPoint(500, 500), 1), modal);
    // The point at 120,120 lies in the button, three levels down; with depth 2 the search reports
    // null rather than settling on the panel.
    EXPECT_EQ(modal->FindWindowAt(TPoint(120, 120), 2), nullptr);
}

TEST_F(WindowTree, TheTopmostChildIsHitFirstAndEdgesAreExclusive)
{
    Probe* below = Add(modal, "below", {0, 0, 100, 100});
    Probe* above = Add(modal, "above", {50, 50, 150, 150});
    // Children added later lie on top. At 49,49 the point is just outside "above", which starts at
    // 50, so "below" is hit.
    EXPECT_EQ(modal->ChildAt(TPoint(60, 60)), above);
    EXPECT_EQ(modal->ChildAt(TPoint(49, 49)), below);
    // Right and bottom edges are exclusive, and with no child at the point the parent returns
    // itself.
    EXPECT_EQ(modal->ChildAt(TPoint(150, 150)), modal);
}

TEST_F(WindowTree, VisibilityNeedsAModalWindowAtTheTopOfTheChain)
{
    TWindow detached;
    auto* child = new TWindow();
    detached.AddChild(child, false);
    EXPECT_FALSE(child->IsVisibleInTree());
    EXPECT_EQ(child->GetModal(), nullptr);
    // Hit testing decides such a chain by its last window instead.
    child->SetSize(10, 10);
    EXPECT_EQ(detached.ChildAt(TPoint(1, 1)), child);
    Probe* inside = Add(modal, "inside", {});
    EXPECT_EQ(inside->GetModal(), modal);
    // GetModal finds the nearest modal ancestor, never the window itself, so the top modal gets
    // null.
    EXPECT_EQ(modal->GetModal(), nullptr);
}

class Refusing : public TWindow
{
public:
    bool OnActivate() override { return false; }
};

TEST_F(WindowTree, AChildThatRefusesActivationIsDetachedAgain)
{
    auto* child = new Refusing();
    // Refusal leaves the child with no parent, so the same object can be added again without
    // activation.
    EXPECT_FALSE(modal->AddChild(child, true));
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_TRUE(modal->GetChildren().empty());
    EXPECT_TRUE(modal->AddChild(child, false));
    EXPECT_EQ(modal->GetChildren().front(), child);
}

TEST_F(WindowTree, IdStringIsEightHexCharacters)
{
    TWindow a;
    TWindow b;
    // Ids count up by one with each window constructed.
    EXPECT_EQ(b.GetId(), a.GetId() + 1);
    TString id = a.GetIdString();
    EXPECT_EQ(id.Length(), 8);
    EXPECT_EQ(id, TString::Format("%8x", static_cast<unsigned>(a.GetId())));
}

class Collect : public TWindowSpider
{
public:
    explicit Collect(TWindow* removeFrom = nullptr) : mRemoveFrom(removeFrom) {}
    // Records each visited name. It can also detach the visited window, and it returns false once
    // limit names are in, which ends the walk.
    bool Visit(TWindow* w) override
    {
        names.push_back(w->GetName().CStr());
        if (mRemoveFrom)
            mRemoveFrom->RemoveChild(w);
        return names.size() < limit;
    }
    std::vector<std::string> names;
    size_t limit = 100;

private:
    TWindow* mRemoveFrom;
};

TEST_F(WindowTree, WalkChildrenOrderRemovalAndStop)
{
    Add(modal, "a", {});
    Add(modal, "b", {});
    Add(modal, "c", {});
    Collect front;
    // false walks front to back, newest child first; true walks back to front.
    modal->WalkChildren(front, false);
    EXPECT_EQ(front.names, (std::vector<std::string>{"c", "b", "a"}));
    Collect back;
    back.limit = 2;
    modal->WalkChildren(back, true);
    EXPECT_EQ(back.names, (std::vector<std::string>{"a", "b"}));
    // The removing walk detaches every child without deleting it, so the pointers are kept here
    // and deleted at the end.
    std::vector<TWindow*> children(modal->GetChildren().begin(), modal->GetChildren().end());
    Collect removing(modal);
    // Detaching the window being visited does not make the walk skip the next sibling.
    modal->WalkChildren(removing, true);
    EXPECT_EQ(removing.names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(modal->GetChildren().empty());
    for (TWindow* child : children)
        delete child;
}

TEST_F(WindowTree, DeleteChildrenDefersTheDeletion)
{
    Add(modal, "a", {});
    Add(modal, "b", {});
    modal->DeleteChildren();
    EXPECT_TRUE(modal->GetChildren().empty());
    EXPECT_TRUE(std::none_of(journal.begin(), journal.end(),
                             [](const std::string& s) { return s.find("deleted") != std::string::npos; }));
    // Deletion waits until the manager handles its next event.
    manager.HandleEvent(Event(kEventMouseMove, 1, 1));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "a:deleted"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "b:deleted"), journal.end());
}

TEST_F(WindowTree, FitToChildrenTakesTheLargestEdges)
{
    Probe* panel = Add(modal, "panel", {0, 0, 10, 10});
    Add(panel, "a", {5, 5, 40, 20});
    Add(panel, "b", {0, 30, 20, 70});
    panel->FitToChildren();
    // The largest right edge is max(40, 20) = 40 and the largest bottom is max(20, 70) = 70. The
    // panel's own origin stays at 0,0.
    EXPECT_EQ(panel->GetRect(), TRect(0, 0, 40, 70));
}

// --- Input dispatch ---------------------------------------------------------------------------

TEST_F(WindowTree, UnhandledReleaseReachesTheSiblingBeneathBeforeTheParent)
{
    Probe* panel = Add(modal, "panel", {0, 0, 400, 400});
    Probe* beneath = Add(panel, "beneath", {100, 100, 300, 300}, {kEventLeftUp});
    Add(beneath, "inner", {10, 10, 50, 50}, {kEventLeftUp});
    Probe* top = Add(panel, "top", {120, 120, 200, 200});
    // Nothing handles the release at "top", so the window beneath at that point gets it. In panel
    // space the point is 120 + 5 = 125, which is 25,25 in "beneath" and 15,15 in "inner".
    EXPECT_TRUE(Dispatch(top, kEventLeftUp, 5, 5));
    // The point went to the deepest window beneath, in that window's own coordinates.
    EXPECT_EQ(journal, (Journal{"top:up(5,5)", "inner:up(15,15)"}));
}

TEST_F(WindowTree, UnhandledEventsBubbleUpToTheModalWindow)
{
    Probe* panel = Add(modal, "panel", {100, 100, 400, 400});
    Probe* leaf = Add(panel, "leaf", {10, 10, 50, 50});
    // Each step up adds the child's offset: leaf's 10,10 turns 1,2 into 11,12. Nothing handles a
    // move, so Dispatch returns false.
    EXPECT_FALSE(Dispatch(leaf, kEventMouseMove, 1, 2));
    EXPECT_EQ(journal, (Journal{"leaf:move(1,2)", "panel:move(11,12)"}));
}

TEST_F(WindowTree, KeysDoNotFallThroughToSiblings)
{
    Probe* panel = Add(modal, "panel", {0, 0, 400, 400}, {kEventKeyDown});
    Add(panel, "corner", {0, 0, 50, 50}, {kEventKeyDown});
    Probe* edit = Add(panel, "edit", {100, 100, 200, 200});
    // The key skips the sibling "corner" even though corner handles keys, and goes only up to the
    // parent.
    EXPECT_TRUE(Dispatch(edit, kEventKeyDown, 0, 0, 'A'));
    EXPECT_EQ(journal, (Journal{"edit:key(65)", "panel:key(65)"}));
}

TEST_F(WindowTree, PressFocusesTheNearestFocusableAncestorEvenWhenHandled)
{
    Probe* panel = Add(modal, "panel", {0, 0, 400, 400});
    // After this the panel counts as focusable, so a press on any descendant focuses it.
    panel->TakeFocus();
    Probe* child = Add(panel, "child", {10, 10, 50, 50}, {kEventLeftDown});
    EXPECT_TRUE(Dispatch(child, kEventLeftDown, 1, 1));
    EXPECT_EQ(manager.GetFocus(), panel);
    EXPECT_EQ(journal, (Journal{"child:down(1,1)", "panel:focus"}));
    // A press on a window with no focusable ancestor below the modal focuses the modal.
    Probe* other = Add(modal, "other", {500, 0, 600, 100});
    Dispatch(other, kEventLeftDown, 1, 1);
    EXPECT_EQ(manager.GetFocus(), modal);
}

TEST_F(WindowTree, UnicodeCharacterFallsBackToOnCharForOneByte)
{
    Probe* w = Add(modal, "w", {0, 0, 10, 10}, {kEventCharAnsi});
    // 'q' fits in one byte, so OnChar also gets it as 113.
    EXPECT_TRUE(Dispatch(w, kEventCharUnicode, 0, 0, 'q'));
    EXPECT_EQ(journal, (Journal{"w:text(q)", "w:char(113)"}));
    journal.clear();
    // Two UTF-8 bytes: no OnChar; the event bubbles instead.
    Dispatch(w, kEventCharUnicode, 0, 0, 0xe9);
    EXPECT_EQ(journal.front(), "w:text(\xc3\xa9)");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "w:char(233)"), 0);
}

TEST_F(WindowTree, UnhandledInputAtTheModalWindowBecomesPressAnyKey)
{
    SetSetting("overlaymouse", "0");
    Probe* w = Add(modal, "w", {0, 0, 10, 10});
    EXPECT_FALSE(Dispatch(w, kEventLeftUp, 1, 1));
    EXPECT_FALSE(Dispatch(w, kEventKeyDown, 0, 0, 'K'));
    EXPECT_FALSE(Dispatch(w, kEventMouseMove, 1, 1));
    FakeScript script;
    manager.SetScript(&script);
    manager.ProcessMessages();
    // Only the release and the key reach the script, each as a message of kind 4; the unhandled
    // move posts nothing.
    EXPECT_EQ(script.messages, (std::vector<std::string>{"4,mouse:up", "4,raw:K"}));
    // With the overlay taking the mouse the tree posts nothing itself.
    SetSetting("overlaymouse", "1");
    Dispatch(w, kEventLeftUp, 1, 1);
    manager.ProcessMessages();
    EXPECT_EQ(script.messages.size(), 2u);
    // The setting is global, so it is restored here to keep it from reaching later tests. The
    // local script is unlinked before it goes out of scope.
    SetSetting("overlaymouse", "0");
    manager.SetScript(nullptr);
}

// --- Destruction and animation ------------------------------------------------------------------

TEST_F(WindowTree, DestroyedWindowsAreForgottenByTheManager)
{
    Probe* w = Add(modal, "w", {0, 0, 10, 10});
    manager.SetFocus(w);
    manager.AddHover(w);
    modal->SetFocusChild(w);
    modal->RemoveChild(w);
    delete w;
    // Deleting the window clears each reference the manager and modal kept to it; w is only
    // compared afterwards, never dereferenced.
    EXPECT_EQ(manager.GetFocus(), nullptr);
    EXPECT_FALSE(manager.IsHovering(w));
    EXPECT_EQ(modal->GetFocusChild(), nullptr);
}

// Set before the tree is built, so every clock in it counts manual time.
struct ManualClock
{
    ManualClock()
    {
        os::UseManualClock(true);
        os::SetManualTime(1000);
    }
    ~ManualClock() { os::UseManualClock(false); }
};

// ManualClock is listed first, so it is constructed before WindowTree and its modal's clock.
class AnimationTest : private ManualClock, public WindowTree {};

TEST_F(AnimationTest, RunsOnTheModalClockAndStopsWhileAModalLiesAbove)
{
    Probe* w = Add(modal, "w", {0, 0, 10, 10});
    w->SetAnimTiming(10, true, true, false);
    ASSERT_NE(w->GetAnim(), nullptr);
    EXPECT_EQ(w->GetAnim()->GetClock(), &modal->GetClock());
    os::AdvanceManualTime(10);
    manager.HandleEvent(Event(kEventIdle));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "w:animate"), 1);
    auto* dialog = new ModalProbe(journal, "dialog");
    manager.PushModal(dialog);
    os::AdvanceManualTime(100);
    // Even running the modal's tasks directly adds no frame while the dialog is above.
    modal->RunTasks(0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "w:animate"), 1);
    // DoPopModal resumes the modal clock, so animation carries on.
    manager.DoPopModal("dialog");
    os::AdvanceManualTime(10);
    manager.HandleEvent(Event(kEventIdle));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "w:animate"), 2);
}

TEST_F(AnimationTest, AWindowAndItsTaskForgetEachOther)
{
    Probe* w = Add(modal, "w", {0, 0, 10, 10});
    TWindowAnim* anim = w->GetAnim();
    modal->RemoveChild(w);
    delete w;
    EXPECT_EQ(anim->GetWindow(), nullptr);
    // With its window gone, the task does no work and reports false.
    EXPECT_FALSE(anim->Animate());
    // The list drops the orphaned task on its next pass.
    ASSERT_EQ(modal->GetTaskCount(), 1u);
    modal->RunTasks(0);
    EXPECT_EQ(modal->GetTaskCount(), 0u);
    TWindow outside;
    // A window outside any modal gets no animation task.
    EXPECT_EQ(outside.GetAnim(), nullptr);
}

}  // namespace
