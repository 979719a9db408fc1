#include "engine/os/window.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ostrand::test;

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0); // a display may be chosen from outside
        video = std::make_unique<os::TVideoSession>();
        ASSERT_TRUE(video->IsReady());
    }
    std::unique_ptr<os::TVideoSession> video;
};

TEST_F(WindowTest, StatesOfTheWindow)
{
    std::string why;
    auto window = os::TWindow::Create("Title", 800, 600, &why);
    ASSERT_NE(nullptr, window) << why;
    EXPECT_FALSE(window->IsVisible());
    window->Show();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(window->SetFullScreen(true));
    EXPECT_TRUE(window->IsFullScreen());
    EXPECT_TRUE(window->SetFullScreen(false));
    EXPECT_FALSE(window->IsFullScreen());
    window->SetClientSize(640, 480);
    int width = 0, height = 0;
    window->GetClientSize(width, height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);

    EXPECT_TRUE(os::GetDesktopSize(width, height));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
}

// Sets an environment variable (or takes it away) for a while, and puts back what it was.
class TEnvSetting
{
public:
    TEnvSetting(const char* name, const char* value) : mName(name)
    {
        if (const char* old = getenv(name))
            mOld = old, mHad = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~TEnvSetting() { mHad ? setenv(mName, mOld.c_str(), 1) : unsetenv(mName); }
    TEnvSetting(const TEnvSetting&) = delete;
    TEnvSetting& operator=(const TEnvSetting&) = delete;

private:
    const char* mName;
    std::string mOld;
    bool mHad = false;
};

// Where no display answers, SDL would draw into memory and the game would run where nobody sees
// it: it gets no window and says why, unless such a driver was asked for by name.
TEST(VideoSessionTest, WithoutADisplayThereIsNoWindowUnlessAMemoryDriverIsAskedFor)
{
    TEnvSetting display("DISPLAY", ":9999"), wayland("WAYLAND_DISPLAY", nullptr);
    {
        TEnvSetting driver("SDL_VIDEODRIVER", nullptr);
        std::string why;
        EXPECT_EQ(nullptr, os::TWindow::Create("Title", 800, 600, &why));
        EXPECT_EQ("no display could be opened (DISPLAY=:9999)", why);
    }
    TEnvSetting driver("SDL_VIDEODRIVER", "offscreen");
    std::string why;
    EXPECT_NE(nullptr, os::TWindow::Create("Title", 800, 600, &why)) << why;
}

TEST_F(WindowTest, CursorImagesFromPixels)
{
    const uint32_t pixels[4] = {0xFF000000, 0x00FFFFFF, 0x80FF0000, 0xFFFFFFFF};
    EXPECT_EQ(nullptr, os::TCursorImage::Create(nullptr, 2, 2, 0, 0));
    EXPECT_EQ(nullptr, os::TCursorImage::Create(pixels, 0, 2, 0, 0));
    auto image = os::TCursorImage::Create(pixels, 2, 2, 1, 1);
    if (!image && std::string(getenv("SDL_VIDEODRIVER")) == "dummy")
        GTEST_SKIP() << "the dummy video driver makes no cursors; run with a display to check";
    ASSERT_NE(nullptr, image);
    os::SetSystemCursor(image.get());
    os::ShowSystemCursor(false);
    os::ShowSystemCursor(true);
    image.reset(); // a shown image going away leaves the arrow, not a dangling cursor
    os::SetSystemCursor(nullptr);
}

TEST_F(WindowTest, Clipboard)
{
    EXPECT_TRUE(os::SetClipboardText("caf\xC3\xA9"));
    EXPECT_EQ("caf\xC3\xA9", os::GetClipboardText());
    EXPECT_TRUE(os::SetClipboardText(""));
    EXPECT_EQ("", os::GetClipboardText());
}
