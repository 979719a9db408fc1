#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/system/clock.h"
#include "engine/ui/text.h"

// A one-line entry field: a text window whose label is the typed text, with a blinking cursor, a
// password mode, a length limit, characters that are dropped, clipboard paste and Tab cycling
// between the edits of one modal window. Every accepted keystroke and every change of the text
// by the player (typing, Backspace, Delete, a paste) posts kTextEditChanged.
class TTextEdit : public TText
{
public:
    TTextEdit();
    ~TTextEdit() override;

    static TWindow* Create() { return new TTextEdit(); }
    static TWindowCreator ClassId() { return &TTextEdit::Create; }

    const char* GetClassName() const override { return "TTextEdit"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TText::IsKindOf(token);
    }
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool Animate() override;
    bool OnChar(uint8_t character) override;
    bool OnKeyDown(uint8_t key, int modifiers) override;
    void SetLabel(const TString& text) override;
    TString GetLabel() const override { return mText; }

    // Asked before an edit changes the text (kinds below); subclasses refuse keys or play sounds.
    enum Action { kInsert = 0, kMove = 1, kEnter = 2, kTab = 3, kPaste = 4, kRefused = 5 };
    virtual bool FilterAction(int action, int key);

    void SetPassword(bool on);
    void SetIgnore(const TString& ignore) { mIgnore = ignore; }
    void UpdateDisplay();
    void DeleteBeforeCursor();
    void JoinTabGroup();
    void LeaveTabGroup();

protected:
    // Posts kTextEditChanged; a subclass that follows the text hears every change here.
    virtual void TextChanged();

private:
    using TTabGroup = std::vector<TTextEdit*>;

    static TTextEdit* FindGroupedEdit(TWindow* window, const TTextEdit* self);
    bool Paste();
    void FocusNextInGroup();

    int mLengthLimit = 10;
    std::shared_ptr<TTabGroup> mTabGroup;
    TString mText;
    uint32_t mCursor = 0;
    bool mPassword = false;
    bool mBlinkPhase = false;
    TString mIgnore;
    TClock mBlinkClock;
};
