// Widgets drawn on the software display: one dialog holding every widget, made by one script and
// driven through the platform's input source, and the pictures a few widgets draw, read back from
// the frame pixel by pixel.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/assetmanager.h"
#include "engine/graphics/displayhost.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/os/gfx/driver.h"
#include "engine/os/messages.h"
#include "engine/os/time.h"
#include "engine/os/window.h"
#include "engine/ui/slider.h"
#include "engine/ui/textedit.h"
#include "tests/engine/ui/widgetsfixture.h"

using scripttest::Eval;
using scripttest::Global;

namespace {

constexpr uint32_t kNavy = 0x000080;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kOrange = 0xFF8000;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kCyan = 0x00FFFF;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// Pictures made here, written as PNG files in memory and found by name like files on disk.
class Pictures
{
public:
    // A picture of w x h pixels whose ARGB colours come from `pixel`; without any translucent
    // pixel it is written without an alpha channel.
    void Add(const char* name, int w, int h, const std::function<uint32_t(int x, int y)>& pixel)
    {
        std::vector<uint32_t> argb;
        bool alpha = false;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                argb.push_back(pixel(x, y));
                alpha = alpha || argb.back() >> 24 != 0xFF;
            }
        }
        std::vector<uint8_t> bytes;
        for (uint32_t c : argb) {
            bytes.insert(bytes.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
            if (alpha)
                bytes.push_back(uint8_t(c >> 24));
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(w);
        image.height = static_cast<png_uint_32>(h);
        image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
        png_alloc_size_t size = 0;
        ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr));
        std::vector<uint8_t>& file = mFiles.emplace_back(size);
        ASSERT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, bytes.data(), 0, nullptr));
        AssetIndexAdd((std::string(name) + ".png").c_str(), file.data(), static_cast<int>(size));
    }
    void Add(const char* name, int w, int h, uint32_t rgb)
    {
        Add(name, w, h, [rgb](int, int) { return 0xFF000000 | rgb; });
    }

private:
    std::list<std::vector<uint8_t>> mFiles;  // each must outlive the file handles opened on it
};

// A display host that keeps the process alive whatever the display decides.
class QuietHost : public TDisplayHost
{
public:
    void ExitProcess(int) override {}
    void Sleep(int) override {}
};

// The widgets' dialogs on a windowed 800 x 600 software display, with their pictures.
class DrawnWidgets : public uitest::Widgets
{
protected:
    DrawnWidgets()
    {
        gfx::Driver::Get().Reset();
        gfx::Driver::Get().desktop = gfx::DesktopMode();
        renderer = TRenderer::Instance();
        renderer->GetDisplayHandler()->SetHost(&host);
        renderer->GetDisplayHandler()->SetDisplay(800, 600, false, true, false, false);
        renderer->PushClipRect(TRect(0, 0, 800, 600));
        TAssetManager::SetCurrent(&assets);
        pictures.Add("pics/back", 320, 240, kNavy);
    }
    ~DrawnWidgets() override
    {
        manager.reset();  // the windows let go of their textures while the display stands
        TAssetManager::SetCurrent(nullptr);
        TRenderer::DestroyInstance();
    }

    // The next frame, drawn as the main loop draws it once the pacing interval of a window in the
    // background has passed.
    void Frame()
    {
        os::AdvanceManualTime(200);
        manager->SetDirty();
        RunUntilIdle();
    }
    // The drawn colour at a screen point is within a few steps of rgb in each channel.
    ::testing::AssertionResult Near(int x, int y, uint32_t rgb, int tolerance = 8)
    {
        uint32_t drawn = renderer->GetDisplayHandler()->GetData().backBuffer->GetArgb(x, y) & 0xFFFFFF;
        for (int shift = 0; shift < 24; shift += 8) {
            if (std::abs(int(drawn >> shift & 0xFF) - int(rgb >> shift & 0xFF)) > tolerance)
                return ::testing::AssertionFailure()
                       << "at (" << x << "," << y << ") drew " << std::hex << drawn << ", not " << rgb;
        }
        return ::testing::AssertionSuccess();
    }
    // The pixels inside a screen rectangle that are not near rgb.
    int CountNot(const TRect& rect, uint32_t rgb)
    {
        int count = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                count += Near(x, y, rgb) ? 0 : 1;
        return count;
    }
    void Press(int x, int y)
    {
        MouseTo(x, y);
        Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(x, y));
        RunUntilIdle();
    }
    void Release(int x, int y)
    {
        Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(x, y));
        RunUntilIdle();
        RunUntilIdle();  // the script's answer to a press comes on the next pass
    }
    void Key(uint8_t key)
    {
        Inject(os::kMsgKeyDown, key);
        Inject(os::kMsgKeyUp, key);
        RunUntilIdle();
    }
    // The messages the script received since the last call.
    std::string NewMessages()
    {
        std::string log = Log();
        std::string fresh = log.substr(mSeen);
        mSeen = log.size();
        return fresh;
    }

    QuietHost host;
    TRenderer* renderer = nullptr;
    TAssetManager assets;
    Pictures pictures;
    size_t mSeen = 0;
};

// Every widget in one dialog, as a game screen makes it. The script logs the messages it receives.
const char* const kEveryWidget =
    "Bitmap{ name = 'back', image = 'pics/back' },"
    "Button{ name = 'push', x = 10, y = 10, graphics = { 'pics/red', 'pics/green', 'pics/blue' },"
    "  command = function() gCommand = GetButtonName() end },"
    "Button{ name = 'tog', x = 60, y = 10, type = 1, graphics = kLooks },"
    "BeginGroup(), Button{ name = 'r1', x = 110, y = 10, type = 2, on = true, graphics = kLooks },"
    "Button{ name = 'r2', x = 160, y = 10, type = 2, graphics = kLooks },"
    "BeginGroup(), Button{ name = 'r3', x = 210, y = 10, type = 2, on = true, graphics = kLooks },"
    "TextEdit{ name = 'user', x = 10, y = 40, w = 140, h = 20, length = 8, ignore = ' ' },"
    "TextEdit{ name = 'pass', x = 160, y = 40, w = 140, h = 20, password = true },"
    "Slider{ name = 'vol', x = 10, y = 80, w = 200, h = 20, railtop = 'pics/railtop',"
    "  railmid = 'pics/railmid', railbot = 'pics/railbot', sliderimage = 'pics/knob',"
    "  sliderrollimage = 'pics/knobover' },"
    "Text{ name = 'info', x = 10, y = 110, w = 200, h = 24, font = { '__DEFAULT', 16, { 1, 1, 1, 1 } },"
    "  label = '<a id=\"push\">PUSH</a>' },"
    "Bitmap{ name = 'glass', x = 240, y = 110, image = 'pics/glass', alpha = true }";

TEST_F(DrawnWidgets, OneDialogHoldsEveryWidgetAndAnswersInjectedInput)
{
    const std::pair<const char*, uint32_t> looks[] = {
        {"pics/red", kRed},       {"pics/green", kGreen}, {"pics/blue", kBlue},       {"pics/grey", kGrey},
        {"pics/yellow", kYellow}, {"pics/cyan", kCyan},   {"pics/magenta", kMagenta},
    };
    for (const auto& [name, rgb] : looks)
        pictures.Add(name, 40, 20, rgb);
    // The rail runs left to right: each piece's rows lie along it, its width across it.
    pictures.Add("pics/railtop", 8, 4, kOrange);
    pictures.Add("pics/railmid", 8, 2, kGreen);
    pictures.Add("pics/railbot", 8, 4, kBlue);
    pictures.Add("pics/knob", 10, 10, kRed);
    pictures.Add("pics/knobover", 10, 10, kYellow);
    pictures.Add("pics/glass", 20, 20, [](int, int) { return 0x80FFFFFFu; });
    Run(kEveryWidget,
        "kLooks = { 'pics/grey', 'pics/yellow', 'pics/cyan', 'pics/magenta' }"
        " RegisterHotkey( 'g', 'push' ) RegisterHotkey( 'ctrl-t', 'tog' )");
    Frame();
    EXPECT_TRUE(Near(30, 20, kRed));      // push: normal look
    EXPECT_TRUE(Near(80, 20, kGrey));     // toggle: off
    EXPECT_TRUE(Near(130, 20, kYellow));  // radio switched on: its "on" look
    EXPECT_EQ(Eval(*script, "GetButtonToggleState( 'r1' )"), "true");  // r3 is of another group
    EXPECT_TRUE(Near(180, 20, kGrey));
    EXPECT_TRUE(Near(230, 20, kYellow));
    // The slider is as thick as its knob; the rail is centred across it, the knob at 0 on top.
    EXPECT_EQ(Find("vol")->GetRect(), TRect(10, 80, 210, 90));
    EXPECT_TRUE(Near(15, 85, kRed));
    EXPECT_TRUE(Near(110, 85, kGreen));   // the middle piece, stretched
    EXPECT_TRUE(Near(208, 85, kBlue));
    EXPECT_TRUE(Near(110, 80, kNavy));    // the rail's margin across the slider
    // The link's white text stands on the navy back, in the text window's rectangle only.
    EXPECT_GT(CountNot(TRect(10, 110, 210, 134), kNavy), 20);
    EXPECT_EQ(CountNot(TRect(10, 134, 210, 160), kNavy), 0);
    // Half-transparent white over the navy back.
    EXPECT_TRUE(Near(250, 120, 0x8080C0, 12));
    EXPECT_FALSE(Find("glass")->GetFlags() & kWindowOpaque);
    EXPECT_TRUE(Find("back")->GetFlags() & kWindowOpaque);

    // The push button: rollover, pressed, then pressed.
    MouseTo(30, 20);
    RunUntilIdle();
    Frame();
    EXPECT_TRUE(Near(30, 20, kBlue));
    Press(30, 20);
    Frame();
    EXPECT_TRUE(Near(30, 20, kGreen));
    Release(30, 20);
    EXPECT_EQ(Global(*script, "gCommand"), "push");
    EXPECT_EQ(NewMessages(), "8:LuaAction:push;3:push;");

    // The toggle goes on, and shows its "on" rollover look while the pointer stays.
    Click(80, 20);
    RunUntilIdle();
    Frame();
    EXPECT_TRUE(Near(80, 20, kMagenta));
    // The radio buttons: one group switches over, the other keeps its button on.
    Click(180, 20);
    RunUntilIdle();
    EXPECT_EQ(NewMessages(), "3:tog;3:r2;");
    EXPECT_EQ(Eval(*script, "GetButtonToggleState( 'r1' )"), "false");
    EXPECT_EQ(Eval(*script, "GetButtonToggleState( 'r2' )"), "true");
    EXPECT_EQ(Eval(*script, "GetButtonToggleState( 'r3' )"), "true");
    MouseTo(300, 200);
    RunUntilIdle();
    Frame();
    EXPECT_TRUE(Near(130, 20, kGrey));
    EXPECT_TRUE(Near(180, 20, kYellow));

    // The text edits: typing with an ignored space and markup characters, hot keys, a paste, Tab.
    Click(20, 50);
    RunUntilIdle();
    auto* user = static_cast<TTextEdit*>(Find("user"));
    auto* pass = static_cast<TTextEdit*>(Find("pass"));
    ASSERT_EQ(manager->GetFocus(), user);
    NewMessages();
    Type("a b<c");
    EXPECT_EQ(NewMessages(), "7:user;7:user;7:user;7:user;7:user;");
    EXPECT_EQ(user->GetLabel(), "ab<c");
    Key('G');  // a plain hot key stays with the edit; its character is typed
    Type("g");
    Inject(os::kMsgKeyDown, os::kVkControl);
    Key('T');  // a "ctrl-" hot key travels on
    Inject(os::kMsgKeyUp, os::kVkControl);
    RunUntilIdle();
    EXPECT_EQ(user->GetLabel(), "ab<cg");
    EXPECT_EQ(NewMessages(), "7:user;4:raw:\x11;3:tog;");  // Ctrl alone is nobody's key
    EXPECT_EQ(Eval(*script, "GetButtonToggleState( 'tog' )"), "false");
    {
        os::TVideoSession video;  // the clipboard lives in the video subsystem
        ASSERT_TRUE(os::SetClipboardText("1\xE9" "2 34\t5678"));
        Inject(os::kMsgKeyDown, os::kVkControl);
        Key('V');
        Inject(os::kMsgKeyUp, os::kVkControl);
        RunUntilIdle();
    }
    // Cut to 8 bytes, then without the space, the tab and the byte beyond ASCII.
    EXPECT_EQ(user->GetLabel(), "12345");
    EXPECT_EQ(NewMessages(), "4:raw:\x11;7:user;");  // the paste is announced as typing is
    Type("\t");
    EXPECT_EQ(manager->GetFocus(), pass);
    Type("pw\xE9");  // a password takes bytes beyond ASCII
    EXPECT_EQ(pass->GetLabel(), "pw\xE9");
    Type("\t");
    EXPECT_EQ(manager->GetFocus(), user);
    pass->UpdateDisplay();
    EXPECT_EQ(pass->TText::GetLabel(), "***");
    EXPECT_EQ(NewMessages(), "7:pass;7:pass;7:pass;");

    // The slider: the knob dragged to the middle and released, then the rail clicked beside it.
    Press(15, 85);
    MouseTo(110, 85);
    RunUntilIdle();
    Release(110, 85);
    EXPECT_EQ(static_cast<TSlider*>(Find("vol"))->GetValue(), 0.5f);
    Frame();
    EXPECT_TRUE(Near(110, 85, kYellow));  // the knob at (200 - 10) x 0.5 = 95, under the pointer
    EXPECT_TRUE(Near(12, 85, kOrange));   // the top piece, uncovered
    Click(50, 85);
    RunUntilIdle();
    Click(150, 85);
    RunUntilIdle();
    EXPECT_EQ(NewMessages(), "9:vol;10:vol;11:vol;4:mouse:up;12:vol;4:mouse:up;");
    // A script reads the slider and sets it as a drag does, its parent told; a name that is no
    // slider reads 0 and sets nothing.
    EXPECT_EQ(Eval(*script, "GetSliderValue( 'vol' )"), "0.5");
    EXPECT_TRUE(script->DoLuaString("SetSliderValue( 'vol', 0.25 )", -1, 0));
    EXPECT_EQ(static_cast<TSlider*>(Find("vol"))->GetValue(), 0.25f);
    EXPECT_EQ(Eval(*script, "GetSliderValue( 'push' ) + GetSliderValue( 'nothing' )"), "0");
    EXPECT_TRUE(script->DoLuaString("SetSliderValue( 'push', 1 )", -1, 0));
    RunUntilIdle();
    EXPECT_EQ(NewMessages(), "9:vol;");

    // The link presses the button of its name.
    Click(14, 118);
    RunUntilIdle();
    RunUntilIdle();
    EXPECT_EQ(NewMessages(), "8:LuaAction:push;3:push;");
}

// A click on a mask pixel whose red, green and blue are all below 20 misses the button, also with
// its looks drawn at twice their size: the mask is read in the button's proportions.
TEST_F(DrawnWidgets, TheMaskHoldsAtScale2)
{
    pictures.Add("pics/look", 10, 10, kRed);
    // Left half just dark (19, 19, 19); right half just lit (red 20 alone).
    pictures.Add("pics/mask", 10, 10, [](int x, int) { return x < 5 ? 0xFF131313u : 0xFF140000u; });
    Run("Button{ name = 'm', x = 0, y = 0, scale = 2, mask = 'pics/mask',"
        "  graphics = { 'pics/look', 'pics/look', 'pics/look' } }");
    ASSERT_EQ(Find("m")->GetRect(), TRect(0, 0, 20, 20));
    struct Case
    {
        int x;
        const char* messages;
    } cases[] = {{0, ""}, {9, ""}, {10, "3:m;"}, {19, "3:m;"}};
    for (const Case& c : cases) {
        Click(c.x, 10);
        RunUntilIdle();
        RunUntilIdle();
        EXPECT_EQ(NewMessages(), c.messages) << c.x;
        MouseTo(100, 100);
        RunUntilIdle();
    }
}

// The rail of a vertical slider 100 high: the top cap (8 long), the middle piece stretched over
// the 82 pixels between the caps, the bottom cap (10 long). A missing piece is left out: the next
// piece follows on at once, and nothing takes the missing one's place.
TEST_F(DrawnWidgets, TheRailStretchesItsMiddlePieceAndLeavesAMissingPieceOut)
{
    pictures.Add("pics/top", 8, 8, kOrange);
    pictures.Add("pics/mid", 8, 2, kGreen);
    pictures.Add("pics/bot", 8, 10, kBlue);
    Run("Bitmap{ name = 'back', image = 'pics/back' },"
        "Slider{ name = 'whole', x = 20, y = 10, w = 12, h = 100,"
        "  railtop = 'pics/top', railmid = 'pics/mid', railbot = 'pics/bot' },"
        "Slider{ name = 'gap', x = 40, y = 10, w = 12, h = 100, railtop = 'pics/top', railbot = 'pics/bot' }");
    Frame();
    EXPECT_EQ(Find("whole")->GetRect(), TRect(20, 10, 28, 110));  // as thick as the widest piece
    struct Case
    {
        int x, y;
        uint32_t rgb;
    } cases[] = {
        {24, 10, kOrange}, {24, 17, kOrange}, {24, 18, kGreen}, {24, 60, kGreen}, {24, 99, kGreen},
        {24, 100, kBlue},  {24, 109, kBlue},  {24, 110, kNavy}, {28, 60, kNavy},
        {44, 17, kOrange}, {44, 18, kBlue},   {44, 27, kBlue},  {44, 28, kNavy},  {44, 105, kNavy},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(c.x, c.y, c.rgb));
}

// A picture turned a quarter turn fills its turned window: its left half (red) along the top, its
// right half (blue) below, also at scale 2.
TEST_F(DrawnWidgets, ATurnedPictureFillsItsTurnedWindow)
{
    pictures.Add("pics/half", 20, 10, [](int x, int) { return x < 10 ? 0xFFFF0000u : 0xFF0000FFu; });
    Run("Bitmap{ name = 'back', image = 'pics/back' },"
        "Bitmap{ name = 'turned', x = 50, y = 50, image = 'pics/half', scale = 2, rotate = true }");
    Frame();
    ASSERT_EQ(Find("turned")->GetRect(), TRect(50, 50, 70, 90));
    struct Case
    {
        int x, y;
        uint32_t rgb;
    } cases[] = {
        {52, 52, kRed},  {67, 52, kRed},  {60, 65, kRed}, {60, 75, kBlue}, {52, 87, kBlue}, {67, 87, kBlue},
        {49, 60, kNavy}, {70, 60, kNavy}, {60, 49, kNavy}, {60, 90, kNavy},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(c.x, c.y, c.rgb));
}

}  // namespace
