/*
 * Drives a button through four states from mouse events, each change choosing a look (layer) and
 * perhaps a sound. Init reads kind, style bits, sounds, mask, looks and command from the style.
 * Mouse up over a pressed button calls Press, which runs DoAction and then updates toggles or the
 * radio group. A hover is registered with the window manager on leaving the normal state and
 * removed on returning to it.
 */
#include "engine/ui/button.h"

#include <memory>

#include "engine/graphics/texture.h"
#include "engine/script/luaobjectwrapper.h"
#include "engine/script/luatable.h"
#include "engine/sound/sound.h"
#include "engine/ui/image.h"
#include "engine/ui/luaaction.h"
#include "engine/ui/message.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/screenwindow.h"
#include "engine/ui/text.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"
#include "engine/ui/windowstyle.h"

void PlayButtonSound(const std::shared_ptr<TSound>& sound)
{
    sound->Play(false);
}

TButton::~TButton()
{
    OnMouseLeave();
}

bool TButton::OnActivate()
{
    SetState(kStateNormal);
    return true;
}

void TButton::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    TString sound = style.GetString("sound", TString());
    TString rolloverSound = style.GetString("rolloversound", TString());
    TString mask = style.GetString("mask", TString());
    mKind = style.GetInt("type", kPush);
    float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    // These are bits as SetStyleFlags reads them: 1 group start, 2 send to parent, and 4, 8 and
    // 0x10, which equal kClose, kDefault and kCancel.
    int bits = (style.GetBool("sendToParent", false) ? 2 : 0) | (style.GetBool("beginGroup", false) ? 1 : 0) |
               (style.GetBool("close", false) ? 4 : 0) | (style.GetBool("default", false) ? 8 : 0) |
               (style.GetBool("cancel", false) ? 0x10 : 0);
    // The group start is marked first: a radio button made "on" switches off the others of its
    // own group, not those of the group before it.
    SetStyleFlags(bits);
    if (style.GetBool("on", false))
        SetToggled(true);
    if (!sound.IsEmpty())
        SetSound(1, sound);
    if (!rolloverSound.IsEmpty())
        SetSound(2, rolloverSound);
    if (!mask.IsEmpty())
        SetMask(TTexture::Get(mask));
    AddLooks(style, scale);
    if (TLuaFunction* command = style.GetFunction("command"))
        SetAction(std::make_unique<TLuaAction>(std::unique_ptr<TLuaFunction>(command)));
    // Later children, such as the label, belong to every look.
    SelectLayer(kAllLayers);
}

// Look i becomes the image of layer i.
void TButton::AddLooks(const TWindowStyle& style, float scale)
{
    std::unique_ptr<TLuaTable> graphics(style.GetTable("graphics"));
    if (!graphics)
        return;
    int flip = (style.GetBool("hflip", false) ? 1 : 0) | (style.GetBool("vflip", false) ? 2 : 0);
    bool rotate = style.GetBool("rotate", false);
    // Push buttons use layers 0 to 2; toggle and radio buttons add layer 3, the rollover look when
    // on.
    int looks = mKind == kPush ? 3 : 4;
    for (int i = 0; i < looks; ++i) {
        // The table counts from 1, so look i is entry i + 1; an empty name leaves that layer
        // without an image.
        TString name = graphics->GetString(i + 1, TString());
        TImage* image = nullptr;
        if (!name.IsEmpty()) {
            image = new TImage();
            image->SetImage(TTexture::Get(name), scale);
            image->SetName(TString::Format("image%d", i));
            image->SetFlip(flip);
            image->SetRotate(rotate);
        }
        SelectLayer(i);
        if (image && !AddChild(image, true))
            delete image;
    }
    FitToChildren();
}

void TButton::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    SetState(kStateNormal);
}

void TButton::SetState(int state)
{
    int old = mState;
    mState = state;
    OnStateChange(state, old);
}

void TButton::OnStateChange(int newState, int oldState)
{
    // The press note has no sound of its own: the sounds are indexed by the looks' states.
    bool hasSound = newState >= 0 && newState < static_cast<int>(mSounds.size()) && mSounds[newState];
    // Entering the pressed state plays nothing, as Press plays index 1 itself; rollover plays
    // index 2 only while the button is shown.
    if (newState != oldState && newState != kStatePressed && oldState != kStatePressNote && hasSound &&
        (GetFlags() & kWindowShown))
        PlayButtonSound(mSounds[newState]);
    if (mKind == kPush) {
        if (newState >= kStateNormal && newState <= kStateRollover)
            SelectLayer(newState);
        return;
    }
    if (mKind != kToggle && mKind != kRadio)
        return;
    // Layers 0 and 2 are the normal and rollover looks when off, 1 and 3 when on. While pressed,
    // the other toggle state's normal look shows, so an on button pressed shows layer 0.
    bool on = mStyle & kOn;
    if (newState == kStateNormal)
        SelectLayer(on ? 1 : 0);
    else if (newState == kStatePressed)
        SelectLayer(on ? 0 : 1);
    else if (newState == kStateRollover)
        SelectLayer(on ? 3 : 2);
}

void TButton::SetStyleFlags(int bits)
{
    if (bits & 1)
        AddClassFlags(kWindowGroupStart);
    if (bits & 2)
        mStyle |= kSendToParent;
    // Example: bits 0x06 add 0x1 and 0x4 to mStyle. The value 2 is masked off here, so kOn never
    // comes from these bits.
    mStyle |= bits & (kClose | kDefault | kCancel);
}

void TButton::SetSound(int index, const TString& name)
{
    if (index >= 0 && index < static_cast<int>(mSounds.size()))
        mSounds[static_cast<size_t>(index)] = TSound::Get(name, false, 0);
}

void TButton::SetMask(const std::shared_ptr<TTexture>& texture)
{
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!texture || !texture->Lock(pixels, pitch))
        return;
    mMaskWidth = texture->GetWidth();
    mMaskHeight = texture->GetHeight();
    // Rows are copied one by one since the locked pitch, counted in pixels, may exceed the width;
    // the mask is left packed, width by height.
    mMask.resize(static_cast<size_t>(mMaskWidth) * mMaskHeight);
    for (int y = 0; y < mMaskHeight; ++y)
        std::copy_n(pixels + static_cast<size_t>(y) * pitch, mMaskWidth, mMask.begin() + y * mMaskWidth);
    texture->Unlock();
}

// Outside the rectangle, or on a dark pixel of the mask: the pointer has left the button.
bool TButton::IsOutside(const TPoint& point)
{
    bool outside = point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight();
    if (!outside && mMaskWidth > 0 && mMaskHeight > 0) {
        // The point is scaled from button to mask size: a 200-wide button with a 100-wide mask
        // maps x 150 to column 75.
        int x = point.x * mMaskWidth / GetWidth();
        int y = point.y * mMaskHeight / GetHeight();
        uint32_t pixel = mMask[static_cast<size_t>(y) * mMaskWidth + x];
        // Dark means red, green and blue are each below 20; the top byte is not read.
        outside = ((pixel >> 16) & 0xff) < 20 && ((pixel >> 8) & 0xff) < 20 && (pixel & 0xff) < 20;
    }
    // Leaving also resets the state and drops the hover, so callers find the button normal after
    // an outside point.
    if (outside)
        OnMouseLeave();
    return outside;
}

bool TButton::OnMouseMove(const TPoint& point)
{
    if (IsOutside(point))
        return false;
    if (mState == kStateNormal) {
        SetState(kStateRollover);
        if (TWindowManager* manager = GetWindowManager())
            manager->AddHover(this);
    }
    return true;
}

bool TButton::OnMouseDown(const TPoint& point)
{
    TWindowManager* manager = GetWindowManager();
    if (mState == kStateNormal && manager)
        manager->AddHover(this);
    SetState(kStatePressed);
    // A press outside the button, or on a dark mask pixel, is cancelled at once and the button
    // goes back to normal.
    IsOutside(point);
    return true;
}

bool TButton::OnMouseUp(const TPoint& point)
{
    if (mState == kStateNormal || IsOutside(point))
        return true;
    if (mState == kStatePressed && !Press())
        return true;
    if (IsVisibleInTree())
        SetState(kStateRollover);
    else
        OnMouseLeave();
    return true;
}

bool TButton::OnMouseLeave()
{
    TWindowManager* manager = GetWindowManager();
    if (mState != kStateNormal && manager)
        manager->RemoveHover(this);
    SetState(kStateNormal);
    return true;
}

bool TButton::Press()
{
    // Tells an overriding OnStateChange of the press. Here it selects no layer and plays nothing,
    // as index 3 has neither.
    OnStateChange(kStatePressNote, kStatePressed);
    if (mSounds[1] && IsVisibleInTree())
        PlayButtonSound(mSounds[1]);
    if (DoAction()) {
        OnMouseLeave();
        return false;
    }
    if (mKind == kRadio) {
        SetToggled(true);
    } else if (mKind == kToggle) {
        mStyle ^= kOn;
        SetState(mState);
    }
    TWindowManager* manager = GetWindowManager();
    // When the button's modal window is no longer the top one after the action, the button resets
    // and reports false.
    if (manager && GetModal() != manager->GetTopModal()) {
        OnMouseLeave();
        return false;
    }
    return true;
}

bool TButton::IsInScreenTree() const
{
    TWindowManager* manager = GetWindowManager();
    const TWindow* screen = manager ? manager->GetScreen() : nullptr;
    for (const TWindow* w = GetParent(); w; w = w->GetParent()) {
        if (w == screen)
            return true;
    }
    return false;
}

// True when the action took the button off the screen.
bool TButton::DoAction()
{
    TWindowManager* manager = GetWindowManager();
    if (!manager)
        return false;
    TModalWindow* modal = GetModal();
    // A closing button in a modal window posts that window's close and gives the script its own
    // name as gReturnValue.
    if ((mStyle & kClose) && modal) {
        manager->PostMessage(new TMessage(kCloseWindow, modal->GetIdString(), nullptr));
        if (TWindowScriptLink* script = manager->GetScript())
            script->SetScriptGlobal("gReturnValue", GetName());
    }
    TWindow* target = GetParent();
    if (mStyle & kSendToParent) {
        TModalWindow* top = manager->GetTopModal();
        // With send to parent, the message goes to the top modal window's parent, or to no window
        // when none is open.
        target = top ? top->GetParent() : nullptr;
    }
    auto press = std::make_unique<TMessage>(kButtonPress, GetName(), target);
    if (mAction)
        mAction->Run(this);
    if (!mAction || IsInScreenTree()) {
        manager->PostMessage(press.release());
        return false;
    }
    // When the action took the button off the screen, the message is posted only with send to
    // parent; otherwise press deletes it.
    if (mStyle & kSendToParent)
        manager->PostMessage(press.release());
    return true;
}

void TButton::SetToggled(bool on)
{
    if (on && mKind == kRadio && GetParent())
        ResetRadioGroup();
    mStyle = on ? mStyle | kOn : mStyle & ~kOn;
    SetState(mState);
    MarkScreenDirty();
}

// The group runs, in creation order, from the last group start up to this button to the next
// group start.
void TButton::ResetRadioGroup()
{
    const auto& siblings = GetParent()->GetChildren();
    TWindow* start = nullptr;
    // Walking from the back, the last group start met before reaching this button begins its
    // group, this button included; with none, nothing is reset.
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        if ((*it)->GetFlags() & kWindowGroupStart)
            start = *it;
        if (*it == this)
            break;
    }
    bool inGroup = false;
    // Example in walking order: A (start), B, this, D (start). A and B are switched off, this is
    // skipped, and D ends the walk. Siblings that are not buttons are passed over.
    for (auto it = siblings.rbegin(); start && it != siblings.rend(); ++it) {
        if (*it == start)
            inGroup = true;
        else if (inGroup && ((*it)->GetFlags() & kWindowGroupStart))
            break;
        if (inGroup && *it != this && (*it)->IsKindOf(TButton::ClassId()))
            static_cast<TButton*>(*it)->SetToggled(false);
    }
}

TString TButton::GetLabel() const
{
    return GetWindowLabel(const_cast<TButton*>(this));
}

void TButton::SetLabel(const TString& label)
{
    SetWindowLabel(this, label);
}
