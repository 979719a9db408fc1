#include <gtest/gtest.h>

#include "engine/graphics/displayhost.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/os/time.h"
#include "engine/ui/screenwindow.h"
#include "tests/engine/ui/uitest.h"

using namespace uitest;

namespace {

std::string Text(const TRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Notes the clip rectangle and the viewport it is drawn with.
class ClipProbe : public Probe
{
public:
    using Probe::Probe;
    void Draw() override
    {
        TRenderer* renderer = TRenderer::Instance();
        TRect viewport;
        renderer->GetScreenRect(viewport);
        Probe::Draw();
        clips.push_back(Text(renderer->GetClipRect()) + " in " + Text(viewport));
    }
    std::vector<std::string> clips;
};

// A display host that keeps the process alive whatever the display decides.
class QuietDrawHost : public TDisplayHost
{
public:
    void ExitProcess(int) override {}
    void Sleep(int) override {}
};

// A windowless 800 x 600 display; the renderer's bottom clip rectangle is the whole screen, as the
// engine start sets it.
class Drawing : public ::testing::Test
{
protected:
    Drawing()
    {
        os::UseManualClock(true);
        os::SetManualTime(100000);
        renderer = TRenderer::Instance();
        renderer->GetDisplayHandler()->SetHost(&host);
        renderer->GetDisplayHandler()->SetDisplay(800, 600, false, true, false, false);
        renderer->PushClipRect(TRect(0, 0, 800, 600));
        screen = new TScreen();
        manager.SetScreen(screen);
        journal.clear();
    }
    ~Drawing() override
    {
        TRenderer::DestroyInstance();
        os::UseManualClock(false);
    }

    template <class T = Probe>
    T* Add(TWindow* parent, const char* name, TRect rect)
    {
        auto* probe = new T(journal, name, rect);
        parent->AddChild(probe, false);
        return probe;
    }

    QuietDrawHost host;
    Journal journal;
    FakePlatform platform;
    TWindowManager manager{&platform};
    TRenderer* renderer = nullptr;
    TScreen* screen = nullptr;
};

TEST_F(Drawing, TheScreenTakesTheDisplaySize)
{
    EXPECT_EQ(screen->GetRect(), TRect(0, 0, 800, 600));
}

TEST_F(Drawing, AFrameDrawsTheStackAndClearsTheDirtyMark)
{
    Add(screen, "w", {0, 0, 10, 10});
    manager.SetDirty();
    manager.Render();
    EXPECT_EQ(journal, (Journal{"w:draw", "w:postdraw"}));
    EXPECT_FALSE(manager.IsDirty());
    // Nothing changed since: no second frame, however long the wait.
    os::AdvanceManualTime(1000);
    manager.Render();
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(Drawing, ATreeDrawsParentThenChildrenBackToFrontThenPostDraw)
{
    Probe* panel = Add(screen, "panel", {0, 0, 400, 400});
    Add(panel, "back", {0, 0, 10, 10});
    Add(panel, "front", {0, 0, 10, 10});
    EXPECT_TRUE(panel->DrawTree());
    EXPECT_EQ(journal, (Journal{"panel:draw", "back:draw", "back:postdraw", "front:draw",
                                "front:postdraw", "panel:postdraw"}));
}

TEST_F(Drawing, AHiddenAncestorHidesTheSubtree)
{
    Probe* panel = Add(screen, "panel", {0, 0, 400, 400});
    Add(panel, "child", {0, 0, 10, 10});
    panel->SetFlags(panel->GetFlags() & ~kWindowShown);
    EXPECT_FALSE(panel->DrawTree());
    screen->DrawTree();
    EXPECT_TRUE(journal.empty());
}

TEST_F(Drawing, ModalChildrenAreLeftToTheManager)
{
    auto* dialog = new ModalProbe(journal, "dialog");
    manager.PushModal(dialog);
    Add(dialog, "inside", {0, 0, 10, 10});
    journal.clear();
    screen->DrawTree();
    EXPECT_TRUE(journal.empty());
}

TEST_F(Drawing, EachWindowDrawsInItsOwnViewportClippedByItsParents)
{
    auto* panel = Add<ClipProbe>(screen, "panel", {100, 100, 300, 300});
    auto* child = Add<ClipProbe>(panel, "child", {150, -20, 250, 50});
    auto* outside = Add<ClipProbe>(panel, "outside", {300, 300, 310, 310});
    screen->DrawTree();
    EXPECT_EQ(panel->clips, (std::vector<std::string>{"100,100,300,300 in 100,100,300,300"}));
    EXPECT_EQ(child->clips, (std::vector<std::string>{"250,100,300,150 in 250,80,350,150"}));
    // Wholly clipped away: takes part without drawing.
    EXPECT_TRUE(outside->clips.empty());
    EXPECT_TRUE(outside->DrawTree());
    // Everything pushed was popped again.
    EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 800, 600));
}

TEST_F(Drawing, TheStackIsDrawnFromTheHighestOpaqueScreenSizedModal)
{
    Add(screen, "on-screen", {0, 0, 10, 10});
    auto* lower = new ModalProbe(journal, "lower");
    manager.PushModal(lower);
    Add(lower, "in-lower", {0, 0, 10, 10});
    auto* cover = new ModalProbe(journal, "cover");
    manager.PushModal(cover);
    auto* background = Add(cover, "in-cover", {0, 0, 800, 600});
    background->SetFlags(background->GetFlags() | kWindowOpaque);
    background->SetSize(800, 600);  // registers it as covering the cover modal
    auto* top = new ModalProbe(journal, "top");
    manager.PushModal(top);
    top->SetSize(200, 100);
    Add(top, "in-top", {0, 0, 10, 10});
    journal.clear();
    manager.DrawModalStack();
    EXPECT_EQ(journal, (Journal{"in-cover:draw", "in-cover:postdraw", "in-top:draw",
                                "in-top:postdraw"}));

    journal.clear();
    manager.SetTopModalOnly(true);
    manager.DrawModalStack();
    EXPECT_EQ(journal, (Journal{"in-top:draw", "in-top:postdraw"}));

    journal.clear();
    platform.deviceValid = false;
    manager.DrawModalStack();
    EXPECT_TRUE(journal.empty());
}

TEST_F(Drawing, AWindowLeavingTakesTheCoversBelowItAlong)
{
    Add(screen, "on-screen", {0, 0, 10, 10});
    auto* cover = new ModalProbe(journal, "cover");
    manager.PushModal(cover);
    for (bool deleting : {false, true}) {
        auto* holder = Add(cover, "holder", {0, 0, 10, 10});
        auto* background = Add(holder, "background", {0, 0, 800, 600});
        background->SetFlags(background->GetFlags() | kWindowOpaque);
        background->SetSize(800, 600);
        ASSERT_TRUE(cover->GetFlags() & kWindowOpaque) << deleting;
        if (!deleting)
            cover->RemoveChild(holder);
        delete holder;
        EXPECT_FALSE(cover->GetFlags() & kWindowOpaque) << deleting;
        journal.clear();
        manager.DrawModalStack();
        EXPECT_EQ(journal, (Journal{"on-screen:draw", "on-screen:postdraw"})) << deleting;
    }
}

}  // namespace
