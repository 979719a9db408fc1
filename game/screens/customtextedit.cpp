/*
 * Extends the engine's text field. A flag tracks whether the initial text is still there, and the
 * first click or key clears it. Accepted inserts play a random typing sound, and each text change
 * shows or hides a named child of the modal window.
 */
#include "game/screens/customtextedit.h"

#include "engine/platform/platform.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"
#include "game/app/audiomanager.h"

namespace {

constexpr int kTypingSounds = 4;
constexpr double kUnitScale = 2.3283063671497593e-10;

}  // namespace

TCustomTextEdit::TCustomTextEdit()
{
    if (TPlatform* platform = GetPlatform())
        mRandom.Seed(platform->GetRandom());
}

void TCustomTextEdit::Init(const TWindowStyle& style)
{
    // The flag starts false only when the style asks to clear the initial text; it is set before
    // the base Init runs.
    mCleared = !style.GetBool("clearinitial", false);
    mEnableWindow = style.GetString("enablewindow", TString());
    TTextEdit::Init(style);
}

void TCustomTextEdit::ClearInitialText()
{
    mCleared = true;
    SetLabel(TString());
}

bool TCustomTextEdit::OnMouseUp(const TPoint& point)
{
    if (mCleared)
        return TTextEdit::OnMouseUp(point);
    // The first click only clears the text and counts as handled; later clicks reach the base
    // field.
    ClearInitialText();
    return true;
}

bool TCustomTextEdit::FilterAction(int action, int key)
{
    if (!mCleared)
        ClearInitialText();
    if (!TTextEdit::FilterAction(action, key))
        return false;
    if (action == kInsert) {
        // The random value is scaled and shifted by one to pick a file number, e.g. a pick of 3
        // plays sfx_typing_03.ogg.
        int pick = 1 + static_cast<int>(mRandom.Next() * kUnitScale * kTypingSounds);
        if (TAudioManager* audio = TAudioManager::Get())
            audio->PlaySound(TString::Format("audio/sfx/menu/sfx_typing_%02d.ogg", pick));
    }
    return true;
}

// Delete and a paste change the text without a filter question that tells by how much, so the
// window follows the text the field holds after each change.
void TCustomTextEdit::TextChanged()
{
    TTextEdit::TextChanged();
    UpdateEnableWindow();
}

void TCustomTextEdit::UpdateEnableWindow()
{
    TModalWindow* modal = GetModal();
    TWindow* window = mEnableWindow.Length() > 0 && modal ? modal->FindChild(mEnableWindow) : nullptr;
    if (!window)
        return;
    int length = GetLabel().Length();
    uint32_t flags = window->GetFlags();
    window->SetFlags(length > 0 ? flags | kWindowShown : flags & ~kWindowShown);
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
}
