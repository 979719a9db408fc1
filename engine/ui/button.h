/*
 * Declares the button widget: kind, state and style bits decide which of up to four layers shows,
 * and Init or the setters fill the three sound slots and the optional mask. The class token is the
 * address of Create, which IsKindOf compares along the base chain.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/buttonbase.h"

class TSound;
class TTexture;

// A push, toggle or radio button whose layers are its looks: normal, pressed and rollover, and
// their "on" variants. A press plays its sound, runs its command and posts a press message.
class TButton : public TButtonBase
{
public:
    enum Kind { kPush = 0, kToggle = 1, kRadio = 2 };
    // These are mStyle bits, not the values SetStyleFlags takes: send to parent is 2 there and 0x1
    // here.
    enum Style : uint8_t
    {
        kSendToParent = 0x1,
        kOn = 0x2,
        kClose = 0x4,
        kDefault = 0x8,
        kCancel = 0x10,
    };
    // States; kStatePressNote only tells OnStateChange of a press.
    enum State { kStateNormal = 0, kStatePressed = 1, kStateRollover = 2, kStatePressNote = 3 };

    // Four layers, one per look of a toggle or radio button.
    TButton() : TButtonBase(4) {}
    ~TButton() override;

    static TWindow* Create() { return new TButton(); }
    static TWindowCreator ClassId() { return &TButton::Create; }

    const char* GetClassName() const override { return "TButton"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TButtonBase::IsKindOf(token);
    }
    bool OnActivate() override;
    void Init(const TWindowStyle& style) override;
    void PostInit(const TWindowStyle& style) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    bool Press() override;
    virtual void OnStateChange(int newState, int oldState);
    virtual void SetState(int state);

    bool DoAction() override;
    bool IsDefaultButton() const override { return mStyle & kDefault; }
    bool IsCancelButton() const override { return mStyle & kCancel; }
    void SetAction(std::unique_ptr<TButtonAction> action) override { mAction = std::move(action); }
    TString GetLabel() const override;
    void SetLabel(const TString& label) override;
    bool IsToggled() const override { return mStyle & kOn; }
    void SetToggled(bool on) override;

    void SetStyleFlags(int bits);
    void SetSound(int index, const TString& name);
    void SetMask(const std::shared_ptr<TTexture>& texture);
    int GetKind() const { return mKind; }
    int GetState() const { return mState; }

private:
    void AddLooks(const TWindowStyle& style, float scale);
    bool IsOutside(const TPoint& point);
    void ResetRadioGroup();
    bool IsInScreenTree() const;

    int mKind = kPush;
    // Press passes the press note to OnStateChange without storing it here.
    int mState = kStateNormal;
    uint8_t mStyle = 0;
    std::unique_ptr<TButtonAction> mAction;
    // Indexed by state: 1 plays on a press, 2 on rollover, and 0, when set, on return to normal.
    std::array<std::shared_ptr<TSound>, 3> mSounds;
    // The mask texture's pixels, packed row by row; empty with no mask, which makes the whole
    // rectangle count.
    std::vector<uint32_t> mMask;
    int mMaskWidth = 0;
    int mMaskHeight = 0;
};

// Every sound a button plays goes through here.
void PlayButtonSound(const std::shared_ptr<TSound>& sound);
