#pragma once

#include <memory>
#include <vector>

#include "engine/ui/window.h"
#include "game/app/gamescript.h"

class TBezierFunctionUnion;
class TSprite;

// A modal panel over the running level: it slides in along its enter curve while a black overlay
// fades, shows its button, and once the button's command has called Hide slides out along its
// exit curve and runs its exit strings, which resume the game and close the panel's modal window.
// The panel's own window is full-screen; its child "panel" is the part that moves.
class TBWPanel : public TWindow {
public:
    ~TBWPanel() override;

    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override {}
    bool Animate() override;

    void Hide();

    bool IsEntering() const;
    bool IsLeaving() const;
    float GetOverlayAlpha() const;

protected:
    TBWPanel(const char* button, const char* openSound, std::vector<const char*> exitStrings);

    // The enter curve has played.
    virtual void OnEntered();
    // The exit strings are about to run.
    virtual void OnLeaving() {}
    // After the exit strings; the panel may already be closing, so this touches no member.
    virtual void OnLeft() {}
    virtual void ShowButtons(bool show);
    // The script strings run when the exit curve has played.
    virtual std::vector<const char*> GetExitStrings() const { return mExitStrings; }
    void ShowChild(const char* name, bool show);
    void RunScript(const char* text);

    TGameScriptFunctions mScriptFunctions;

private:
    TBezierFunctionUnion* mCurrentCurve = nullptr;
    std::unique_ptr<TBezierFunctionUnion> mEnterCurve;
    std::unique_ptr<TBezierFunctionUnion> mExitCurve;
    std::shared_ptr<TSprite> mOverlay;
    const char* mButton;
    const char* mOpenSound;
    std::vector<const char*> mExitStrings;
};

// Plays a sound through the game's audio manager, when there is one.
void PlayPanelSound(const char* name);
