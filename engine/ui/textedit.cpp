/*
 * Implements the one-line edit on top of TText. The typed text and cursor are held in the edit's
 * own fields, and UpdateDisplay rebuilds TText's label from them: stars in password mode, escaped
 * markup, and a blinking cursor tag while focused. This runs on every animation tick. OnChar and
 * OnKeyDown ask FilterAction before a change and call TextChanged after one. Edits in one modal
 * window share a tab-group vector through a shared_ptr; an edit joins once it has a modal window
 * (on Init, Draw or key-down) and leaves when destroyed.
 */
#include "engine/ui/textedit.h"

#include <algorithm>

#include "engine/graphics/markupstate.h"
#include "engine/os/window.h"
#include "engine/ui/message.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"

namespace {

constexpr uint8_t kKeyLeft = 0x25;
constexpr uint8_t kKeyRight = 0x27;
constexpr uint8_t kKeyInsert = 0x2D;
constexpr uint8_t kKeyDelete = 0x2E;
// The cursor shows while the clock is past half of each period, e.g. 401 to 799 of 800.
constexpr int kBlinkPeriod = 800;

// Accepts space up to 0x7F; every byte from 0x80 up is rejected.
bool IsPrintableByte(char c)
{
    auto byte = static_cast<uint8_t>(c);
    return byte >= 0x20 && byte < 0x80;
}

}  // namespace

TTextEdit::TTextEdit()
{
    // The focus flag lets a click focus this edit through TakeFocusFromPress.
    AddClassFlags(kWindowTakesFocus);
    mBlinkClock.Reset();
    mBlinkClock.Start();
}

TTextEdit::~TTextEdit()
{
    // Leaving keeps the shared vector free of a pointer to a deleted edit.
    LeaveTabGroup();
}

void TTextEdit::Init(const TWindowStyle& style)
{
    // Without a modal window yet this does nothing; Draw and OnKeyDown try again.
    JoinTabGroup();
    bool password = style.GetBool("password", false);
    int length = style.GetInt("length", 10);
    TString ignore = style.GetString("ignore", TString());
    // What is typed is never a string-table key.
    TWindowManager* manager = GetWindowManager();
    // The previous setting is put back after TText::Init.
    bool labelsAreKeys = manager && manager->SetLabelsAreKeys(false);
    // Its display update is dropped because no layout exists yet; the SetLabel call inside
    // TText::Init then shows stars.
    if (password)
        SetPassword(true);
    TText::Init(style);
    if (manager)
        manager->SetLabelsAreKeys(labelsAreKeys);
    // Set after the label, so a longer initial label is kept; only insertions check the limit.
    mLengthLimit = length;
    SetIgnore(ignore);
}

void TTextEdit::Draw()
{
    JoinTabGroup();
    TText::Draw();
}

bool TTextEdit::Animate()
{
    // Driven by the repeating timing set in JoinTabGroup; the rebuild flips the cursor.
    UpdateDisplay();
    return true;
}

bool TTextEdit::FilterAction(int action, int key)
{
    // Enter, Tab and Refused fall to the default and are refused.
    switch (action) {
    case kInsert:
        // With limit 10 and 10 bytes typed, the insert is refused and the kRefused call lets a
        // subclass react.
        if (mText.Length() < mLengthLimit)
            return true;
        FilterAction(kRefused, key);
        return false;
    case kMove:
    case kPaste:
        return true;
    default:
        return false;
    }
}

void TTextEdit::SetLabel(const TString& text)
{
    mText = text;
    // Puts the cursor at the end. It posts no change; Paste posts its own.
    mCursor = static_cast<uint32_t>(text.Length());
    UpdateDisplay();
}

void TTextEdit::SetPassword(bool on)
{
    mPassword = on;
    UpdateDisplay();
}

// The typed text is outside text: it is escaped so that it opens no markup; the cursor is
// markup of our own.
void TTextEdit::UpdateDisplay()
{
    TWindowManager* manager = GetWindowManager();
    bool focus = manager && manager->GetFocus() == this;
    // One star per byte, so mCursor indexes the starred text too.
    TString shown = mPassword ? TString(std::string(static_cast<size_t>(mText.Length()), '*').c_str()) : mText;
    TString display = EscapeMarkup(shown);
    if (focus) {
        bool cursorOn = mBlinkClock.GetTime() % kBlinkPeriod > kBlinkPeriod / 2;
        if (cursorOn != mBlinkPhase) {
            mBlinkPhase = cursorOn;
            MarkScreenDirty();
        }
        int cursor = static_cast<int>(mCursor);
        // Each side is escaped separately so only the tag acts as markup, e.g. "abc" with cursor 1
        // shows "a<cursor>bc".
        if (cursorOn)
            display = EscapeMarkup(shown.Substr(0, cursor)) + "<cursor>" + EscapeMarkup(shown.Substr(cursor));
    }
    TText::SetLabel(display);
}

void TTextEdit::DeleteBeforeCursor()
{
    if (mCursor == 0)
        return;
    // With "abc" and cursor 2 the result is "ac" and cursor 1.
    mText.Erase(static_cast<int>(--mCursor), 1);
    UpdateDisplay();
}

TTextEdit* TTextEdit::FindGroupedEdit(TWindow* window, const TTextEdit* self)
{
    // Depth-first search; an edit is never searched into, and the first other edit that has a
    // group wins.
    for (TWindow* child : window->GetChildren()) {
        if (child != self && child->IsKindOf(TTextEdit::ClassId())) {
            auto* edit = static_cast<TTextEdit*>(child);
            // An edit that has not joined a group yet has none to share; the walk goes on.
            if (edit->mTabGroup)
                return edit;
        } else if (TTextEdit* found = FindGroupedEdit(child, self)) {
            return found;
        }
    }
    return nullptr;
}

void TTextEdit::JoinTabGroup()
{
    TModalWindow* modal = GetModal();
    if (mTabGroup || !modal)
        return;
    // Repeating 200-step timing runs Animate and so the blink; it is set only on joining.
    SetAnimTiming(200, true, true, false);
    if (TTextEdit* other = FindGroupedEdit(modal, this)) {
        mTabGroup = other->mTabGroup;
        mTabGroup->push_back(this);
    } else {
        // A new group holding only this edit; later edits append, so Tab follows joining order.
        mTabGroup = std::make_shared<TTabGroup>(1, this);
    }
}

void TTextEdit::LeaveTabGroup()
{
    if (!mTabGroup)
        return;
    mTabGroup->erase(std::remove(mTabGroup->begin(), mTabGroup->end(), this), mTabGroup->end());
    mTabGroup.reset();
}

void TTextEdit::FocusNextInGroup()
{
    TWindowManager* manager = GetWindowManager();
    if (!mTabGroup || !manager)
        return;
    auto self = std::find(mTabGroup->begin(), mTabGroup->end(), this);
    if (self == mTabGroup->end())
        return;
    // Wraps from the last edit to the first; a group of one refocuses itself.
    auto next = std::next(self) == mTabGroup->end() ? mTabGroup->begin() : std::next(self);
    manager->SetFocus(*next);
}

void TTextEdit::TextChanged()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->PostMessage(new TMessage(kTextEditChanged, GetName(), nullptr));
}

bool TTextEdit::OnChar(uint8_t c)
{
    if (c == 8) {
        // At cursor 0 kRefused is asked, which the default refuses, so the key goes unhandled.
        if (!FilterAction(mCursor > 0 ? kMove : kRefused, 8))
            return false;
        DeleteBeforeCursor();
    } else if (c == 9) {
        // The default refuses Tab, so focus moves on and the key stays unhandled.
        if (!FilterAction(kTab, 9)) {
            FocusNextInGroup();
            return false;
        }
    } else if (c == 13) {
        // The default refuses Enter, so it passes beneath to the parent.
        if (!FilterAction(kEnter, 13))
            return false;
    } else {
        if (c < 0x20 || (c >= 0x80 && !mPassword))
            return false;
        // An ignored character is still handled and still posts a change, though the text stays
        // the same.
        if (mIgnore.FindChar(static_cast<char>(c)) < 0) {
            if (!FilterAction(kInsert, c))
                return false;
            TString byte(reinterpret_cast<const char*>(&c), 1);
            int cursor = static_cast<int>(mCursor);
            // Typing 'b' into "ac" at cursor 1 gives "abc" with cursor 2.
            mText = mText.Substr(0, cursor) + byte + mText.Substr(cursor);
            ++mCursor;
            UpdateDisplay();
        }
    }
    TextChanged();
    return true;
}

bool TTextEdit::OnKeyDown(uint8_t key, int modifiers)
{
    JoinTabGroup();
    uint32_t length = static_cast<uint32_t>(mText.Length());
    if (key == kKeyLeft || key == kKeyRight || key == kKeyDelete) {
        // Left at 0, or Right or Delete at the end, is refused but counted as handled.
        bool atEdge = key == kKeyLeft ? mCursor == 0 : mCursor >= length;
        if (atEdge) {
            FilterAction(kRefused, key);
            return true;
        }
        if (key == kKeyDelete) {
            // Delete skips FilterAction, and the cursor stays where it is.
            mText.Erase(static_cast<int>(mCursor), 1);
            UpdateDisplay();
            // The text changed as much as by a Backspace: whoever follows it must hear.
            TextChanged();
            return true;
        }
        if (!FilterAction(kMove, key))
            return (modifiers & (kModCtrl | kModAlt | kModExtended)) == 0;
        mCursor = key == kKeyLeft ? mCursor - 1 : mCursor + 1;
        UpdateDisplay();
        return true;
    }
    // Key codes from 0x5B to 0x7F are left unhandled.
    if (static_cast<int8_t>(key) >= 0x5B)
        return false;
    bool pasteKey = (key == 'V' && (modifiers & kModCtrl)) || key == kKeyInsert;
    if (pasteKey && Paste())
        return true;
    // Plain keys are handled because their characters arrive through OnChar; combinations pass on.
    return (modifiers & (kModCtrl | kModAlt | kModExtended)) == 0;
}

// A paste replaces the whole text: cut to the limit, then without ignored characters and bytes
// that are not printable ASCII.
bool TTextEdit::Paste()
{
    if (!FilterAction(kPaste, 0))
        return false;
    TString clip(os::GetClipboardText().c_str());
    if (clip.IsEmpty())
        return false;
    // Cut before filtering, so the result can be shorter than the limit; a negative limit yields
    // an empty paste. With limit 5, a clipboard holding a, Tab, then bcdefg is cut to five bytes,
    // and the Tab is dropped as not printable, leaving "abcd".
    clip = clip.Substr(0, std::min(std::max(mLengthLimit, 0), clip.Length()));
    TString result;
    for (int i = 0; i < clip.Length(); ++i) {
        char c = clip.At(i);
        if (mIgnore.FindChar(c) < 0 && IsPrintableByte(c))
            result += c;
    }
    SetLabel(result);
    TextChanged();
    return true;
}
