/*
 * Shared base of the loading windows. Init places the progress dial at the style's progress_pos_x
 * and progress_pos_y and binds SetProgress for the scripts. Animate calls StartLoading once, then
 * runs one resource-manager load step per frame and marks the screen for redraw. SetProgress
 * clamps the percent, maps it to a dial frame, and calls FinishLoading on the second 100 in a row.
 */
#include "game/screens/loadingwindow.h"

#include <algorithm>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/renderer.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"
#include "game/app/resourcemanager.h"

namespace {

constexpr int kLoadingDialLayer = 10;

}  // namespace

TLoadingWindow::~TLoadingWindow() = default;

void TLoadingWindow::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    // An interval of 0 makes Animate, and so a load step, run every frame.
    SetAnimTiming(0, true, true, false);
    if (TModalWindow* modal = GetModal())
        modal->SetFocusChild(this);
    int x = style.GetInt("progress_pos_x", 0);
    int y = style.GetInt("progress_pos_y", 0);
    mDial = TAnimatedSprite::Create(kLoadingDialLayer);
    mDial->params.blendMode = 0;
    mDial->SetTexture(GetDialTexture());
    mDial->params.transform[2] = TVec3(static_cast<float>(x), static_cast<float>(y), 1.0f);
    mScriptFunctions.Bind("SetProgress", this, &TLoadingWindow::SetProgress);
    // Starts the dial at frame 0 before any step has reported.
    SetProgress(0);
}

void TLoadingWindow::PostDraw()
{
    TBegin2dScope scope;
    mDial->Draw(TDrawParams(), -1);
}

bool TLoadingWindow::Animate()
{
    if (!mStarted) {
        mStarted = true;
        StartLoading();
    }
    if (TResourceManager* resources = TResourceManager::Get())
        resources->LoadStep();
    MarkScreenDirty();
    return true;
}

// At 100 % the dial shows its last frame: a frame index past the end would leave the animation
// on whatever frame it showed before, an empty dial when nothing was queued.
void TLoadingWindow::SetProgress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    bool wasFull = mFull;
    mFull = percent == 100;
    // Only a 100 that follows a 100 finishes the load; the first one just sets mFull. Any report
    // below 100 in between resets the count.
    if (mFull && wasFull)
        FinishLoading();
    unsigned frames = static_cast<unsigned>(mDial->GetFrameCount());
    // frame = percent * frames / 100, capped at frames - 1. With 20 frames, 50 % gives frame 10,
    // and 100 % gives 20, capped to 19.
    unsigned frame = std::min(static_cast<unsigned>(percent) * frames / 100u, frames - 1);
    mDial->SetCurrentFrame(static_cast<int>(frame));
}

void TLoadingWindow::RunScript(const TString& text)
{
    TWindowManager* manager = GetWindowManager();
    // Does nothing without a window manager.
    if (manager)
        manager->RunLuaInWindow(GetModal(), text);
}
