#pragma once

#include <memory>

#include "engine/base/math.h"

class TBezierFunctionUnion;
class TSprite;

// The pulsing glow over a charged super flame. It runs on the game timer, so it stands still while
// the game is paused.
class TBWFXButton {
public:
    explicit TBWFXButton(const TVec2& position);
    ~TBWFXButton();
    TBWFXButton(const TBWFXButton&) = delete;
    TBWFXButton& operator=(const TBWFXButton&) = delete;

    void Start();
    void Stop();
    void Update();

    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }

private:
    std::shared_ptr<TSprite> mSprite;
    std::unique_ptr<TBezierFunctionUnion> mCurves;
};
