#include "game/screens/customtextedit.h"

#include "engine/os/window.h"

#include "tests/game/screens/menustest.h"

namespace {

constexpr int kKeyLeft = 0x25;
constexpr int kKeyInsert = 0x2D;
constexpr int kKeyDelete = 0x2E;

const char* const kTypingSounds[] = {
    "audio/sfx/menu/sfx_typing_01.ogg",
    "audio/sfx/menu/sfx_typing_02.ogg",
    "audio/sfx/menu/sfx_typing_03.ogg",
    "audio/sfx/menu/sfx_typing_04.ogg",
};

class TextEditTest : public menustest::MenusTest {
protected:
    // An edit of at most three characters and the OK button it shows, hidden at the start.
    TCustomTextEdit* OpenEdit(const char* extra)
    {
        if (!Open(std::string("MakeDialog{ TextEdit{ name = 'edit', x = 10, y = 10, w = 200, h = 24, length = 3, "
                              "label = 'hint', ") + extra + " }, Button{ name = 'ok', x = 10, y = 50, w = 40, h = 20 } };"
                              "EnableWindow('ok', false); SetFocus('edit')"))
            return nullptr;
        return Find<TCustomTextEdit>("edit");
    }
    size_t Typed()
    {
        size_t sum = 0;
        for (const char* sound : kTypingSounds)
            sum += Plays(sound);
        return sum;
    }
};

// The initial text goes at the first key, each accepted key sounds and the OK button follows the
// length; at the limit nothing sounds and nothing changes.
TEST_F(TextEditTest, TypingReplacesTheHintSoundsAndShowsTheEnableWindow)
{
    TCustomTextEdit* edit = OpenEdit("clearinitial = true, enablewindow = 'ok'");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsKindOf(TTextEdit::ClassId()));
    EXPECT_TRUE(edit->IsKindOf(TText::ClassId()));
    EXPECT_EQ(edit->GetLabel(), TString("hint"));
    Type("a");
    EXPECT_EQ(edit->GetLabel(), TString("a"));
    EXPECT_TRUE(Shown("ok"));
    EXPECT_EQ(Typed(), 1u);
    Type("\b");
    EXPECT_EQ(edit->GetLabel(), TString(""));
    EXPECT_FALSE(Shown("ok"));
    Type("\b");
    EXPECT_FALSE(Shown("ok"));
    Type("xyz");
    EXPECT_EQ(Typed(), 4u);
    ASSERT_TRUE(Run("EnableWindow('ok', false)"));  // the limit must leave it as it is
    Type("w");
    EXPECT_EQ(edit->GetLabel(), TString("xyz"));
    EXPECT_EQ(Typed(), 4u);
    EXPECT_FALSE(Shown("ok"));
}

// Delete and a paste change the text as typing does: the OK button follows what the field holds.
TEST_F(TextEditTest, DeleteAndPasteShowOrHideTheEnableWindowByWhatTheFieldHolds)
{
    TCustomTextEdit* edit = OpenEdit("clearinitial = true, enablewindow = 'ok'");
    ASSERT_NE(edit, nullptr);
    Type("ab");
    for (int key : {kKeyLeft, kKeyLeft, kKeyDelete, kKeyDelete})
        Send(kEventKeyDown, 0, 0, key);
    EXPECT_EQ(edit->GetLabel(), TString(""));
    EXPECT_FALSE(Shown("ok"));
    os::TVideoSession video;  // the clipboard lives in the video subsystem
    ASSERT_TRUE(os::SetClipboardText("xy"));
    Send(kEventKeyDown, 0, 0, kKeyInsert);
    EXPECT_EQ(edit->GetLabel(), TString("xy"));
    EXPECT_TRUE(Shown("ok"));
    EXPECT_EQ(Typed(), 2u) << "a paste is not typing";
}

TEST_F(TextEditTest, TheFirstClickOnlyEmptiesTheField)
{
    TCustomTextEdit* edit = OpenEdit("clearinitial = true");
    ASSERT_NE(edit, nullptr);
    Click(edit);
    EXPECT_EQ(edit->GetLabel(), TString(""));
    EXPECT_EQ(Typed(), 0u);
    Type("ab");
    Click(edit);
    EXPECT_EQ(edit->GetLabel(), TString("ab"));
}

// Without "clearinitial" typing appends; without "enablewindow" nothing is shown or hidden.
TEST_F(TextEditTest, WithoutTheStyleKeysTheEditAppendsAndLeavesWindowsAlone)
{
    TCustomTextEdit* edit = OpenEdit("length = 8");
    ASSERT_NE(edit, nullptr);
    Type("x");
    EXPECT_EQ(edit->GetLabel(), TString("hintx"));
    EXPECT_FALSE(Shown("ok"));
    EXPECT_EQ(Typed(), 1u);
}

}  // namespace
