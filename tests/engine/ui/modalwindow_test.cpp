/*
 * Tests of TModalWindow, driven through a real TWindowManager with a FakeScript attached. They
 * cover how hot key text is normalised and matched to named buttons, how Enter and Escape pick the
 * default and cancel buttons, what is announced to the script when nothing handles a key, how
 * focus returns on pop, and how opacity and class ids behave. The Dialog fixture pushes one
 * ModalProbe and then empties the shared journal, so each test sees only the entries its own calls
 * write.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/system/log.h"
#include "engine/ui/screenwindow.h"
#include "tests/engine/ui/uitest.h"
#include "tests/support/testenv.h"

using namespace uitest;

namespace {

TEST(HotKeys, NormaliseToModifiersInAFixedOrderAndTheLastCharacter)
{
    // Each pair is an input and its expected form. Modifiers come out in the order shift, ctrl,
    // alt, and only the last character is kept, upper-cased, so "alt-f4" gives "alt-4". A leading
    // "@" stays, and empty input stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Control-Shift-s", "shift-ctrl-S"},
        {"shift-ctrl-S", "shift-ctrl-S"},
        {"Ctrl-P", "ctrl-P"},
        {"alt-f4", "alt-4"},
        {"ALT-CTRL-SHIFT-x", "shift-ctrl-alt-X"},
        {"@x", "@X"},
        {"@", "@"},
        {"q", "Q"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TModalWindow::NormalizeHotKey(text), TString(expected)) << text;
}

class Dialog : public ::testing::Test
{
protected:
    Dialog()
    {
        // The dialog is 400 by 300 and is pushed before the script link is set.
        dialog = new ModalProbe(journal, "dialog");
        dialog->SetSize(400, 300);
        manager.PushModal(dialog);
        manager.SetScript(&script);
        // Pushing the dialog gives it the focus and writes "dialog:focus", which the tests must
        // not see.
        journal.clear();
    }

    // isDefault and isCancel make Enter and Escape choose this button. actionHandles is what its
    // DoAction returns, which decides whether the default action is still announced.
    FakeButton* AddButton(TWindow* parent, const char* name, bool isDefault = false,
                          bool isCancel = false, bool actionHandles = true)
    {
        auto* button = new FakeButton(journal, name, isDefault, isCancel, actionHandles);
        parent->AddChild(button, false);
        return button;
    }

    void Key(int kind, int key, int modifiers = 0)
    {
        // Keys go through the manager, not straight to the dialog, so focus routing and script
        // delivery take part. The position is always 0,0.
        manager.HandleEvent(Event(kind, 0, 0, key, modifiers));
    }

    // Declared first so it is destroyed last, after the manager's windows; a Probe writes
    // "deleted" into it from its destructor.
    Journal journal;
    FakeScript script;  // outlives the manager, which tells it of the modal windows it pops
    TWindowManager manager;
    ModalProbe* dialog = nullptr;
};

TEST_F(Dialog, HotKeyPressesTheBoundButton)
{
    // The button sits inside a plain panel, so the binding must still find a button nested below
    // the dialog's direct children.
    auto* panel = new TWindow();
    dialog->AddChild(panel, false);
    AddButton(panel, "print");
    dialog->RegisterHotkey("Ctrl-P", "print");
    Key(kEventKeyDown, 'P', kModCtrl);
    EXPECT_EQ(journal, (Journal{"print:press"}));
    // Without the modifier the binding does not match, and the key is announced instead.
    journal.clear();
    Key(kEventKeyDown, 'P');
    EXPECT_EQ(journal, (Journal{"dialog:msg(4,raw:P)"}));
    EXPECT_EQ(script.messages, (std::vector<std::string>{"4,raw:P"}));
}

TEST_F(Dialog, AtBindingMatchesTheKeyWhateverTheModifiers)
{
    AddButton(dialog, "next");
    // The "@" form ignores modifiers, so Shift+N still presses the button.
    dialog->RegisterHotkey("@n", "next");
    Key(kEventKeyDown, 'N', kModShift);
    EXPECT_EQ(journal, (Journal{"next:press"}));
}

TEST_F(Dialog, AnEmptyButtonNameRemovesTheBinding)
{
    AddButton(dialog, "print");
    dialog->RegisterHotkey("ctrl-p", "print");
    // "Control-P" normalises to the same key as "ctrl-p", so the empty name clears the earlier
    // binding.
    dialog->RegisterHotkey("Control-P", "");
    Key(kEventKeyDown, 'P', kModCtrl);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "print:press"), 0);
}

TEST_F(Dialog, HotKeyForAMissingButtonLogsAndCountsAsHandled)
{
    ostrand::test::TempDir dir;
    LogInit(dir.Path().c_str());
    auto* plain = new TWindow();
    plain->SetName("plain");
    dialog->AddChild(plain, false);
    // A child that exists but is not a button is reported as not found, just as an unknown name
    // is; both keys still count as handled.
    dialog->RegisterHotkey("x", "plain");
    dialog->RegisterHotkey("y", "gone");
    EXPECT_TRUE(dialog->OnKeyDown('X', 0));
    EXPECT_TRUE(dialog->OnKeyDown('Y', 0));
    LogInit(nullptr);
    std::string log = ostrand::test::ReadFileText(dir.Path() / "logfile.txt");
    EXPECT_NE(log.find("ERROR: Hot key button not found. Button:'plain'"), std::string::npos);
    EXPECT_NE(log.find("ERROR: Hot key button not found. Button:'gone'"), std::string::npos);
}

TEST_F(Dialog, EnterRunsTheShownDefaultButton)
{
    AddButton(dialog, "ok", true);
    Key(kEventCharAnsi, 13);
    EXPECT_EQ(journal, (Journal{"ok:action"}));
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(Dialog, EscapeRunsTheCancelButton)
{
    AddButton(dialog, "ok", true);
    AddButton(dialog, "cancel", false, true);
    Key(kEventCharAnsi, 27);
    EXPECT_EQ(journal, (Journal{"cancel:action"}));
}

TEST_F(Dialog, EnterWithoutDefaultButtonDeliversDefaultActionFromTheFocus)
{
    auto* edit = new Probe(journal, "edit", TRect(0, 0, 10, 10));
    dialog->AddChild(edit, false);
    manager.SetFocus(edit);
    journal.clear();
    Key(kEventCharAnsi, 13);
    // The key went to the focus first; the default action then started there.
    EXPECT_EQ(journal, (Journal{"edit:char(13)", "edit:msg(2,)", "dialog:msg(2,)"}));
    EXPECT_EQ(script.messages, (std::vector<std::string>{"2,"}));
}

TEST_F(Dialog, HiddenDefaultButtonIsNotPressedAndAStayingActionStillDelivers)
{
    FakeButton* hidden = AddButton(dialog, "hidden", true);
    // Clearing kWindowShown alone is enough to keep Enter from choosing it.
    hidden->SetFlags(hidden->GetFlags() & ~kWindowShown);
    Key(kEventCharAnsi, 13);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "hidden:action"), 0);
    EXPECT_EQ(script.messages, (std::vector<std::string>{"2,"}));
    // This button's DoAction returns false, so Enter both runs it and delivers the default action,
    // giving the second script message.
    AddButton(dialog, "stays", true, false, false);
    Key(kEventCharAnsi, 13);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "stays:action"), 1);
    EXPECT_EQ(script.messages.size(), 2u);
}

TEST_F(Dialog, OtherCharactersAreNotHandled)
{
    EXPECT_FALSE(dialog->OnChar('a'));
}

TEST_F(Dialog, DestroyingAModalAlwaysAnnouncesItsIdString)
{
    // Never pushed. Its message reaches the script only once the manager processes messages.
    auto* never = new TModalWindow();
    TString id = never->GetIdString();
    delete never;
    manager.ProcessMessages();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0], std::string("6,") + id.CStr());
}

TEST_F(Dialog, FocusChildTakesTheFocusWithTheModal)
{
    auto* edit = new Probe(journal, "edit", TRect(0, 0, 10, 10));
    dialog->AddChild(edit, false);
    // SetFocusChild moves the focus at once only while the dialog holds it.
    dialog->SetFocusChild(edit);  // the dialog has the focus, so it moves at once
    EXPECT_EQ(manager.GetFocus(), edit);
    auto* above = new ModalProbe(journal, "above");
    manager.PushModal(above);
    EXPECT_EQ(manager.GetFocus(), above);
    journal.clear();
    manager.PopModal();
    EXPECT_EQ(manager.GetFocus(), edit);
    // On pop the focus goes to the dialog first, which passes it to its focus child.
    EXPECT_EQ(journal, (Journal{"dialog:focus", "edit:focus"}));
}

TEST_F(Dialog, OpaqueCoversMakeTheModalOpaque)
{
    TWindow child;
    // The same child is noted and then un-noted, so the opaque flag follows the modal's covers and
    // clears when none is left.
    dialog->NoteOpaqueChild(&child, true);
    EXPECT_TRUE(dialog->GetFlags() & kWindowOpaque);
    dialog->NoteOpaqueChild(&child, false);
    EXPECT_FALSE(dialog->GetFlags() & kWindowOpaque);
}

TEST(Screen, IsAnOpaqueModalNamedScreen)
{
    TScreen screen;
    EXPECT_EQ(screen.GetName(), TString("_screen_"));
    EXPECT_TRUE(screen.GetFlags() & kWindowOpaque);
    EXPECT_TRUE(screen.IsKindOf(TModalWindow::ClassId()));
    EXPECT_TRUE(screen.IsKindOf(TWindow::ClassId()));
    EXPECT_FALSE(screen.IsKindOf(TButtonBase::ClassId()));
    // ClassId() returns a creator: TScreen's gives nullptr, while TWindow's makes a new TWindow
    // that the caller deletes.
    EXPECT_EQ(TScreen::ClassId()(), nullptr);
    TWindow* made = TWindow::ClassId()();
    EXPECT_STREQ(made->GetClassName(), "TWindow");
    delete made;
}

}  // namespace
