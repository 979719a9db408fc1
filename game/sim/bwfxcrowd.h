#pragma once

#include "engine/base/random.h"
#include "engine/base/string.h"

class TXmlNode;

// The studio audience of the television cafe: spectators that applaud chains, the level goal and
// the expert score and throw hats, with applause that grows with the level. Everything it does
// happens only in that restaurant.
class TBWFXCrowd {
public:
    virtual ~TBWFXCrowd();
    TBWFXCrowd(const TBWFXCrowd&) = delete;
    TBWFXCrowd& operator=(const TBWFXCrowd&) = delete;

    // Created, with its spectators, on first use.
    static TBWFXCrowd* Get();
    // The next Get builds a new audience.
    static void Destroy();
    // Whether the current restaurant is the one with the audience; callers outside it leave the
    // audience alone so that it is never built there.
    static bool IsStudio();

    // Callers pass chains of 2 or more; longer than 6 counts as 6.
    void ReactToChain(int chain);
    void ReactToGoal();
    void ReactToExpert();
    void LaunchHats(int count);
    void PlayChainApplause(int chain);
    void PlayBigApplause();

    // For the spectators and their hats.
    float ReactChance(float x) const;
    bool CanThrowHat() const;
    void OnHatThrown();
    void OnHatLanded();
    int HatDirection(float landingX, int direction);

    // 1 small, 2 medium, 3 large, by the level within the restaurant.
    static int AudienceSize();
    // The applause of the audience's size at a strength of 1 to 3.
    static TString ApplauseSound(int strength);
    // Stronger for longer chains.
    static TString ChainApplauseSound(int chain);

    float GetCurrentChance() const { return mCurrentChance; }
    int GetHatsToThrow() const { return mHatsToThrow; }
    int GetHatsInTheAir() const { return mHatsInTheAir; }

private:
    TBWFXCrowd();
    void Load();
    void SeatSpectators(TXmlNode* size);
    void React(float chance);

    TRandom mRandom;
    float mHatMinX = 0.0f;
    float mHatMaxX = 0.0f;
    float mChainChances[5] = {};  // chains of 2 to 6
    float mGoalChance = 0.0f;
    float mExpertChance = 0.0f;
    float mCurrentChance = 0.0f;
    int mHatsToThrow = 0;
    int mHatsInTheAir = 0;
};
