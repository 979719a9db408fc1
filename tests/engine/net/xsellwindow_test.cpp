#include "tests/engine/platform/enginefixture.h"

#include "engine/ui/screenwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/xsellwindow.h"
#include "engine/uiscript/windowscript.h"
#include "tests/engine/script/binding/scripttest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace ostrand::test;

namespace {

// Three games, the second without link text and the third with a file: link, then a mail site link
// and two centre texts.
const char kData[] = R"(<?xml version="1.0"?>
<xsell>
  <gameinfo description="One" linktext="Play one" link="https://example.test/one"/>
  <gameinfo description="Two" link="https://example.test/two"/>
  <gameinfo description="Three" linktext="x" link="file:///etc/passwd"/>
  <sitelink link="mailto:games@example.test"/>
  <centertext text1="Above" text2="Below"/>
</xsell>
)";

// Texts and buttons 1 to 8 and the logos; button n at (100 n, 100), 40 x 20.
std::string Layout()
{
    std::string layout = "MakeDialog{ XSellWindow{ name = 'xsell', w = 800, h = 600,"
                         "  Text{ name = 'centertext1', w = 200, h = 20 }, Text{ name = 'centertext2', w = 200, h = 20 },"
                         "  Window{ name = 'gamesite', x = 10, y = 500, w = 60, h = 30 },"
                         "  Window{ name = 'sitelogo', x = 11, y = 501, w = 7, h = 5 },";
    for (int n = 1; n <= 8; ++n) {
        std::string number = std::to_string(n);
        // Description n sits at y = 30 + 40 n, so descrip1 is at 70 and descrip8 at 350. Button n
        // spans x 100 n to 100 n + 40, so button 1 covers 100..140 by 100..120.
        layout += "Text{ name = 'descrip" + number + "', y = " + std::to_string(30 + 40 * n) +
                  ", w = 300, h = 30 }, Window{ name = 'xsellbutton" + number + "', x = " +
                  std::to_string(100 * n) + ", y = 100, w = 40, h = 20 },";
    }
    return layout + "} }";
}

// A stand-in browser that appends every address it is given to "<itself>.out".
std::string WriteBrowser(const std::filesystem::path& folder)
{
    std::string path = folder / "browser";
    // $0 is the script's own path, so each address lands on a line of "browser.out" beside it.
    WriteFileText(path, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.out\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

std::string WaitForLines(const std::string& path, size_t lines)
{
    // Gives up after 400 polls of 5 ms and returns the text as it stands, so a failing comparison
    // shows what did arrive.
    for (int i = 0; i < 400; ++i) {
        std::string text = ReadFileText(path);
        if (size_t(std::count(text.begin(), text.end(), '\n')) >= lines)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ReadFileText(path);
}

TWindow* Child(TWindow* parent, const char* name) { return parent->FindChild(name); }
bool Shown(TWindow* window) { return (window->GetFlags() & kWindowShown) != 0; }

} // namespace

TEST(XSellWindow, FillsItselfFromTheDataFileOpensOnlySafeLinksAndLeavesNoFunctionsBehind)
{
    EngineRun run;
    run.Write("assets/xsell/xsell.xml", kData);
    std::string browser = WriteBrowser(run.dir.Path());
    std::string line = "--multiple --axtest -host=" + browser;
    run.Run([&browser](TPlatform& platform) {
        platform.SetWindowSize(800, 600, false);
        TWindowScript& script = *platform.GetWindowScript();
        ASSERT_TRUE(script.DoLuaString(Layout().c_str()));
        TWindow* xsell = platform.GetWindowManager()->GetScreen()->FindChild("xsell");
        ASSERT_TRUE(xsell && xsell->IsKindOf(TXSellWindow::ClassId()));
        ASSERT_TRUE(script.DoLuaString("SetupXSell()"));

        EXPECT_EQ("One <u><font color=\"003cff\"><a id='xsellbutton1'>Play one</a></font></u>",
                  scripttest::Eval(script, "GetLabel('descrip1')"));
        // Without link text, the description gets no link markup.
        EXPECT_EQ("Two", scripttest::Eval(script, "GetLabel('descrip2')")); // no link text, no link
        EXPECT_EQ("Below", scripttest::Eval(script, "GetLabel('centertext2')"));
        for (int n = 1; n <= 8; ++n) {
            std::string number = std::to_string(n);
            // Only the first three, one per gameinfo entry, are shown.
            EXPECT_EQ(n <= 3, Shown(Child(xsell, ("descrip" + number).c_str()))) << n;
            EXPECT_EQ(n <= 3, Shown(Child(xsell, ("xsellbutton" + number).c_str()))) << n;
        }
        EXPECT_TRUE(Shown(Child(xsell, "gamesite")));
        // Each button's centre comes to its former corner; a second set-up moves it again.
        EXPECT_EQ(TRect(80, 90, 120, 110), Child(xsell, "xsellbutton1")->GetRect());
        // The logo is 7 by 5, so its halves truncate to 3 and 2: 11,501 becomes 8,499, and the far
        // corner is 15,504.
        EXPECT_EQ(TRect(8, 499, 15, 504), Child(xsell, "sitelogo")->GetRect()); // halves truncated
        ASSERT_TRUE(script.DoLuaString("SetupXSell()"));
        EXPECT_EQ(TRect(60, 80, 100, 100), Child(xsell, "xsellbutton1")->GetRect());

        // Index 0 opens the site link; index n opens game n's link.
        ASSERT_TRUE(script.DoLuaString("LaunchGameLink(0)"));
        EXPECT_EQ("mailto:games@example.test\n", WaitForLines(browser + ".out", 1));
        // Out of range, and a link that is no web or mail address: the browser never hears them.
        ASSERT_TRUE(script.DoLuaString("LaunchGameLink(9) LaunchGameLink(-1) LaunchGameLink(3)"));
        // 2.7 opens game two's address, so the fraction is dropped.
        ASSERT_TRUE(script.DoLuaString("LaunchGameLink(2.7)"));
        // Waiting for two lines shows that none of the refused calls wrote in between.
        EXPECT_EQ("mailto:games@example.test\nhttps://example.test/two\n", WaitForLines(browser + ".out", 2));

        xsell->GetParent()->RemoveChild(xsell);
        delete xsell;
        // Deleting the window removes both functions it put into the script's globals.
        EXPECT_EQ("nil", scripttest::Global(script, "SetupXSell"));
        EXPECT_EQ("nil", scripttest::Global(script, "LaunchGameLink"));
    }, line.c_str());
}

TEST(XSellWindow, WithoutTheDataFileEverythingIsHiddenButTheSiteButton)
{
    EngineRun run;
    run.Run([](TPlatform& platform) {
        platform.SetWindowSize(800, 600, false);
        TWindowScript& script = *platform.GetWindowScript();
        ASSERT_TRUE(script.DoLuaString(Layout().c_str()));
        // LaunchGameLink(0) with no data still runs without a script error.
        ASSERT_TRUE(script.DoLuaString("SetupXSell() LaunchGameLink(0)"));
        TWindow* xsell = platform.GetWindowManager()->GetScreen()->FindChild("xsell");
        EXPECT_FALSE(Shown(Child(xsell, "descrip1")));
        EXPECT_FALSE(Shown(Child(xsell, "xsellbutton8")));
        EXPECT_TRUE(Shown(Child(xsell, "gamesite")));
        EXPECT_EQ(TRect(80, 90, 120, 110), Child(xsell, "xsellbutton1")->GetRect());
    }, "--multiple");
}
