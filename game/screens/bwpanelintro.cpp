/*
 * Adds a winking sprite to the level-introduction panel. The sprite is built in Init, kept hidden
 * while the panel enters, placed and played by OnEntered, and hidden again by HideIntro before the
 * shared exit begins.
 */
#include "game/screens/bwpanelintro.h"

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/renderer.h"
#include "engine/ui/windowstyle.h"
#include "game/app/resourcemanager.h"

namespace {

constexpr int kWinkLayer = 100;

}  // namespace

TBWPanelIntro::TBWPanelIntro()
    : TBWPanel("start", "audio/sfx/game_interface/panel_appear.ogg",
               {"SetPauseMenuCanShow(true)", "SetConfirmExitCanShow(true)", "SetGamePause(false)", "CloseWindow()"})
{
}

TBWPanelIntro::~TBWPanelIntro() = default;

void TBWPanelIntro::Init(const TWindowStyle& style)
{
    // Built before TBWPanel::Init runs, so the sprite exists whenever it is drawn.
    mWink = TAnimatedSprite::Create(kWinkLayer);
    if (TResourceManager* resources = TResourceManager::Get())
        mWink->SetTexture(resources->GetTextureCopy("ui/levelintro/zib_wink"));
    mWink->SetVisible(false);
    // Subclasses can supply a clock here; TBWPanelStart uses it so the wink stops when the panel
    // sprites are paused.
    if (TClock* clock = GetWinkClock())
        mWink->SetClock(clock);
    mWinkX = style.GetString("wink_x", TString()).ToFloat();
    mWinkY = style.GetString("wink_y", TString()).ToFloat();
    TBWPanel::Init(style);
}

void TBWPanelIntro::PostDraw()
{
    TBegin2dScope scope;
    mWink->Draw(TDrawParams(), -1);
}

void TBWPanelIntro::HideIntro()
{
    mWink->SetVisible(false);
    Hide();
}

void TBWPanelIntro::OnEntered()
{
    TBWPanel::OnEntered();
    // Uses the position read from the style keys "wink_x" and "wink_y" in Init.
    mWink->params.transform[2] = TVec3(mWinkX, mWinkY, 1.0f);
    mWink->SetVisible(true);
    mWink->Play("DoAnim");
}
