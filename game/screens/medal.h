#pragma once

#include "engine/ui/window.h"

class TImage;
class TText;

// The medals screen (window type "MedalsWindow"): for each of the nine medals the screen's text
// child named after the medal and its picture "<name>_pic"; an unearned medal's text is faint and
// its picture hidden. Evaluated once, when the screen is built.
class TMedal : public TWindow {
public:
    static constexpr int kMedals = 9;

    static TWindow* Create() { return new TMedal(); }
    static TWindowCreator ClassId() { return &TMedal::Create; }

    const char* GetClassName() const override { return "TMedal"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void PostInit(const TWindowStyle& style) override;

    TText* GetMedalText(int k) const { return mTexts[k - 1]; }
    TImage* GetMedalPicture(int k) const { return mPictures[k - 1]; }

private:
    TMedal() = default;

    TText* mTexts[kMedals] = {};
    TImage* mPictures[kMedals] = {};
};
