/*
 * Runs the jukebox through its states: kReady glows, Interact starts kTuning, Update fills the bar
 * and turns it kTuned when the tune time is out, and in kResting Update plays notes and returns to
 * kReady after the rest time. Update does nothing in kTuned or kReady; the state leaves kTuned
 * only through SetState. CopyStateTo carries the timers and bar frame over to another jukebox.
 */
#include "game/sim/bwjukebox.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "game/sim/bwfxnote.h"
#include "game/sim/bwlevel.h"
#include "game/sim/kitchenparts.h"

TBWJukeBox::TBWJukeBox()
    : mStation(kitchen::HeldSprite("")), mGlow(kitchen::HeldSprite("")), mBar(kitchen::HeldAnimatedSprite()),
      mBarBack(kitchen::HeldSprite(""))
{
    // Starts resting with no notes, so the first kReady comes after rest_time; mState is set
    // directly because SetState(kResting) would load the full note count.
    Init();
    mGlow->SetVisible(false);
    ShowBar(false);
    mPhaseCountdown = mRestTime;
    mNoteCountdown = mNoteInterval;
    mState = kResting;
    mNotesLeft = 0;
}

TBWJukeBox::~TBWJukeBox()
{
    kitchen::ReleaseSprite(mStation);
    kitchen::ReleaseSprite(mGlow);
    kitchen::ReleaseSprite(mBar);
    kitchen::ReleaseSprite(mBarBack);
}

void TBWJukeBox::Init()
{
    TXmlNode* element = kitchen::ConfigElement("config/%d/o_jukebox.xml", "jukebox");
    ReadPointerOffsets(element);
    ReadPolygon(element ? element->FindChild("bbox") : nullptr, mPolygon);
    mProgressOffset = kitchen::PointOf(element, "progress_off_x", "progress_off_y");
    mTuneTime = kitchen::FloatOf(element, "tune_time");
    mRestTime = kitchen::FloatOf(element, "rest_time");
    // Upgrade level 1 picks the first picture, any other level the second.
    mStation->SetTexture(kitchen::Texture(kitchen::Upgrade(TBWLevel::kJukebox) == 1
            ? "restaurants/common/objects/jukebox/jukebox"
            : "restaurants/common/objects/jukebox/jukebox02"));
    mGlow->SetTexture(kitchen::Texture("restaurants/common/objects/jukebox/jukebox_glow"));
    mBarBack->SetTexture(kitchen::Texture("progress/progress_back"));
    mBar->SetTexture(kitchen::TextureCopy("progress/progress_green"));
    mBar->SetClock(kitchen::GameClock());
    mPhaseCountdown = mTuneTime;
    kitchen::PlaceObject(*this, element);
}

// A bar of a single frame (or none) is full after one step.
float TBWJukeBox::StepTime()
{
    // Example: 11 frames and tune_time 5 give 10 steps of 0.5 s, moving the bar from frame 0 to
    // 10.
    int steps = mBar->GetFrameCount() - 1;
    return steps > 0 ? mTuneTime / static_cast<float>(steps) : mTuneTime;
}

void TBWJukeBox::ShowBar(bool shown)
{
    mBar->SetVisible(shown);
    mBarBack->SetVisible(shown);
}

void TBWJukeBox::SetState(int state)
{
    // Repeating the current state is ignored, so a second SetState(kReady) does not reset the bar.
    if (state == mState)
        return;
    if (state == kReady) {
        mPhaseCountdown = mTuneTime;
        mProgressFrame = 0;
        mBar->SetCurrentFrame(0);
        mStepCountdown = StepTime();
        ShowBar(false);
        mGlow->SetVisible(true);
    } else if (state == kTuning) {
        ShowBar(true);
    } else if (state == kTuned) {
        mGlow->SetVisible(false);
    } else if (state == kResting) {
        mGlow->SetVisible(false);
        ShowBar(false);
        mPhaseCountdown = mRestTime;
        mNotesLeft = mNotesPerRest;
        mNoteCountdown = mNoteInterval;
    }
    mState = state;
}

void TBWJukeBox::Update(float dt)
{
    if (mState == kTuning) {
        mPhaseCountdown -= dt;
        mStepCountdown -= dt;
        // At most one frame per call; the step time is added to the overshoot, so after a long dt
        // the bar catches up over the following calls.
        if (mStepCountdown < 0) {
            mBar->SetCurrentFrame(++mProgressFrame);
            mStepCountdown += StepTime();
        }
        if (mPhaseCountdown < 0) {
            mGlow->SetVisible(false);
            mState = kTuned;
        }
    } else if (mState == kResting) {
        // Example with 5 notes at 0.2 s: notes come 0.2, 0.4, 0.6, 0.8 and 1.0 s into the rest.
        // The notes are not kept here; the level's destructor deletes them all.
        if (mNotesLeft > 0) {
            mNoteCountdown -= dt;
            if (mNoteCountdown <= 0) {
                mNoteCountdown = mNoteInterval;
                --mNotesLeft;
                new TBWFXNote();
            }
        }
        mPhaseCountdown -= dt;
        if (mPhaseCountdown < 0)
            SetState(kReady);
    }
}

bool TBWJukeBox::Interact(TItemInfo* hand1, TItemInfo* hand2, bool testOnly)
{
    // Tuning needs kReady and at least one empty hand (code 0). Otherwise the answer is true only
    // while tuning, so both hands full in kReady gives false.
    if (mState != kReady || (hand1->code != 0 && hand2->code != 0))
        return mState == kTuning;
    if (testOnly)
        return true;
    ShowBar(true);
    // Set directly: the bar was already reset on entering kReady, and the glow stays on until
    // tuned.
    mState = kTuning;
    kitchen::PlaySound("audio/sfx/game/jukebox_work.ogg");
    return true;
}

bool TBWJukeBox::HitTest(const TPoint& mouse, const TDrawParams&)
{
    return !mDisabled && PointInPolygon(mouse, mPosition, mPolygon);
}

void TBWJukeBox::SetLayer(int layer)
{
    mGlow->SetLayer(layer);
    mStation->SetLayer(layer + 1);
    mBarBack->SetLayer(layer + 2);
    mBar->SetLayer(layer + 3);
    TBWGameObject::SetLayer(layer + 4);
}

void TBWJukeBox::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    kitchen::PlaceSprite(*mStation, position);
    kitchen::PlaceSprite(*mGlow, position);
    kitchen::PlaceSprite(*mBarBack, position + mProgressOffset);
    kitchen::PlaceSprite(*mBar, position + mProgressOffset);
}

void TBWJukeBox::SetTint(float r, float g, float b, float a)
{
    mStation->params.color = TColor(r, g, b, a);
}

void TBWJukeBox::CopyStateTo(TBWJukeBox* other)
{
    // SetState runs the entry steps of our state first, then our counters overwrite what it set;
    // the note countdown is not copied.
    other->SetState(mState);
    other->mPhaseCountdown = mPhaseCountdown;
    other->mStepCountdown = mStepCountdown;
    other->mProgressFrame = mProgressFrame;
    other->mNotesLeft = mNotesLeft;
    other->mBar->SetCurrentFrame(mProgressFrame);
}
