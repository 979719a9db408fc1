#pragma once

#include <memory>

#include "engine/base/math.h"
#include "engine/ui/window.h"
#include "game/app/gamescript.h"

class TAnimatedSprite;
class TButton;
class TSprite;
class TText;

// The map (window type "Map"): in story mode the restaurants the player has reached, the ten level
// buttons of the chosen one (expert levels marked, later ones locked), a fire on the current level
// and its best score and lost customers; in endless mode the restaurant under the mouse with its
// three endless best scores. A restaurant reached for the first time appears with a sound. The
// script starts a game with "SetDifficulty", which leaves through the loader.
class TMap : public TWindow {
public:
    static constexpr int kRestaurants = 5;
    static constexpr int kLevelsPerRestaurant = 10;

    TMap();
    ~TMap() override;

    static TWindow* Create() { return new TMap(); }
    static TWindowCreator ClassId() { return &TMap::Create; }

    const char* GetClassName() const override { return "TMap"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    void Draw() override;
    bool Animate() override;

    // Also script functions.
    void SetDifficulty(int mode);
    void ChooseRestaurant(int restaurant);
    void StartComicsTimer();

    const std::shared_ptr<TAnimatedSprite>& GetFire() const { return mFire; }

private:
    enum { kBestScore, kBestScoreShadow, kCustomersLost, kCustomersLostShadow, kStoryName, kStoryNameShadow,
        kEasy, kEasyShadow, kNormal, kNormalShadow, kHard, kHardShadow, kEndlessName, kEndlessNameShadow,
        kTextCount };

    bool IsStory() const;
    void FindChildren();
    void ShowByMode();
    void SetUpRestaurantButton(int restaurant, bool shown);
    void MakeLevelButtons();
    void MakeLevelButton(int level);
    bool UnlockRestaurants();
    void ShowStoryTexts();
    void ShowEndlessTexts();
    void PlaceFire();
    void SetTexts(int first, int count, const TString& text);

    bool mBeginGroup = true;
    TVec2 mButtonPositions[kLevelsPerRestaurant + 1];
    TText* mTexts[kTextCount] = {};
    TButton* mRestaurantButtons[kRestaurants] = {};
    std::shared_ptr<TAnimatedSprite> mFire;
    std::shared_ptr<TSprite> mBackground;
    int mChosenRestaurant = 0;
    TVec2 mFireOffset;
    TGameScriptFunctions mScriptFunctions;
};
