#pragma once

#include <memory>

#include "engine/ui/window.h"
#include "game/app/gamescript.h"

class TBWLevel;
class TBWPanelStars;
class TBWPanelStatus;
class TBWPanelTutorial;
class TImage;
class TSprite;

// The window that runs the levels: it owns the running level and drives it every frame, fades
// the screen around a level, opens the start, win, fail and finish panels, forwards the mouse to
// the level and decides where the player goes after a level. The panels' buttons steer it through
// the script functions "NextLevel", "ResetLevel", "ToMainMenu", "ToHighscore" and "EndlessUpgrade".
class TBWGameLoop : public TWindow {
public:
    // What happens once no level exists.
    enum TNextStep { kShop = 0, kStartLevel = 1, kFirstComic = 2, kLastComic = 6, kMainMenu = 7, kHiscores = 8 };

    TBWGameLoop();
    ~TBWGameLoop() override;

    static TWindow* Create() { return new TBWGameLoop(); }
    static TWindowCreator GetFactory() { return &TBWGameLoop::Create; }

    const char* GetClassName() const override { return "TBWGameLoop"; }
    bool IsKindOf(TWindowCreator token) const override { return token == GetFactory() || TWindow::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    bool Animate() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnKeyDown(uint8_t key, int modifiers) override;

    void OnFrame();
    void StartLevel();
    void BeginLevelScreen();
    void LeaveLevel();
    void NextLevel();
    void ResetLevel(bool commit);
    void PreviousLevel();
    void ToMainMenu();
    void ToHighscore();
    void EndlessUpgrade(int index);
    bool FadeOutStep(float dt);
    bool FadeInStep(float dt);

    TBWLevel* GetLevel() const { return mLevel; }
    int GetNextStep() const { return mNextStep; }
    float GetFadeAlpha() const { return mFadeAlpha; }

private:
    void RunScript(const char* text);
    void EndLevel();
    void RunNextStep();
    TString ChooseTutorial();
    void OnKey(uint8_t key);
    bool OnLevelKey(uint8_t key);
    void ShowPause(bool show);
    void SetFadeAlpha(float alpha);

    TBWLevel* mLevel = nullptr;
    TBWPanelStatus* mStatusPanel = nullptr;
    TBWPanelStars* mStarsPanel = nullptr;
    TBWPanelTutorial* mTutorialPanel = nullptr;
    int mNextStep = kStartLevel;
    bool mFadingIn = false;
    bool mLeaving = false;
    bool mPausePending = false;
    float mFadeSpeed = 2.0f;
    float mFadeAlpha = 1.0f;
    std::shared_ptr<TSprite> mFadeSprite;
    TWindow* mPauseButton = nullptr;
    TImage* mUnderPause = nullptr;
    TGameScriptFunctions mScriptFunctions;
};
