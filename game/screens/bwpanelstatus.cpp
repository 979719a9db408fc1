/*
 * Shows the in-level status: score texts, the goal and expert bars, the timer dial and the endless
 * upgrade button. Init builds the sprites and registers a callback that reports the dial and bar
 * bounds. Each Animate steps the slide and then refreshes the dial, the upgrade button, the texts
 * and the bars from the user data. Draw paints the bars, and PostDraw paints the dial in story
 * games only. Many parts appear only in the story mode (game mode 0).
 */
#include "game/screens/bwpanelstatus.h"

#include <algorithm>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"
#include "engine/ui/windowtree.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/app/utils.h"
#include "game/screens/bwpanel.h"
#include "game/sim/gametext.h"

namespace {

constexpr int kDialLayer = 700;
constexpr int kGoalBarLayer = 700;
constexpr int kExpertBarLayer = 710;
constexpr int kBarBackLayer = 600;

TUserData& StatusData()
{
    return *TUserData::Get();
}

bool IsStoryGame()
{
    // Game mode 0 is the story game; any other mode is treated as endless.
    return StatusData().GetCurrGameMode() == 0;
}

void Show(TWindow* window, bool show)
{
    if (window)
        window->SetFlags(show ? window->GetFlags() | kWindowShown : window->GetFlags() & ~kWindowShown);
}

std::shared_ptr<TTexture> StatusTexture(const char* name)
{
    TResourceManager* resources = TResourceManager::Get();
    return resources ? resources->GetTextureCopy(name) : nullptr;
}

}  // namespace

TBWPanelStatus::TBWPanelStatus() = default;

TBWPanelStatus::~TBWPanelStatus()
{
    // Removes the callback registered in Init, which captures this and would otherwise outlive the
    // panel.
    SetDrawnPictures(this, nullptr);
}

void TBWPanelStatus::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    mSlide.Init(*this, style);
    mTimerDial = TAnimatedSprite::Create(kDialLayer);
    mTimerDial->params.blendMode = 0;
    mTimerDial->SetTexture(StatusTexture("ui/surfaces/timer"));
    mTimerDial->params.transform[2] = TVec3(static_cast<float>(style.GetInt("timer_pos_x", 0)),
                                            static_cast<float>(style.GetInt("timer_pos_y", 0)), 1.0f);
    // The screen check looks for a dial or a bar cut by the frame's edge, where the time left or the
    // score cannot be read.
    SetDrawnPictures(this, [this] {
        TDrawnPictures shown;
        // The dial counts only while it is visible and only in story games, which matches when
        // PostDraw draws it.
        if (mTimerDial->IsVisible() && IsStoryGame())
            shown.emplace_back("timer", mTimerDial->GetBounds(TDrawParams(), -1));
        // The null check is needed because the callback is registered before mBarBack is created
        // further down in Init.
        if (mBarBack)
            shown.emplace_back("score bar", mBarBack->GetBounds(TDrawParams(), -1));
        return shown;
    });
    TVec2 at(static_cast<float>(style.GetInt("progress_pos_x", 0)), static_cast<float>(style.GetInt("progress_pos_y", 0)));
    mGoalBar = MakeBar(kGoalBarLayer, "ui/surfaces/progress_score", true);
    if (const auto& texture = mGoalBar->GetTexture()) {
        // Both filled bars use the goal texture's size; if the texture is missing, the size keeps
        // its initial value.
        mBarWidth = texture->GetWidth();
        mBarHeight = texture->GetHeight();
    }
    mExpertBar = MakeBar(kExpertBarLayer, "ui/surfaces/progress_score_expert", true);
    // The filled bars are drawn turned about their far corner, so a band of the image's lowest
    // rows grows upwards from the bar's foot.
    for (TAnimatedSprite* bar : {mGoalBar.get(), mExpertBar.get()}) {
        bar->params.transform[2] = TVec3(at.x + static_cast<float>(mBarWidth), at.y + static_cast<float>(mBarHeight), 1.0f);
        // The starting rect has its bottom equal to mBarHeight, which GetGoalFill reads as a fill
        // of 0; UpdateBars below sets the real fill.
        bar->params.sourceRect = TRect(mBarWidth, mBarHeight, mBarWidth, mBarHeight);
    }
    mBarBack = MakeBar(kBarBackLayer, "ui/surfaces/progress_score_back", false);
    mBarBack->params.transform[2] = TVec3(at.x, at.y, 1.0f);
    // One unit of fill is one pixel row, so a full bar fills the whole texture height.
    mGoalFillRange = mExpertFillRange = mBarHeight;
    UpdateBars();
    SetAnimTiming(0, true, true, false);
}

std::shared_ptr<TAnimatedSprite> TBWPanelStatus::MakeBar(int layer, const char* image, bool filled)
{
    std::shared_ptr<TAnimatedSprite> bar = TAnimatedSprite::Create(layer);
    bar->params.blendMode = 0;
    bar->SetTexture(StatusTexture(image));
    // Only filled bars clip to a source rect; the background is drawn whole.
    bar->params.flags = kDrawPivot | (filled ? kDrawSourceRect : 0);
    return bar;
}

void TBWPanelStatus::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    mUpgradeButton = FindChild("upgradebutton");
    Show(mUpgradeButton, false);
    // Endless games keep the "upgrade" child; story games hide it for the whole level.
    if (IsStoryGame())
        Show(FindChild("upgrade"), false);
}

void TBWPanelStatus::SlideIn()
{
    mSlide.SlideIn();
    HidePause();
    TWindow* level = FindChild("level");
    if (level && level->IsKindOf(TText::ClassId())) {
        // The level number is always written, but it is shown only in story games.
        static_cast<TText*>(level)->SetLabel(GameText("level", TString::Format("%d", StatusData().GetCurrLevelNum())));
        Show(level, IsStoryGame());
    }
}

void TBWPanelStatus::SlideOut()
{
    mSlide.SlideOut();
    HidePause();
}

void TBWPanelStatus::HidePause()
{
    Show(FindChild("pause"), false);
    TWindow* under = FindChild("underpause");
    // The alpha is set back to 1 whenever the panel slides in or out.
    if (under && under->IsKindOf(TImage::ClassId()))
        static_cast<TImage*>(under)->SetAlpha(1.0f);
}

// A goal of 0 fills once something is earned (nothing earned leaves it empty); an expert target
// equal to the goal fills once the score is there.
void TBWPanelStatus::UpdateBars()
{
    TUserData& data = StatusData();
    uint32_t s = data.GetLevelScore();
    uint32_t g = static_cast<uint32_t>(data.GetLevelGoal());
    uint32_t e = static_cast<uint32_t>(data.GetLevelExpert());
    // Example: score 150, goal 100, expert 300 gives r = min(1.5, 1) = 1, a full goal bar.
    float r = g == 0 ? (s > 0 ? 1.0f : 0.0f) : std::min(static_cast<float>(s) / static_cast<float>(g), 1.0f);
    SetFill(*mGoalBar, static_cast<int>(r * static_cast<float>(mGoalFillRange)));
    int expertFill = 0;
    // The expert bar fills only once the goal bar is full; continuing the example, above 50 over
    // span 200 gives q 0.25, or 50 rows of a 200-row bar.
    if (r == 1.0f) {
        int32_t above = static_cast<int32_t>(s - g);
        int32_t span = static_cast<int32_t>(e - g);
        float q = span == 0 ? (above >= 0 ? 1.0f : 0.0f) : std::min(static_cast<float>(above) / static_cast<float>(span), 1.0f);
        expertFill = static_cast<int>(q * static_cast<float>(mExpertFillRange));
    }
    SetFill(*mExpertBar, expertFill);
}

void TBWPanelStatus::SetFill(TAnimatedSprite& bar, int fill)
{
    // The fill is stored as bottom = mBarHeight − fill; e.g. height 200 and fill 50 give bottom
    // 150, and GetGoalFill returns 200 − 150 = 50.
    bar.params.sourceRect = TRect(mBarWidth, mBarHeight, 0, mBarHeight - fill);
}

int TBWPanelStatus::GetGoalFill() const
{
    return mBarHeight - mGoalBar->params.sourceRect.bottom;
}

int TBWPanelStatus::GetExpertFill() const
{
    return mBarHeight - mExpertBar->params.sourceRect.bottom;
}

bool TBWPanelStatus::Animate()
{
    mSlide.Step(*this, TUtils::Get()->mTimers[kPanelSlideTimer].GetDelta());
    UpdateDial();
    UpdateUpgradeButton();
    UpdateTexts();
    UpdateBars();
    MarkScreenDirty();
    return true;
}

void TBWPanelStatus::UpdateDial()
{
    TUserData& data = StatusData();
    float total = data.mLevelTime;
    // f is the fraction of the level time already used; a total of 0 counts as nothing used.
    float f = total == 0 ? 0.0f : 1.0f - data.GetLevelTime() / total;
    // Example: total 120, 30 left and 11 frames give f 0.75 and frame int(7.5) = 7.
    int frame = static_cast<int>(f * static_cast<float>(mTimerDial->GetFrameCount() - 1));
    // A negative frame, which happens when more time is left than the total, hides the dial, as do
    // endless games.
    bool shown = frame >= 0 && IsStoryGame();
    mTimerDial->SetVisible(shown);
    if (shown)
        mTimerDial->SetCurrentFrame(frame);
}

void TBWPanelStatus::UpdateUpgradeButton()
{
    TUserData& data = StatusData();
    bool offered = !IsStoryGame() && data.mEndlessUpgradeCredits > 0 && data.mEndlessUpgradesLeft > 0;
    // The sound plays only when the button goes from hidden to shown, not on every frame it stays
    // visible.
    if (offered && mUpgradeButton && !mUpgradeButton->IsVisibleInTree())
        PlayPanelSound("audio/sfx/game_interface/upgrade.ogg");
    Show(mUpgradeButton, offered);
}

void TBWPanelStatus::UpdateTexts()
{
    TUserData& data = StatusData();
    auto text = [this](const char* name) -> TText* {
        TWindow* child = FindChild(name);
        return child && child->IsKindOf(TText::ClassId()) ? static_cast<TText*>(child) : nullptr;
    };
    uint32_t score = data.GetLevelScore();
    if (TText* shown = text("score"))
        shown->SetLabel(TString::Format("%d", static_cast<int>(score)));
    // In endless games expert is always false, so the goal label and the goal number are shown.
    bool expert = IsStoryGame() && score >= static_cast<uint32_t>(data.GetLevelGoal());
    Show(text("goal"), !expert);
    Show(text("expert"), expert);
    if (TText* target = text("goal_expert_score"))
        target->SetLabel(TString::Format("%d", expert ? data.GetLevelExpert() : data.GetLevelGoal()));
    // The "open" and "closed" labels switch when the level time left reaches zero, and they are
    // shown only in story games.
    bool open = data.GetLevelTime() != 0;
    Show(text("open"), IsStoryGame() && open);
    Show(text("closed"), IsStoryGame() && !open);
}

void TBWPanelStatus::Draw()
{
    TBegin2dScope scope;
    mBarBack->Draw(TDrawParams(), -1);
    mGoalBar->Draw(TDrawParams(), -1);
    // Drawn last, the expert bar lies over the goal bar.
    mExpertBar->Draw(TDrawParams(), -1);
}

void TBWPanelStatus::PostDraw()
{
    // The timer dial is drawn only in story games.
    if (!IsStoryGame())
        return;
    TBegin2dScope scope;
    mTimerDial->Draw(TDrawParams(), -1);
}
