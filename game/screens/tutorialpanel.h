#pragma once

#include <memory>

#include "engine/ui/window.h"
#include "game/app/gamescript.h"
#include "game/screens/tutorialcollection.h"

class TBWLevel;
class TSHUpgradesList;
class TSprite;
class TTutorial;

// What the level's and the shop's tutorial panels share: the running step machine, the text of
// its frame, the hint child placed where the frame says and the two arrows drawn by the sprite
// holder over the screen. The panel waits off screen until the machine reaches its first frame,
// shows every frame the machine moves to, and closes once the frame passes the tutorial's last.
class TTutorialPanel : public TWindow {
public:
    ~TTutorialPanel() override;

    bool IsKindOf(TWindowCreator token) const override { return TWindow::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    bool Animate() override;

    void Show();
    // Ends the run: the machine's End when the panel was shown; the panel forgets the tutorial.
    void Hide();
    void HoldArrowSprites();

    bool IsShown() const { return mVisible; }
    bool IsSkipped() const { return mSkipped; }
    TTutorial* GetTutorial() const { return mTutorial; }
    const TPoint& GetHintPosition() const { return mHintPosition; }
    const std::shared_ptr<TSprite>& GetArrow(int index) const { return mArrows[index & 1]; }
    float GetArrowAngle(int index) const { return mArrowAngles[index & 1]; }

protected:
    // The panel's script function that skips the tutorial, and the name of its hint child.
    TTutorialPanel(const char* skipFunction, const char* hintName);
    void StartTutorial(const TString& key, TBWLevel* level, TSHUpgradesList* list);
    void Skip();

private:
    void Close();
    void ShowFrame();
    void HideArrows();

    std::shared_ptr<TSprite> mArrows[2];
    TTutorial* mTutorial = nullptr;
    TPoint mHintPosition{0, 0};
    TWindow* mTextWindow = nullptr;
    TTutorialCollection mCollection;
    bool mVisible = false;
    bool mSkipped = false;
    float mArrowAngles[2] = {0, 0};
    const char* mHintName;
    TGameScriptFunctions mScriptFunctions;
};
