/*
 * Provides the shared behaviour of the game's modal panels. Init reads the enter and exit curves
 * from the style and builds the black overlay. PostInit starts the enter curve. Each Animate moves
 * the "panel" child and sets the overlay alpha from the active curve. When the enter curve ends,
 * OnEntered shows the buttons. When Hide has switched to the exit curve and that curve ends,
 * OnLeaving, the exit strings and OnLeft run in that order.
 */
#include "game/screens/bwpanel.h"

#include "engine/graphics/drawparams.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/platform/platform.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"
#include "engine/ui/windowstyle.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/utils.h"
#include "game/sim/bezierfunctionunion.h"

namespace {

// The panels move on the timer that no pause stops.
constexpr int kPanelTimer = 4;

}  // namespace

void PlayPanelSound(const char* name)
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound(name);
}

TBWPanel::TBWPanel(const char* button, const char* openSound, std::vector<const char*> exitStrings)
    : mButton(button), mOpenSound(openSound), mExitStrings(std::move(exitStrings))
{
}

TBWPanel::~TBWPanel() = default;

void TBWPanel::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    mEnterCurve.reset(TBezierFunctionUnion::Create(style.GetString("enter_curve", TString())));
    mExitCurve.reset(TBezierFunctionUnion::Create(style.GetString("exit_curve", TString())));
    TResourceManager* resources = TResourceManager::Get();
    // Created even without a resource manager; Draw and Animate use mOverlay without checking it.
    mOverlay = TSprite::Create(0, resources ? resources->GetTexture("ui/surfaces/black") : nullptr);
    mOverlay->params = TDrawParams(TVec2(400, 300), 0.0f, 400.0f, 0);
    SetAnimTiming(0, true, true, false);
    if (TModalWindow* modal = GetModal())
        modal->SetFocusChild(this);
    TPlatform* platform = GetPlatform();
    // Shows the arrow cursor only when both the resource manager and the platform exist.
    if (auto arrow = resources && platform ? resources->GetPermanentTexture("cursor/arrow") : nullptr)
        platform->SetCursor(arrow, 1, 1, false);
}

void TBWPanel::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    mCurrentCurve = mEnterCurve.get();
    mCurrentCurve->Start(false);
    // The buttons stay hidden until the enter curve has finished, so they cannot be clicked while
    // the panel is still moving.
    ShowButtons(false);
    if (mOpenSound)
        PlayPanelSound(mOpenSound);
}

void TBWPanel::Draw()
{
    // Skips the 2D pass entirely while the overlay is fully transparent.
    if (mOverlay->params.alpha <= 0)
        return;
    TBegin2dScope scope;
    mOverlay->Draw(TDrawParams(), -1);
}

bool TBWPanel::Animate()
{
    TUtils* utils = TUtils::Get();
    // Ticks the shared timers from inside the panel, so they keep advancing while the modal panel
    // is open.
    utils->TickTimers();
    float dt = utils->mTimers[kPanelTimer].GetDelta();
    if (TBezierFunctionUnion* curve = mCurrentCurve) {
        curve->Advance(dt);
        int x = static_cast<int>(curve->GetValue("x_coord", 0));
        int y = static_cast<int>(curve->GetValue("y_coord", 0));
        if (TWindow* panel = FindChild("panel"))
            panel->SetPosition(x - panel->GetWidth() / 2, y - panel->GetHeight() / 2);
        mOverlay->params.alpha = curve->GetValue("alpha", 0);
        if (curve->IsFinished()) {
            // Cleared before the callbacks run, so IsEntering and IsLeaving already return false
            // inside them, and the finished curve is not handled twice.
            mCurrentCurve = nullptr;
            if (curve == mEnterCurve.get()) {
                OnEntered();
            } else {
                OnLeaving();
                // The last string closes the modal window; nothing of the panel is used after it.
                std::vector<const char*> strings = GetExitStrings();
                for (const char* text : strings)
                    RunScript(text);
                OnLeft();
            }
        }
    }
    MarkScreenDirty();
    return true;
}

void TBWPanel::Hide()
{
    // Restarts the exit curve from its beginning. Hiding the button right away means a second
    // click cannot call Hide again.
    mCurrentCurve = mExitCurve.get();
    mCurrentCurve->Start(false);
    ShowChild(mButton, false);
    PlayPanelSound("audio/sfx/game_interface/panel_disappear.ogg");
}

bool TBWPanel::IsEntering() const
{
    return mCurrentCurve && mCurrentCurve == mEnterCurve.get();
}

bool TBWPanel::IsLeaving() const
{
    return mCurrentCurve && mCurrentCurve == mExitCurve.get();
}

float TBWPanel::GetOverlayAlpha() const
{
    return mOverlay->params.alpha;
}

void TBWPanel::OnEntered()
{
    ShowButtons(true);
}

void TBWPanel::ShowButtons(bool show)
{
    ShowChild(mButton, show);
}

void TBWPanel::ShowChild(const char* name, bool show)
{
    if (TWindow* child = FindChild(name))
        child->SetFlags(show ? child->GetFlags() | kWindowShown : child->GetFlags() & ~kWindowShown);
}

void TBWPanel::RunScript(const char* text)
{
    TWindowManager* manager = GetWindowManager();
    // Does nothing when there is no window manager or no script.
    if (manager && manager->GetScript())
        manager->GetScript()->DoLuaString(text);
}
