#pragma once

#include "engine/base/random.h"
#include "engine/ui/textedit.h"

// The game's entry field (window type "TextEdit"): an initial text that the first click or key
// removes, a typing sound for every accepted character, and a window of the modal window (its OK
// button, typically) shown only while the field holds text.
class TCustomTextEdit : public TTextEdit {
public:
    TCustomTextEdit();

    static TWindow* Create() { return new TCustomTextEdit(); }
    static TWindowCreator ClassId() { return &TCustomTextEdit::Create; }

    const char* GetClassName() const override { return "TCustomTextEdit"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TTextEdit::IsKindOf(token); }
    void Init(const TWindowStyle& style) override;
    bool OnMouseUp(const TPoint& point) override;
    bool FilterAction(int action, int key) override;

protected:
    void TextChanged() override;

private:
    void ClearInitialText();
    // Shown while the field holds text.
    void UpdateEnableWindow();

    TRandom mRandom;
    bool mCleared = true;
    TString mEnableWindow;
};
