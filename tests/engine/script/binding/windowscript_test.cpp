/*
 * Tests the script library that a TWindowScript gives Lua, run through a real window manager with
 * an 800 by 600 screen and a manual clock. The Library fixture connects the script to the manager,
 * registers TestButton as a window type and serves dialog scripts from memory through the asset
 * index. Each test runs Lua with DoLuaString or Start, then checks windows, globals or the
 * script's message queue. After Start leaves the coroutine suspended, DeliverMessage, Pump, Ready
 * and DoTask move it on. Eval reads results by running Lua, and Global reads them without waking
 * the coroutine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/gamestate.h"
#include "engine/files/assetindex.h"
#include "engine/os/time.h"
#include "engine/platform/platform.h"
#include "engine/script/binding.h"
#include "engine/system/settings.h"
#include "engine/ui/imagebase.h"
#include "engine/ui/screenwindow.h"
#include "engine/ui/textbase.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/luamessage.h"
#include "engine/uiscript/windowscript.h"
#include "tests/engine/script/binding/scripttest.h"
#include "tests/engine/script/binding/testbutton.h"
#include "tests/engine/ui/uitest.h"

using scripttest::Eval;
using scripttest::Global;
using scripttest::TestButton;

namespace {

// Only the kind, key and modifier bits are set; every other field keeps TInputEvent's defaults.
TInputEvent KeyDown(int key, int modifiers)
{
    TInputEvent event;
    event.kind = kEventKeyDown;
    event.key = key;
    event.modifiers = modifiers;
    return event;
}

// The window script over a window manager with a screen, and dialog scripts in memory.
class Library : public ::testing::Test
{
protected:
    // The clock is switched to manual and pinned at 100000, so time-outs such as
    // WaitForMessage(100) move only with AdvanceManualTime. scripts/empty.lua is the empty dialog
    // script that the PushModal and DoModal tests open.
    Library()
    {
        os::UseManualClock(true);
        os::SetManualTime(100000);
        screen = new TScreen();
        manager.SetScreen(screen);
        screen->SetSize(800, 600);
        manager.SetScript(&script);
        manager.RegisterWindowType("TestButton", TestButton::ClassId());
        AddScript("scripts/empty.lua", "");
    }
    ~Library() override
    {
        // Clears the in-memory scripts so the next test starts with none of them, and gives the
        // clock back to the system.
        AssetIndexReset();
        os::UseManualClock(false);
    }

    void AddScript(const char* name, const std::string& text)
    {
        // Each text sits in its own heap string owned by texts, so the pointer passed to
        // AssetIndexAdd stays put when the vector grows, for as long as the fixture lives.
        texts.push_back(std::make_unique<std::string>(text));
        AssetIndexAdd(name, texts.back()->data(), static_cast<int>(texts.back()->size()));
    }
    // Runs a function in the script's coroutine, as the game's main script does.
    void Start(const std::string& body)
    {
        // The chunk returns the body as a function so the body can yield. A body that calls
        // WaitForMessage or DoModal leaves the script suspended, and the checks that follow see
        // the globals it set up to that point.
        ASSERT_TRUE(script.DoLuaString(TString(("return function() " + body + " end").c_str())));
    }
    // Delivers messages and deletes closed windows until nothing is left to do.
    void Pump()
    {
        // One round's deliveries can post messages or defer deletions that only a later round
        // handles, so four rounds are run.
        for (int i = 0; i < 4; ++i) {
            manager.DeleteDeferredWindows();
            manager.ProcessMessages();
        }
    }
    // Gives "<error>" when the expression fails. On a suspended script this wakes the coroutine,
    // so tests use Global when the wait must go on.
    std::string Run(const std::string& expression) { return Eval(script, expression); }

    std::vector<std::unique_ptr<std::string>> texts;
    TWindowScript script;  // outlives the manager, which hands it windows to the end
    TWindowManager manager;
    TScreen* screen = nullptr;
};

TEST_F(Library, LabelFunctionsFollowTheirRules)
{
    struct Case
    {
        const char* expression;
        const char* expected;
    };
    // StripKeyFromLabel gives '@' plus the capital letter after '&' as the key, and no key when
    // '&' ends the label or comes before a two-byte character. TagHotKey underlines the matching
    // character, with '@s' marking the capital S, and leaves the label unchanged for an empty or
    // absent key. A key that is the first byte of a two-byte character underlines the whole
    // character. GetLabel on an unknown name gives the name plus "_is_not_found".
    const Case cases[] = {
        {"Strip('&Save')", "Save|@S"},
        {"Strip('Save')", "Save|"},
        {"Strip('Sa&')", "Sa|"},
        {"Strip('&\\195\\169t\\195\\169')", "\xc3\xa9t\xc3\xa9|"},  // a multi-byte character
        {"TagHotKey('@s', 'Save')", "<u>S</u>ave"},
        {"TagHotKey('v', 'Save')", "Sa<u>v</u>e"},
        {"TagHotKey('', 'Save')", "Save"},
        {"TagHotKey('x', 'Save')", "Save"},
        {"TagHotKey('\\195', 'caf\\195\\169')", "caf<u>\xc3\xa9</u>"},
        {"GetLabel('nobody')", "nobody_is_not_found"},
        {"_GetString('#literal')", "literal"},
        {"GetString('#a', nil, false)", "a"},
    };
    // Strip joins StripKeyFromLabel's two results with '|', so one string compares both, and an
    // empty key leaves the text ending in '|'.
    ASSERT_TRUE(script.DoLuaString("function Strip(l) local a, k = StripKeyFromLabel(l) return a .. '|' .. k end"));
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.expression), c.expected) << c.expression;
}

TEST_F(Library, TablesBuildWindowsIntoTheCurrentWindow)
{
    // Each table builds its window into the window on top of the script's window stack and pushes
    // itself while its contents run. The function inside panel therefore sees gDialogWidth and
    // gDialogHeight as 400 and 200. Group adds its button straight to panel, which is why panel
    // ends up with two children.
    ASSERT_TRUE(script.DoLuaString(
        "MakeDialog{ Window{ name = 'panel', x = 100, y = 50, w = 400, h = 200,"
        "  function() gInside = { gDialogWidth, gDialogHeight } end,"
        "  TestButton{ name = 'ok', x = kCenter, w = 100, h = 20, label = 'OK' },"
        "  Group{ TestButton{ name = 'cancel', y = 30, w = 100, h = 20 } } } }"));
    EXPECT_EQ(script.GetCurrentWindow(), screen);  // every window popped itself again
    ASSERT_EQ(screen->GetChildren().size(), 1u);
    TWindow* panel = screen->GetChildren().front();
    EXPECT_STREQ(panel->GetName().CStr(), "panel");
    // TRect takes left, top, right and bottom: x 100 plus width 400 gives 500, and y 50 plus
    // height 200 gives 250.
    EXPECT_EQ(panel->GetRect(), TRect(100, 50, 500, 250));
    EXPECT_EQ(Run("gInside[1] .. 'x' .. gInside[2]"), "400x200");
    ASSERT_EQ(panel->GetChildren().size(), 2u);
    TWindow* ok = panel->FindChild("ok", 1);
    ASSERT_TRUE(ok && ok->IsKindOf(TestButton::ClassId()));
    // Rects are relative to the parent. kCenter in the 400-wide panel gives (400 - 100) / 2 = 150
    // for the 100-wide button.
    EXPECT_EQ(ok->GetRect(), TRect(150, 0, 250, 20));
    EXPECT_EQ(Run("GetLabel('ok')"), "OK");
    // A window that is neither a text window nor a button gives its name plus an explanatory
    // suffix instead of raising an error.
    EXPECT_EQ(Run("GetLabel('panel')"), "panel_is_not_a_TText_window_or_TButton");
    ASSERT_TRUE(script.DoLuaString("SetLabel('ok', 'Fine'); SetPosition('ok', 10, kMax - 30)"));
    EXPECT_EQ(Run("GetLabel('ok')"), "Fine");
    // In the 200-high panel, kMax - 30 gives a top of 170, and the height of 20 gives a bottom of
    // 190. x 10 plus width 100 gives 110.
    EXPECT_EQ(ok->GetRect(), TRect(10, 170, 110, 190));

    // PopWindow never empties the stack.
    ASSERT_TRUE(script.DoLuaString("PopWindow(); PopWindow()"));
    EXPECT_EQ(script.GetCurrentWindow(), screen);
    ASSERT_TRUE(script.DoLuaString("DestroyWindow('panel')"));
    // DestroyWindow takes the panel off the screen at once, with no Pump needed.
    EXPECT_TRUE(screen->GetChildren().empty());
}

TEST_F(Library, LayoutHelpersComputeFromTheDialogSize)
{
    ASSERT_TRUE(script.DoLuaString("gDialogWidth = 400; gDialogHeight = 300"));
    // DistributeX(n) spreads n positions evenly over gDialogWidth. With 400 and 3 the step is 400
    // / 4 = 100, giving 100, 200 and 300. DistributeY(2) over 300 gives 100 and 200.
    EXPECT_EQ(Run("table.concat(DistributeX(3), ',')"), "100,200,300");
    EXPECT_EQ(Run("table.concat(DistributeY(2), ',')"), "100,200");
    // Color divides each 0-255 channel by 255 and makes alpha 1 when none is given, so 51 becomes
    // 0.2. FColor takes 0-1 values unchanged.
    EXPECT_EQ(Run("table.concat(Color(255, 0, 0), ',')"), "1,0,0,1");
    EXPECT_EQ(Run("table.concat(Color(0, 0, 0, 51), ',')"), "0,0,0,0.2");
    EXPECT_EQ(Run("table.concat(FColor(0.5, 1, 0), ',')"), "0.5,1,0,1");
    // GetTag looks in the default style and its parent when the window table lacks a key. A key
    // set to false in the table still falls through to the default, and a key found nowhere gives
    // nil.
    ASSERT_TRUE(script.DoLuaString("SetDefaultStyle{ font = 'plain', parent = { size = 3 } }"));
    EXPECT_EQ(Run("GetTag({}, 'size')"), "3");
    EXPECT_EQ(Run("GetTag({ size = false }, 'size')"), "3");
    EXPECT_EQ(Run("GetTag({}, 'none')"), "nil");
}

// A text window that only keeps its label, starting as "initial", so GetLabel and SetLabel can be
// checked without drawing.
struct Label : TTextBase
{
    TString GetLabel() const override { return label; }
    void SetLabel(const TString& text) override { label = text; }
    TString label = "initial";
};

// Records what SetBitmap passes to SetImage. hasTexture starts true, so ImageLoaded reports true
// before any SetBitmap.
struct Picture : TImageBase
{
    void SetImage(std::shared_ptr<TTexture> texture, float imageScale) override
    {
        hasTexture = texture != nullptr;
        scale = imageScale;
    }
    bool HasTexture() const override { return hasTexture; }
    bool hasTexture = true;
    float scale = 0;
};

TEST_F(Library, TextAndImageWindowsTakeLabelsAndImages)
{
    auto* label = new Label();
    label->SetName("title");
    screen->AddChild(label, false);
    auto* picture = new Picture();
    picture->SetName("picture");
    screen->AddChild(picture, false);
    EXPECT_EQ(Run("GetLabel('title')"), "initial");
    ASSERT_TRUE(script.DoLuaString("SetLabel('title', 'Menu')"));
    EXPECT_STREQ(label->label.CStr(), "Menu");
    // ImageLoaded gives false for a window that is not an image window, such as the title label.
    EXPECT_EQ(Run("ImageLoaded('picture') and not ImageLoaded('title')"), "true");
    // An image name that loads nothing still reaches SetImage with a null texture, so ImageLoaded
    // turns false. With no scale argument, the scale is 1.
    ASSERT_TRUE(script.DoLuaString("SetBitmap('picture', 'no such image')"));
    EXPECT_EQ(picture->scale, 1);  // the default scale
    EXPECT_EQ(Run("ImageLoaded('picture')"), "false");
    ASSERT_TRUE(script.DoLuaString("SetBitmap('picture', 'no such image', 2.5)"));
    EXPECT_EQ(picture->scale, 2.5f);
}

TEST_F(Library, HotKeysSettingsAndFocusReachTheWindowSystem)
{
    ASSERT_TRUE(script.DoLuaString(
        "MakeDialog{ TestButton{ name = 'save', w = 10, h = 10,"
        "  command = function() gSaved = GetButtonName() end } }"
        "RegisterHotkey('Ctrl-S', 'save'); RealSetFocus('save')"));
    EXPECT_EQ(manager.GetFocus(), screen->FindChild("save", 1));
    // Focus moves off the button before the key press, so the press has to go through the
    // registered hotkey.
    manager.SetFocus(screen);
    manager.HandleEvent(KeyDown('S', kModCtrl));
    // Nothing waits, so the command and the messages are queued for the next wait.
    EXPECT_EQ(Run("gMessageQueue[1].name .. ',' .. gMessageQueue[2].name"), "LuaAction:save,save");
    // Type 8 is the queued LuaAction message that carries the command. Type 3 is the button press
    // that TestButton::DoAction posts under the button's name.
    EXPECT_EQ(Run("gMessageQueue[1].type .. ',' .. gMessageQueue[2].type"), "8,3");
    // table.remove takes the last entry of gCommandQueue, and the trailing () runs it, which sets
    // gSaved through GetButtonName.
    ASSERT_TRUE(script.DoLuaString("table.remove(gCommandQueue)()"));
    EXPECT_EQ(Global(script, "gSaved"), "save");

    SetSetting("binding_test_flag", "2");
    // GetConfig gives the setting's text, or the default when the setting is missing: "2" then
    // "d". IsEnabled reads "2" as true. The flag is emptied at the end so it is not left at 2.
    EXPECT_EQ(Run("GetConfig('binding_test_flag', 'd') .. GetConfig('binding_test_none', 'd')"), "2d");
    EXPECT_EQ(Run("IsEnabled('binding_test_flag')"), "true");
    SetSetting("binding_test_flag", "");
}

TEST_F(Library, ModalChainFunctionsReachLowerModals)
{
    auto* lower = new TestButton();
    lower->SetName("lower");
    screen->AddChild(lower, false);
    // PushModal returns the new modal's name, which matches the name CreateCloseMessage gives.
    // Depth 2 counts the screen and that modal.
    EXPECT_EQ(Run("PushModal('scripts/empty.lua') == CreateCloseMessage().name"), "true");
    EXPECT_EQ(Run("GetWindowDepth()"), "2");
    // EnableWindow reaches 'lower' on the screen below the top modal, hides it and returns true.
    // It returns false for a name found nowhere.
    EXPECT_EQ(Run("EnableWindow('lower', false)"), "true");
    EXPECT_EQ(lower->GetFlags() & kWindowShown, 0u);
    EXPECT_EQ(lower->leaves, 1);  // a hidden button drops its hover look
    EXPECT_EQ(Run("EnableWindow('nobody', false)"), "false");
    ASSERT_TRUE(script.DoLuaString("SetButtonToggleState('lower', true)"));
    EXPECT_EQ(Run("GetButtonToggleState('lower')"), "true");
    EXPECT_EQ(Run("GetLabel('lower')"), "lower_is_not_found");  // the top modal only
    EXPECT_EQ(Run("StartMovie('', false, false)"), "false");
    // ClearModalChildren empties the top modal. DoPopModal(PushModal('x')) pushes a second modal
    // and pops it by the name it returned, so the depth stays at 2.
    ASSERT_TRUE(script.DoLuaString("ClearModalChildren(); DoPopModal(PushModal('x'))"));
    EXPECT_EQ(Run("GetWindowDepth()"), "2");
}

// A screen swapped away from inside one of its own windows: the next screen is built into the
// modal window, not into the window that goes.
TEST_F(Library, SwapToModalFromAChildWindowBuildsIntoTheModal)
{
    AddScript("scripts/next.lua", "MakeDialog{ TestButton{ name = 'next', w = 10, h = 10 } }");
    ASSERT_TRUE(script.DoLuaString("PushModal('first'); MakeDialog{ Window{ name = 'old', w = 50, h = 50 } }"));
    TModalWindow* modal = manager.GetTopModal();
    TWindow* old = modal->FindChild("old");
    ASSERT_NE(old, nullptr);
    // The Lua runs with old as the current window, yet SwapToModal has to build next into the
    // modal. old is only gone from the modal after Pump has handled the deferred deletions.
    manager.RunLuaInWindow(old, "SwapToModal('scripts/next.lua')");
    TWindow* next = modal->FindChild("next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetParent(), modal);
    EXPECT_EQ(script.GetCurrentWindow(), modal);
    Pump();
    EXPECT_EQ(modal->FindChild("old"), nullptr);
}

// The store is made on first use while an engine object exists.
struct EnginePlatform : TPlatform
{
    // Destroying the store along with the platform keeps the next test from finding this test's
    // score and mute values.
    ~EnginePlatform() override { DestroyGameState(); }
};

TEST_F(Library, GameStateFunctionsReachTheStore)
{
    // With no store, GetState adds nothing to the text and QueryMuteGame gives false.
    EXPECT_EQ(Run("GetState('score') .. tostring(QueryMuteGame())"), "false");  // no store yet
    EnginePlatform platform;
    // '++score' raises the stored 41 to 42, and kMute is the key that QueryMuteGame reports.
    ASSERT_TRUE(script.DoLuaString("SetState('score', 41); SetState('++score'); SetState(kMute, true)"));
    EXPECT_EQ(Run("GetState('score')"), "42");
    EXPECT_EQ(Run("QueryMuteGame()"), "true");
    EXPECT_EQ(Run("QueryRestartMode()"), "false");
    EXPECT_EQ(Run("QueryJumpToMenu()"), "false");
}

// Kind of a message handed to native code, -1 for none.
int KindOf(TMessage* message)
{
    return message ? message->GetKind() : -1;
}

TEST_F(Library, OnlyMessageBoxesReachNativeCodeAsMessages)
{
    lua_State* state = script.GetState();
    BindFunction(state, "KindOf", &KindOf);
    int foreign = 7;
    // gForeign and gOtherMeta box the same int, the first without a metatable and the second with
    // an empty one. gLight holds it as light userdata. None of them converts to a message, so
    // KindOf gets null and gives -1.
    lua_pushboxedpointer(state, &foreign);
    lua_setglobal(state, "gForeign");
    lua_pushboxedpointer(state, &foreign);
    lua_newtable(state);
    lua_setmetatable(state, -2);
    lua_setglobal(state, "gOtherMeta");
    lua_pushlightuserdata(state, &foreign);
    lua_setglobal(state, "gLight");
    EXPECT_EQ(Run("KindOf(CreateNamedMessage(1003, 'x'))"), "1003");
    EXPECT_EQ(Run("KindOf(gForeign)"), "-1");
    EXPECT_EQ(Run("KindOf(gOtherMeta)"), "-1");
    EXPECT_EQ(Run("KindOf(gLight)"), "-1");
    EXPECT_EQ(Run("KindOf({})"), "-1");
    // PostMessage takes these non-messages without raising a script error.
    ASSERT_TRUE(script.DoLuaString("PostMessage(gForeign); PostMessage(gLight)"));
    EXPECT_EQ(Run("CreateNamedMessage(3, 'n').window"), "nil");
}

TEST_F(Library, MessagesDeliveredWhileNotWaitingComeBackNewestFirst)
{
    // Both messages arrive while nothing waits, so both are queued. WaitForMessage then takes the
    // newest first.
    script.DeliverMessage(new TMessage(kUserMessageBase, "first", nullptr), nullptr);
    script.DeliverMessage(new TMessage(kUserMessageBase, "second", nullptr), nullptr);
    Start("local a = WaitForMessage(); local b = WaitForMessage(); gOrder = a.name .. ',' .. b.name");
    EXPECT_EQ(Global(script, "gOrder"), "second,first");
}

TEST_F(Library, ACommandWithoutAMessageComesBackAsKindEight)
{
    // One result is kept so the function stays on the stack, where the TLuaFunction on the next
    // line takes it as the command.
    ASSERT_TRUE(script.DoLuaString("return function() gRan = 'yes' end", -1, 1));
    TLuaFunction command(script.GetState());
    Start("local m = WaitForMessage(); gType = m.type; gName = '[' .. m.name .. ']'");
    ASSERT_TRUE(script.IsSuspended());
    EXPECT_EQ(script.GetWaitState(), TWindowScript::kWaitForMessage);
    // A null message with a command runs the command and then resumes the wait with a message of
    // type 8 and an empty name.
    EXPECT_TRUE(script.DeliverMessage(nullptr, &command));
    EXPECT_EQ(Global(script, "gRan"), "yes");
    EXPECT_EQ(Global(script, "gType"), "8");
    EXPECT_EQ(Global(script, "gName"), "[]");
}

TEST_F(Library, APostedScriptMessageComesBackAsTheSameObject)
{
    Start("gSent = CreateNamedMessage(kUserMessageBase + 1, 'ping'); PostMessage(gSent);"
          "local m = WaitForMessage(); gSame = (m == gSent); gKind = m.type");
    Pump();
    EXPECT_EQ(Global(script, "gSame"), "true");
    EXPECT_EQ(Global(script, "gKind"), "1001");
}

TEST_F(Library, DeliveriesToACoroutineWaitingElsewhereRunTheCommandAtOnce)
{
    scripttest::LogFolder log;
    ASSERT_TRUE(script.DoLuaString("return function() gRan = (gRan or 0) + 1 end", -1, 1));
    TLuaFunction command(script.GetState());
    // Yield() suspends without waiting for a message, so the wait state is not kWaitForMessage.
    Start("Yield(); local m = WaitForMessage(); error('broken ' .. m.name)");
    EXPECT_NE(script.GetWaitState(), TWindowScript::kWaitForMessage);
    // Because the coroutine is waiting elsewhere, the command runs at once, the message is dropped
    // and DeliverMessage returns false.
    EXPECT_FALSE(script.DeliverMessage(new TMessage(kGeneric, "dropped", nullptr), &command));
    EXPECT_EQ(Global(script, "gRan"), "1");
    script.DoTask();  // the task resumes the plain yield
    ASSERT_EQ(script.GetWaitState(), TWindowScript::kWaitForMessage);
    // A failing resume leaves the wait state 0; later messages are queued.
    EXPECT_TRUE(script.DeliverMessage(new TMessage(kGeneric, "fatal", nullptr), nullptr));
    // The resume error and the script's error text go to the log, which LogFolder redirects so the
    // test can read them.
    EXPECT_TRUE(log.Has("lua_resume ERROR: "));
    EXPECT_TRUE(log.Has("broken fatal"));
    EXPECT_EQ(script.GetWaitState(), TWindowScript::kWaitFailed);
    EXPECT_TRUE(script.DeliverMessage(new TMessage(kGeneric, "later", nullptr), nullptr));
    EXPECT_EQ(Run("gMessageQueue[1].name"), "later");
}

TEST_F(Library, PostMessageToParentTargetsTheModalBelow)
{
    uitest::Journal journal;
    // The probe modal below writes every message it gets into the journal. Clearing the journal
    // drops what the push itself wrote.
    manager.PushModal(new uitest::ModalProbe(journal, "lower"));
    journal.clear();
    ASSERT_TRUE(script.DoLuaString(
        "PushModal('scripts/empty.lua')"
        "PostMessageToParent(CreateNamedMessage(kUserMessageBase, 'up'))"
        "PostMessage(CreateNamedMessage(kUserMessageBase, 'here'))"));
    Pump();
    // 1000 is kUserMessageBase, the kind the 'up' message was made with.
    EXPECT_EQ(journal, uitest::Journal{"lower:msg(1000,up)"});
    // The lower modal left it unhandled, so it reached the script first.
    EXPECT_EQ(Run("gMessageQueue[1].name .. ',' .. gMessageQueue[2].name"), "up,here");
    manager.DoPopModal("lower");  // before the journal it writes to goes
    manager.DeleteDeferredWindows();
}

TEST_F(Library, AWaitWithATimeOutResumesWhenItIsDue)
{
    // The time-out falls 100 clock units after the pinned start time. At 99 the task is not ready,
    // at 100 it is, and DoTask resumes the wait with nil. The body then ends and the script stops.
    Start("gGot = WaitForMessage(100); gAfter = 'resumed'");
    os::AdvanceManualTime(99);
    EXPECT_FALSE(script.Ready(0));
    os::AdvanceManualTime(1);
    ASSERT_TRUE(script.Ready(0));
    script.DoTask();
    EXPECT_EQ(Global(script, "gAfter"), "resumed");
    EXPECT_EQ(Global(script, "gGot"), "nil");
    EXPECT_TRUE(script.IsStopped());
}

TEST_F(Library, DoModalReturnsTheValueGivenToCloseWindow)
{
    Start("gResult = DoModal('scripts/empty.lua'); gDone = 'first'"
          "gResult2 = DoModal('scripts/empty.lua'); gDone = 'second'");
    // The screen and the first dialog make two modals.
    ASSERT_EQ(manager.GetModalCount(), 2);
    // A command handed to the waiting coroutine closes the dialog with a value.
    ASSERT_TRUE(script.DoLuaString("CloseWindow('chosen')"));
    Pump();
    EXPECT_EQ(Global(script, "gDone"), "first");
    EXPECT_EQ(Global(script, "gResult"), "chosen");
    // Closed from outside, without a value.
    ASSERT_EQ(manager.GetModalCount(), 2);
    TModalWindow* dialog = manager.GetTopModal();
    // A kCloseWindow message carrying the dialog's id closes the dialog from outside, and DoModal
    // then returns nil.
    manager.PostMessage(new TMessage(kCloseWindow, dialog->GetIdString(), nullptr));
    Pump();
    EXPECT_EQ(Global(script, "gDone"), "second");
    EXPECT_EQ(Global(script, "gResult2"), "nil");
    // The body ends after the second DoModal returns, so only the screen is left and the script is
    // no longer suspended.
    EXPECT_EQ(manager.GetModalCount(), 1);
    EXPECT_FALSE(script.IsSuspended());
}

// A window that replaces its own modal's contents (the map starting the loading screen) runs the
// swap with itself as the current window; the new screen goes into the modal all the same.
TEST_F(Library, ACloseSeenDuringAnInnerWaitEndsTheOuterWaitNext)
{
    Start("gOuter = DoModal('scripts/empty.lua'); gDone = 'outer'");
    TString outer = manager.GetTopModal()->GetIdString();
    ASSERT_TRUE(script.DoLuaString("gInner = DoModal('scripts/empty.lua'); gInnerDone = 'yes'"));
    // The screen, the outer dialog and the inner dialog make three.
    ASSERT_EQ(manager.GetModalCount(), 3);
    TString inner = manager.GetTopModal()->GetIdString();
    // Reads whether gClosedWindows holds the outer dialog's id as a key; the stack guard leaves
    // the Lua stack as it was found.
    auto closedNoted = [this, &outer] {
        lua_State* state = script.GetState();
        LuaStackGuard guard(state);
        lua_getglobal(state, "gClosedWindows");
        PushEngineString(state, outer);
        lua_gettable(state, -2);
        return lua_toboolean(state, -1) != 0;
    };
    // The outer dialog's close arrives while the inner DoModal is waiting.
    manager.PostMessage(new TMessage(kModalClosed, outer, nullptr));
    Pump();
    EXPECT_EQ(Global(script, "gDone"), "nil");  // the inner wait noted it and goes on
    EXPECT_TRUE(closedNoted());
    // When the inner dialog goes, the inner DoModal returns. The outer wait finds the recorded
    // close at once, returns, and removes the entry from gClosedWindows.
    manager.DoPopModal(inner);
    Pump();
    EXPECT_EQ(Global(script, "gInnerDone"), "yes");
    EXPECT_EQ(Global(script, "gDone"), "outer");
    EXPECT_FALSE(closedNoted());
}

TEST_F(Library, ASplashWithNothingToShowTakesItsModalWindowAway)
{
    // With nothing to show, DisplaySplash returns without waiting, so the body runs to its end,
    // the modal it opened is gone and the screen is on top again.
    Start("DisplaySplash('intro.swf', nil, 1000); gDone = 'yes'");
    EXPECT_EQ(Global(script, "gDone"), "yes");
    EXPECT_EQ(manager.GetModalCount(), 1);
    EXPECT_EQ(manager.GetTopModal(), screen);
}

}  // namespace
