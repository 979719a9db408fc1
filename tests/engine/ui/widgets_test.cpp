// The widgets made from script tables by the window script and driven through the real window
// manager with injected input, as the game's screens use them.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <memory>

#include "engine/files/assetindex.h"
#include "engine/graphics/textlayout.h"
#include "engine/graphics/texture.h"
#include "engine/os/messages.h"
#include "engine/os/window.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/textedit.h"
#include "engine/ui/windowtree.h"
#include "engine/uiscript/windowscript.h"
#include "tests/engine/script/binding/scripttest.h"
#include "tests/engine/ui/widgetsfixture.h"

using scripttest::Eval;
using scripttest::Global;
using uitest::SizedTexture;
using uitest::Widgets;

namespace {

TEST_F(Widgets, APushButtonShowsItsLooksAndItsCommandAndPressReachTheScript)
{
    Run("Button{ name = 'go', x = 10, y = 10, w = 80, h = 30, graphics = { 'n', 'p', 'r' },"
        "  command = function() gRan = GetButtonName() end,"
        "  Text{ name = 'label', w = 80, h = 30, label = 'Go' } }");
    auto* button = static_cast<TButton*>(Find("go"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsKindOf(TButton::ClassId()));
    EXPECT_TRUE(Shown(button, "image0"));
    EXPECT_FALSE(Shown(button, "image2"));
    EXPECT_TRUE(Shown(button, "label"));
    EXPECT_EQ(Eval(*script, "GetLabel( 'go' )"), "Go");

    MouseTo(20, 20);
    RunUntilIdle();
    EXPECT_TRUE(Shown(button, "image2"));
    EXPECT_FALSE(Shown(button, "image0"));
    EXPECT_TRUE(Shown(button, "label"));  // the label belongs to every look
    Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(20, 20));
    RunUntilIdle();
    EXPECT_TRUE(Shown(button, "image1"));
    Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(20, 20));
    RunUntilIdle();
    RunUntilIdle();
    EXPECT_EQ(Global(*script, "gRan"), "go");
    EXPECT_EQ(Log(), "8:LuaAction:go;3:go;");
    EXPECT_TRUE(Shown(button, "image2"));
    MouseTo(300, 300);
    RunUntilIdle();
    EXPECT_TRUE(Shown(button, "image0"));
}

// The rollover sound plays on entering the rollover look, the press sound on a press; the press
// note between them has no sound of its own. Without a sound manager each play only logs.
TEST_F(Widgets, AButtonPlaysItsRolloverAndPressSoundsAndNothingForThePressNote)
{
    scripttest::LogFolder log;
    AssetIndexSet("sounds/over.ogg", ostrand::test::Fixture("sound/beep.ogg").c_str());
    AssetIndexSet("sounds/press.ogg", ostrand::test::Fixture("sound/short.ogg").c_str());
    Run("Button{ name = 's', w = 20, h = 20, sound = 'sounds/press.ogg', rolloversound = 'sounds/over.ogg' }");
    auto plays = [&log] {
        const std::string text = log.Text(), line = "No Sound Manager";
        int count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    };
    MouseTo(5, 5);
    RunUntilIdle();
    EXPECT_EQ(plays(), 1);
    Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(5, 5));
    RunUntilIdle();
    EXPECT_EQ(plays(), 1);
    // The press sound, then the rollover sound as the button shows its rollover look again.
    Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(5, 5));
    RunUntilIdle();
    EXPECT_EQ(plays(), 3);
}

// A button's name reaches its command as text, never as code, whatever it holds.
TEST_F(Widgets, AButtonNameCannotRunAsCodeInItsCommand)
{
    Run("Button{ name = 'x]] gInjected = 1 --\\\"', x = 10, y = 10, w = 80, h = 30, graphics = { 'n', 'p', 'r' },"
        "  command = function() gRan = GetButtonName() end }");
    MouseTo(20, 20);
    RunUntilIdle();
    Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(20, 20));
    RunUntilIdle();
    Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(20, 20));
    RunUntilIdle();
    RunUntilIdle();
    EXPECT_EQ(Global(*script, "gRan"), "x]] gInjected = 1 --\"");
    EXPECT_EQ(Global(*script, "gInjected"), "nil");
}

TEST_F(Widgets, ARadioButtonSwitchesOffOnlyTheOthersOfItsGroup)
{
    Run("BeginGroup(), Button{ name = 'a', x = 0, w = 20, h = 20, type = 2, on = true },"
        "Button{ name = 'b', x = 30, w = 20, h = 20, type = 2 },"
        "BeginGroup(), Button{ name = 'c', x = 60, w = 20, h = 20, type = 2, on = true },"
        "Button{ name = 'd', x = 90, w = 20, h = 20, type = 2 }");
    Click(35, 5);
    RunUntilIdle();
    EXPECT_EQ(Eval(*script, "GetButtonToggleState( 'a' )"), "false");
    EXPECT_EQ(Eval(*script, "GetButtonToggleState( 'b' )"), "true");
    EXPECT_EQ(Eval(*script, "GetButtonToggleState( 'c' )"), "true");
    EXPECT_EQ(Log(), "3:b;");
}

TEST_F(Widgets, AToggleButtonShowsItsOnLooks)
{
    Run("Button{ name = 't', w = 20, h = 20, type = 1, on = true, graphics = { 'a', 'b', 'c', 'd' } }");
    auto* button = Find("t");
    EXPECT_TRUE(Shown(button, "image1"));
    MouseTo(5, 5);
    RunUntilIdle();
    EXPECT_TRUE(Shown(button, "image3"));
    Click(5, 5);
    RunUntilIdle();
    EXPECT_EQ(Eval(*script, "GetButtonToggleState( 't' )"), "false");
    EXPECT_TRUE(Shown(button, "image2"));
}

// A command that opens a dialog takes the pointer away from its button, which shows its normal
// look again.
TEST_F(Widgets, AButtonWhoseCommandOpensADialogFallsBackToItsNormalLook)
{
    const char* inner = "MakeDialog{ Bitmap{ name = 'cover', w = 10, h = 10 } }";
    AssetIndexAdd("scripts/inner.lua", inner, static_cast<int>(std::strlen(inner)));
    Run("Button{ name = 'open', w = 20, h = 20, graphics = { 'n', 'p', 'r' },"
        "  command = function() PushModal( 'scripts/inner.lua' ) end }");
    auto* button = static_cast<TButton*>(Find("open"));
    Click(5, 5);
    RunUntilIdle();
    EXPECT_EQ(manager->GetModalCount(), 3);
    EXPECT_EQ(button->GetState(), TButton::kStateNormal);
    EXPECT_TRUE(Shown(button, "image0"));
}

// The close message goes first: the dialog is gone (the stack is one modal deep again) when the
// press reaches the script, and the script hears of the closed dialog after it.
TEST_F(Widgets, ACloseButtonClosesItsDialogBeforeThePressArrives)
{
    const char* dialog = "MakeDialog{ Button{ name = 'ok', w = 40, h = 20, close = true } }";
    AssetIndexAdd("scripts/c.lua", dialog, static_cast<int>(std::strlen(dialog)));
    ASSERT_TRUE(script->DoLuaString(
        "return function()"
        "  PushModal( 'scripts/c.lua' ); ReadFile( 'scripts/c.lua' ); gLog = ''"
        "  while true do"
        "    local m = WaitForMessage()"
        "    if m then gLog = gLog .. m.type .. ':' .. GetWindowDepth() .. ';' end"
        "  end "
        "end"));
    RunUntilIdle();
    ASSERT_EQ(manager->GetModalCount(), 2);
    Click(10, 10);
    RunUntilIdle();
    RunUntilIdle();
    EXPECT_EQ(manager->GetModalCount(), 1);
    EXPECT_EQ(Log(), "3:1;6:1;");
    EXPECT_EQ(Global(*script, "gReturnValue"), "ok");
}

TEST_F(Widgets, DoSelectLayerShowsOneLayerAndRefusesOneBeyondThem)
{
    Run("Button{ name = 'b', w = 20, h = 20, graphics = { 'a', 'b', 'c' } }");
    auto* button = static_cast<TButton*>(Find("b"));
    ASSERT_TRUE(script->DoLuaString("PushWindow = nil"));
    script->PushWindow(button);
    ASSERT_TRUE(script->DoLuaString("DoSelectLayer( 2 )"));
    EXPECT_TRUE(Shown(button, "image2"));
    EXPECT_FALSE(Shown(button, "image0"));
    ASSERT_TRUE(script->DoLuaString("DoSelectLayer( 9 ); DoSelectLayer( -7 )"));
    EXPECT_EQ(button->GetCurrentLayer(), 2);
    EXPECT_TRUE(Shown(button, "image2"));
    script->PopWindow();
}

TEST_F(Widgets, TextLabelsAreKeysUnlessMarkedLiteral)
{
    manager->SetLabelsAreKeys(true);
    Run("Text{ name = 'hash', w = 100, h = 20, label = '#Hello' },"
        "Text{ name = 'num', w = 100, h = 20, label = '3.5' },"
        "Text{ name = 'key', w = 100, h = 20, label = 'TITLE' },"
        "Text{ name = 'empty', label = 'lost' }");
    EXPECT_EQ(Eval(*script, "GetLabel( 'hash' )"), "Hello");
    EXPECT_EQ(Eval(*script, "GetLabel( 'num' )"), "3.5");
    // Without a string table the key stands for itself.
    EXPECT_EQ(Eval(*script, "GetLabel( 'key' )"), "TITLE");
    // A text window without a size has no layout and shows nothing.
    EXPECT_EQ(Eval(*script, "GetLabel( 'empty' )"), "");
    ASSERT_TRUE(script->DoLuaString("SetLabel( 'hash', 'Bye' )"));
    EXPECT_EQ(Eval(*script, "GetLabel( 'hash' )"), "Bye");
}

TEST_F(Widgets, AFontSizeOfZeroLaysOutAtTwelve)
{
    Run("Text{ name = 'zero', w = 300, h = 60, label = 'Hello', font = { '__DEFAULT', 0 } },"
        "Text{ name = 'twelve', w = 300, h = 60, label = 'Hello', font = { '__DEFAULT', 12 } },"
        "Text{ name = 'sixteen', w = 300, h = 60, label = 'Hello' }");
    auto extent = [this](const char* name) { return static_cast<TText*>(Find(name))->GetTextExtent(); };
    EXPECT_EQ(extent("zero"), extent("twelve"));
    EXPECT_LT(extent("twelve").right, extent("sixteen").right);
}

TEST_F(Widgets, AClickOnALinkPressesTheButtonOfItsName)
{
    Run("Button{ name = 'more', x = 500, w = 20, h = 20 },"
        "Text{ name = 'info', x = 0, y = 0, w = 300, h = 40, label = '<a id=\"more\">More</a> text' }");
    MouseTo(5, 8);
    Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(5, 8));
    RunUntilIdle();
    MouseTo(250, 8);  // released off the link: taken, and nothing pressed
    Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(250, 8));
    RunUntilIdle();
    EXPECT_EQ(Log(), "");
    Click(5, 8);
    RunUntilIdle();
    EXPECT_EQ(Log(), "3:more;");
}

TEST_F(Widgets, AnImageIsSizedByItsPictureScaleAndQuarterTurn)
{
    Run("Bitmap{ name = 'pic', w = 10, h = 10 }");
    auto* image = static_cast<TImage*>(Find("pic"));
    ASSERT_TRUE(image->IsKindOf(TImage::ClassId()));
    EXPECT_TRUE(image->GetFlags() & kWindowOpaque);  // opaque before it has a picture
    image->SetImage(std::make_shared<SizedTexture>(100, 50, false), 1.5f);
    EXPECT_EQ(image->GetWidth(), 150);
    EXPECT_EQ(image->GetHeight(), 75);
    image->SetRotate(true);
    EXPECT_EQ(image->GetWidth(), 75);
    EXPECT_EQ(image->GetHeight(), 150);
    image->SetAlpha(0.5f);
    EXPECT_FALSE(image->GetFlags() & kWindowOpaque);
    image->SetAlpha(1.0f);
    EXPECT_TRUE(image->GetFlags() & kWindowOpaque);
    image->SetImage(std::make_shared<SizedTexture>(10, 10, true), 1.0f);
    image->SetAlpha(1.0f);
    EXPECT_FALSE(image->GetFlags() & kWindowOpaque);
}

// The view that checks from outside the game read: shown windows only, on the screen's
// coordinates, with the button's styles and the text's extent and colours.
TEST_F(Widgets, TheWindowTreeTellsWhatIsShownWhere)
{
    Run(R"(Window{ name = 'box', x = 100, y = 50, w = 200, h = 100,
             Button{ name = 'back', x = 10, y = 10, w = 80, h = 30, cancel = true,
               Text{ name = 'label', w = 80, h = 30, label = [[Back \ "1"]], flags = 5,
                     font = { '__DEFAULT', 16, { 1, 0, 0, 1 } } } },
             Text{ name = 'gone', w = 50, h = 20, label = 'x' } })");
    ASSERT_TRUE(script->DoLuaString("EnableWindow( 'gone', false )"));
    const std::string tree = DescribeWindowTree(manager->GetTopModal());
    EXPECT_NE(tree.find(R"("depth":2,"class":"TButton","name":"back","rect":[110,60,190,90],)"
                        R"("cancel":1,"default":0,"toggled":0})"), std::string::npos) << tree;
    EXPECT_NE(tree.find(R"("name":"label","rect":[110,60,190,90],"label":"Back \\ \"1\"","ink":[)"),
              std::string::npos) << tree;
    EXPECT_NE(tree.find(R"("alpha":1,"colours":[[255,0,0,255]],"font":"__DEFAULT","size":16,"bold":false})"),
              std::string::npos) << tree;
    EXPECT_EQ(tree.find("gone"), std::string::npos) << tree;
    // The label is centred on the button, so its ink lies inside it.
    std::smatch ink;
    ASSERT_TRUE(std::regex_search(tree, ink, std::regex(R"("ink":\[(\d+),(\d+),(\d+),(\d+)\])"))) << tree;
    EXPECT_GT(std::stoi(ink[1]), 110);
    EXPECT_GT(std::stoi(ink[2]), 60);
    EXPECT_LT(std::stoi(ink[3]), 190);
    EXPECT_LT(std::stoi(ink[4]), 90);

    // A text a window draws itself stands in its window, with a text window's fields, until the
    // window takes its query back.
    TTextLayout* flown = TTextLayout::Create("<b>Flown</b>", 100, 20, 0, "__DEFAULT", 20, TColor(0, 0, 1, 1));
    TWindow* back = Find("back");
    SetDrawnTexts(back, [flown] { return TDrawnTexts{{flown, TRect(1, 2, 30, 12), 0.5f}}; });
    EXPECT_NE(DescribeWindowTree(manager->GetTopModal()).find(R"("cancel":1,"default":0,"toggled":0,"texts":[)"
                                                              R"({"label":"<b>Flown</b>","ink":[111,62,140,72],"alpha":0.5,)"
                                                              R"("colours":[[0,0,255,255]],"font":"__DEFAULT","size":20,"bold":true}]})"),
              std::string::npos) << DescribeWindowTree(manager->GetTopModal());
    SetDrawnTexts(back, nullptr);
    EXPECT_EQ(DescribeWindowTree(manager->GetTopModal()).find("texts"), std::string::npos);
    TTextLayout::Delete(flown);
}

TEST_F(Widgets, ATextEditTakesTypingUpToItsLimitAndTellsTheScript)
{
    Run("TextEdit{ name = 'who', x = 0, y = 0, w = 200, h = 20, length = 3, ignore = '-' }");
    Click(5, 5);
    RunUntilIdle();
    ASSERT_EQ(manager->GetFocus(), Find("who"));
    Type("a-b<cd");
    EXPECT_EQ(Eval(*script, "GetLabel( 'who' )"), "ab<");
    // The ignored minus still posts; the refused d does not.
    EXPECT_EQ(Log(), "4:mouse:up;7:who;7:who;7:who;7:who;");
    // Typed text opens no markup: the display shows it escaped.
    auto* edit = static_cast<TTextEdit*>(Find("who"));
    manager->SetFocus(nullptr);
    edit->UpdateDisplay();
    EXPECT_EQ(edit->TText::GetLabel(), "ab\\<");
    manager->SetFocus(edit);
    Type("\b");
    EXPECT_EQ(Eval(*script, "GetLabel( 'who' )"), "ab");
    Type("\t");  // the only edit of its group keeps the focus
    EXPECT_EQ(manager->GetFocus(), edit);
}

TEST_F(Widgets, ATextEditKeepsPlainKeysAndLetsCommandKeysAndEnterTravelOn)
{
    Run("TextEdit{ name = 'e', x = 0, y = 0, w = 200, h = 20, label = 'ab' },"
        "Button{ name = 'ok', x = 0, y = 40, w = 20, h = 20, default = true }");
    auto* edit = static_cast<TTextEdit*>(Find("e"));
    manager->SetFocus(edit);
    struct Case
    {
        uint8_t key;
        int modifiers;
        bool handled;
    } cases[] = {
        {0x27, 0, true},          // Right at the end: refused, still taken
        {0x2E, 0, true},          // Delete at the end
        {'A', 0, true},           // a plain letter stops at the edit
        {'A', kModShift, true},
        {'A', kModCtrl, false},   // command keys go on to the hot keys
        {0x70, 0, false},         // function keys too
    };
    for (const Case& c : cases)
        EXPECT_EQ(edit->OnKeyDown(c.key, c.modifiers), c.handled) << int(c.key) << "," << c.modifiers;
    EXPECT_TRUE(edit->OnKeyDown(0x25, 0));
    EXPECT_TRUE(edit->OnKeyDown(0x25, 0));
    EXPECT_TRUE(edit->OnKeyDown(0x25, 0));  // Left at the start
    EXPECT_FALSE(edit->OnChar(8));         // Backspace at the start
    EXPECT_TRUE(edit->OnKeyDown(0x2E, 0));
    EXPECT_EQ(edit->GetLabel(), "b");
    EXPECT_FALSE(edit->OnChar(0xE9));      // no bytes beyond ASCII outside password mode
    Type("\r");
    // The default button is pressed; as it stays in place the default action is announced too.
    // The Delete that changed the text is announced as a typed key is (the one at the end is not).
    EXPECT_EQ(Log(), "2:;7:e;3:ok;");
}

TEST_F(Widgets, APasteIsCutToTheLimitThenLosesIgnoredAndControlBytes)
{
    Run("TextEdit{ name = 'e', x = 0, y = 0, w = 200, h = 20, length = 6, ignore = '-' }");
    auto* edit = static_cast<TTextEdit*>(Find("e"));
    os::TVideoSession video;  // the clipboard lives in the video subsystem
    ASSERT_TRUE(os::SetClipboardText("1-2-3\t45"));
    EXPECT_TRUE(edit->OnKeyDown('V', kModCtrl));
    EXPECT_EQ(edit->GetLabel(), "123");
    RunUntilIdle();
    EXPECT_EQ(Log(), "7:e;");
}

TEST_F(Widgets, APasswordEditShowsStarsAndTabCyclesThroughTheEdits)
{
    Run("TextEdit{ name = 'one', x = 0, y = 0, w = 200, h = 20, label = 'toolong', length = 2 },"
        "TextEdit{ name = 'two', x = 0, y = 30, w = 200, h = 20, password = true }");
    auto* one = static_cast<TTextEdit*>(Find("one"));
    auto* two = static_cast<TTextEdit*>(Find("two"));
    EXPECT_EQ(one->GetLabel(), "toolong");  // the limit does not cut the first label
    EXPECT_EQ(one->TText::GetLabel(), "toolong");
    manager->SetFocus(two);
    Type("pw");
    EXPECT_EQ(two->GetLabel(), "pw");
    two->UpdateDisplay();
    EXPECT_EQ(two->TText::GetLabel(), "**");
    Type("\t");
    EXPECT_EQ(manager->GetFocus(), one);
    Type("x\b");  // the overlong label takes no more, but Backspace works on it
    EXPECT_EQ(one->GetLabel(), "toolon");
    Type("\t");
    EXPECT_EQ(manager->GetFocus(), two);
}

TEST_F(Widgets, ASliderIsDraggedAndClickedBesideItsKnobAndTellsTheScript)
{
    Run("Slider{ name = 'vol', x = 0, y = 0, w = 200, h = 20 }");
    auto* slider = static_cast<TSlider*>(Find("vol"));
    ASSERT_TRUE(slider->IsKindOf(TSlider::ClassId()));
    EXPECT_TRUE(slider->IsHorizontal());
    slider->SetKnobImages(std::make_shared<SizedTexture>(20, 20, false), nullptr);
    slider->SetValue(0.5f, true);
    EXPECT_EQ(slider->GetChildren().front()->GetRect(), TRect(90, 0, 110, 20));

    Click(89, 10);  // one pixel before the knob
    RunUntilIdle();
    Click(110, 10);  // just after it
    RunUntilIdle();
    EXPECT_EQ(Log(), "11:vol;4:mouse:up;12:vol;4:mouse:up;");
    EXPECT_EQ(slider->GetValue(), 0.5f);

    MouseTo(90, 10);  // the knob's left edge
    Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(90, 10));
    RunUntilIdle();
    MouseTo(50, 10);
    RunUntilIdle();
    EXPECT_EQ(slider->GetValue(), 0.25f);
    MouseTo(400, 10);  // beyond the rail's end the value holds at 1
    RunUntilIdle();
    Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(400, 10));
    RunUntilIdle();
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(slider->GetChildren().front()->GetRect().left, 180);
    EXPECT_EQ(Log(), "11:vol;4:mouse:up;12:vol;4:mouse:up;9:vol;9:vol;10:vol;");

    slider->SetValue(-0.2f, true);  // quiet: no message
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->SetValue(1.5f);
    slider->SetValue(1.0f);  // the same value is announced again
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(Log(), "11:vol;4:mouse:up;12:vol;4:mouse:up;9:vol;9:vol;10:vol;9:vol;9:vol;");
}

TEST_F(Widgets, ASquareOrTallSliderRunsTopToBottomUnlessItsStyleSaysOtherwise)
{
    Run("Slider{ name = 'square', w = 20, h = 20 },"
        "Slider{ name = 'wide', w = 40, h = 20, hslider = 0 },"
        "Slider{ name = 'tall', w = 20, h = 40, hslider = true }");
    EXPECT_FALSE(static_cast<TSlider*>(Find("square"))->IsHorizontal());
    EXPECT_FALSE(static_cast<TSlider*>(Find("wide"))->IsHorizontal());
    EXPECT_TRUE(static_cast<TSlider*>(Find("tall"))->IsHorizontal());
}

}  // namespace
