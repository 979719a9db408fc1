#pragma once

#include <memory>

#include "engine/ui/window.h"
#include "game/app/gamescript.h"

class TAnimatedSprite;
class TTexture;

// What the two loading windows share: a progress dial, the script function "SetProgress" that
// the resource manager's load steps call, and a load step every frame. The first frame queues
// what is to be loaded; the second report of 100 % ends the load, so the full dial is seen for a
// frame before the window goes.
class TLoadingWindow : public TWindow {
public:
    ~TLoadingWindow() override;

    void Init(const TWindowStyle& style) override;
    void PostDraw() override;
    bool Animate() override;

    void SetProgress(int percent);
    const std::shared_ptr<TAnimatedSprite>& GetDial() const { return mDial; }

protected:
    TLoadingWindow() = default;

    virtual std::shared_ptr<TTexture> GetDialTexture() = 0;
    // Queues the assets to load, on the first frame.
    virtual void StartLoading() = 0;
    // Opens what follows, on the second report of 100 %.
    virtual void FinishLoading() = 0;
    // Runs a script string in the window's modal window.
    void RunScript(const TString& text);

private:
    bool mStarted = false;
    bool mFull = false;  // the last report was 100 %
    std::shared_ptr<TAnimatedSprite> mDial;
    TGameScriptFunctions mScriptFunctions;
};
