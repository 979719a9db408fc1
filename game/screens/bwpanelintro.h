#pragma once

#include "game/screens/bwpanel.h"

class TAnimatedSprite;
class TClock;

// A level's introduction: the panel of the family with the heroine winking beside it once it has
// come in. Its exit resumes the game and lets the pause menu and the exit confirmation show again.
class TBWPanelIntro : public TBWPanel {
public:
    ~TBWPanelIntro() override;

    void Init(const TWindowStyle& style) override;
    void PostDraw() override;

    void HideIntro();
    const std::shared_ptr<TAnimatedSprite>& GetWink() const { return mWink; }

protected:
    TBWPanelIntro();

    void OnEntered() override;
    // The clock of the wink; null leaves the sprite's own.
    virtual TClock* GetWinkClock() { return nullptr; }

private:
    std::shared_ptr<TAnimatedSprite> mWink;
    float mWinkX = 0;
    float mWinkY = 0;
};
