/*
 * Shows the running tutorial as a window with text, a hint window and two arrow sprites.
 * StartTutorial takes the step machine from the collection and runs its Begin; Animate then steps
 * it on each call and, when the frame moves, ShowFrame fills the text, places the hint, and turns
 * and moves the arrows. The panel hides by moving off screen to kAway, and closing runs the
 * machine's End once. Skip, bound to a script function, ends the run and records it in the user
 * data.
 */
#include "game/screens/tutorialpanel.h"

#include "engine/graphics/drawparams.h"
#include "engine/graphics/sprite.h"
#include "engine/ui/text.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/screens/metrics.h"
#include "game/screens/tutorial.h"

namespace {

constexpr int kArrowLayer = 2000;
const TVec2 kArrowAnchor(32, 75);
const TPoint kAway(-1000, -1000);

// The arrow picture points down; these turn it to point the frame's way.
float ArrowAngle(int direction)
{
    // Angles in radians: a quarter turn for left, three quarters for right, a half turn for up.
    switch (direction) {
    case TTutorialArrow::kLeft:
        return 1.5707964f;
    case TTutorialArrow::kRight:
        return 4.712389f;
    case TTutorialArrow::kUp:
        return 3.1415927f;
    default:
        return 0.0f;
    }
}

}  // namespace

TTutorialPanel::TTutorialPanel(const char* skipFunction, const char* hintName) : mHintName(hintName)
{
    mScriptFunctions.Bind(skipFunction, this, &TTutorialPanel::Skip);
    SetPosition(kAway);
}

TTutorialPanel::~TTutorialPanel()
{
    // Arrows added by HoldArrowSprites are taken out of the holder; a null arrow, as before Init,
    // is skipped.
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        for (const auto& arrow : mArrows) {
            if (arrow)
                holder->RemoveSprite(arrow);
        }
    }
}

void TTutorialPanel::Init(const TWindowStyle& style)
{
    // The window's name and layout come from the script like any other window's.
    TWindow::Init(style);
    TResourceManager* resources = TResourceManager::Get();
    for (auto& arrow : mArrows) {
        arrow = TSprite::Create(kArrowLayer, resources ? resources->GetTexture("ui/surfaces/tutorial_arrow1") : nullptr);
        // Rotation and placement work about kArrowAnchor in the arrow picture.
        arrow->params.flags |= kDrawPivot;
        arrow->params.pivot = kArrowAnchor;
        arrow->SetVisible(false);
    }
    SetAnimTiming(0, true, true, false);
}

void TTutorialPanel::StartTutorial(const TString& key, TBWLevel* level, TSHUpgradesList* list)
{
    mTutorial = mCollection.Find(key);
    if (mTutorial) {
        mTutorial->SetLevel(level);
        mTutorial->SetUpgradesList(list);
        mTutorial->Begin();
    }
    // An unknown key leaves mTutorial null, and Animate then does nothing.
    mSkipped = false;
}

void TTutorialPanel::HoldArrowSprites()
{
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        for (const auto& arrow : mArrows)
            holder->AddSprite(arrow);
    }
}

void TTutorialPanel::HideArrows()
{
    for (const auto& arrow : mArrows) {
        if (arrow)
            arrow->SetVisible(false);
    }
}

void TTutorialPanel::Show()
{
    mTextWindow = FindChild("tutorialtext");
    if (mTextWindow && mTextWindow->IsKindOf(TText::ClassId()))
        static_cast<TText*>(mTextWindow)->SetLabel(TString());
    SetPosition(0, 0);
    HideArrows();
    mVisible = true;
    MetricsStartTutorial();
}

void TTutorialPanel::Close()
{
    // Close runs End only for a shown panel; Animate calls End itself for one never shown.
    if (!mVisible)
        return;
    if (mTutorial)
        mTutorial->End();
    SetPosition(kAway);
    mVisible = false;
    HideArrows();
    MetricsStopTutorial();
}

void TTutorialPanel::Hide()
{
    Close();
    mTutorial = nullptr;
}

void TTutorialPanel::Skip()
{
    Hide();
    mSkipped = true;
    TUserData::Get()->mTutorial = 1;
}

bool TTutorialPanel::Animate()
{
    if (mSkipped || !mTutorial || !mTutorial->GetNode())
        return true;
    // With a frame count of 3, Step reaching frame 4 shows nothing, and the next call closes the
    // panel.
    if (mTutorial->GetFrame() > mTutorial->GetFrameCount()) {
        // A tutorial that never showed a frame still releases what its Begin locked.
        if (!mVisible)
            mTutorial->End();
        Hide();
        return true;
    }
    if (mTutorial->Advance() && mTutorial->GetFrame() <= mTutorial->GetFrameCount())
        ShowFrame();
    return true;
}

void TTutorialPanel::ShowFrame()
{
    if (!mVisible)
        Show();
    mTextWindow = FindChild("tutorialtext");
    if (mTextWindow && mTextWindow->IsKindOf(TText::ClassId()))
        static_cast<TText*>(mTextWindow)->SetLabel(mTutorial->LoadText());
    mHintPosition = TPoint(mTutorial->GetPanelX(), mTutorial->GetPanelY());
    TTutorialArrows arrows;
    mTutorial->GetArrows(arrows);
    HideArrows();
    for (int i = 0; i < 2; ++i) {
        if (!arrows.arrow[i].present || !mArrows[i])
            continue;
        float angle = ArrowAngle(arrows.arrow[i].direction);
        TSprite& sprite = *mArrows[i];
        // The transform keeps the last turn, so the old angle is undone before the new one: going
        // from up to left turns by minus pi, then by plus half pi.
        sprite.params.transform.Rotate(-mArrowAngles[i]).Rotate(angle);
        mArrowAngles[i] = angle;
        // The third row holds the position: the arrow's end point.
        sprite.params.transform[2] = TVec3(arrows.arrow[i].end, 1.0f);
        sprite.SetVisible(true);
    }
    // Advance then reports no change until Step moves the frame again.
    mTutorial->MarkShown();
    if (TWindow* hint = FindChild(mHintName))
        hint->SetPosition(mHintPosition);
}
