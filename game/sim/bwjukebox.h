/*
 * Declares the jukebox: four sprites at consecutive layers, a state from the enum and the
 * countdowns that Update and SetState drive.
 */
#pragma once

#include <memory>

#include "game/sim/bwgameobject.h"

class TAnimatedSprite;

// The jukebox: ready, it glows; the heroine tunes it with a free hand while a bar fills, then the
// level cheers the waiting customers up and the jukebox plays out a few notes and rests.
class TBWJukeBox : public TBWGameObject {
public:
    // kNoState is only the start value of mState, replaced in the constructor.
    enum { kReady = 0, kTuning = 1, kTuned = 2, kResting = 3, kNoState = 4 };

    TBWJukeBox();
    ~TBWJukeBox() override;

    int GetType() override { return 22; }
    void Init() override;
    void Update(float dt) override;
    // Any item is accepted and ignored.
    bool SetItem(TItemInfo) override { return true; }
    bool Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly) override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    void SetPosition(const TVec2& position) override;
    void SetTint(float r, float g, float b, float a) override;

    void SetState(int state);
    int GetState() const { return mState; }
    void CopyStateTo(TBWJukeBox* other);
    int GetProgressFrame() const { return mProgressFrame; }
    int GetNotesLeft() const { return mNotesLeft; }
    float GetPhaseCountdown() const { return mPhaseCountdown; }
    const std::shared_ptr<TSprite>& GetGlow() const { return mGlow; }
    const std::shared_ptr<TSprite>& GetStationSprite() const { return mStation; }
    const std::shared_ptr<TAnimatedSprite>& GetBar() const { return mBar; }
    const std::shared_ptr<TSprite>& GetBarBack() const { return mBarBack; }

private:
    float StepTime();
    void ShowBar(bool shown);

    TPolygon mPolygon;
    std::shared_ptr<TSprite> mStation;
    std::shared_ptr<TSprite> mGlow;
    std::shared_ptr<TAnimatedSprite> mBar;
    std::shared_ptr<TSprite> mBarBack;
    int mState = kNoState;
    float mTuneTime = 0;
    float mRestTime = 0;
    // Counts down the tune time (loaded on entering kReady) or the rest time (loaded on entering
    // kResting).
    float mPhaseCountdown = 0;
    // Offset of the bar and its back from the position, read from progress_off_x and
    // progress_off_y.
    TVec2 mProgressOffset{0, 0};
    // Time to the next bar frame, in steps of StepTime().
    float mStepCountdown = 0;
    int mProgressFrame = 0;
    // Loaded into mNotesLeft on each entry to kResting.
    int mNotesPerRest = 5;
    int mNotesLeft = 0;
    // Seconds between notes while resting.
    float mNoteInterval = 0.2f;
    float mNoteCountdown = 0;
};
