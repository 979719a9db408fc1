// The level's time dial as the player reads it: a story level of restaurant 1 runs on the manual
// clock through the real engine and the sample assets, and the status panel is drawn; the dial's
// pixels show a whole face whose coloured wedge matches the time left, and the sign says "closed"
// only when the wedge has gone.
#include <algorithm>
#include <cmath>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/drawparams.h"
#include "game/screens/bwpanelstatus.h"
#include "tests/game/screens/drawnpixel.h"
#include "tests/game/screens/panelrun.h"

namespace {

using panelrun::PanelRunTest;

// The drawn screen: the top modal window over black, read pixel by pixel as 0xAARRGGBB.
class DrawnScreen {
public:
    explicit DrawnScreen(TModalWindow* modal) : mBack(DrawnModal(modal, 0xff000000u)) {}
    uint32_t At(double x, double y) const { return mBack.GetArgb(static_cast<int>(x), static_cast<int>(y)); }

private:
    gfx::Surface& mBack;
};

int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xff); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xff); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xff); }

// The dial's face is light and grey; its wedge of time left is a strong colour (green, amber or
// red); its rim, hand and ticks are dark ink, or red once the time is up.
bool IsWedge(uint32_t c)
{
    int high = std::max({Red(c), Green(c), Blue(c)}), low = std::min({Red(c), Green(c), Blue(c)});
    return high - low >= 90;
}
bool IsFace(uint32_t c)
{
    return std::min({Red(c), Green(c), Blue(c)}) >= 200;
}
bool IsRim(uint32_t c)
{
    return std::max({Red(c), Green(c), Blue(c)}) < 80 || (Red(c) > 180 && Green(c) < 80 && Blue(c) < 80);
}

// The dial as drawn, measured on circles about its centre. The picture is square; its face fills
// 15/16 of it, and a rim of 3/64 of the picture's size runs round the face.
struct DialView {
    double x, y, half;

    // The share of the face that the wedge covers, read round a circle halfway out (clear of the
    // ticks and of the centre's knob; the hand is neither wedge nor face).
    double WedgeShare(const DrawnScreen& screen) const
    {
        int wedge = 0, face = 0;
        for (int step = 0; step < 720; ++step) {
            uint32_t c = At(screen, step, 0.5 * half);
            wedge += IsWedge(c) ? 1 : 0;
            face += IsFace(c) ? 1 : 0;
        }
        return wedge + face == 0 ? -1.0 : static_cast<double>(wedge) / (wedge + face);
    }
    // How many points round the rim show something else than the rim: a dial cut by an edge.
    int RimGaps(const DrawnScreen& screen) const
    {
        int gaps = 0;
        for (int step = 0; step < 720; ++step)
            gaps += IsRim(At(screen, step, half * (15.0 / 16.0 - 3.0 / 64.0))) ? 0 : 1;
        return gaps;
    }
    uint32_t At(const DrawnScreen& screen, int step, double radius) const
    {
        double angle = step * M_PI / 360.0;
        return screen.At(x + radius * std::sin(angle), y - radius * std::cos(angle));
    }
};

class StatusDialTest : public PanelRunTest {
protected:
    DialView Dial(TBWPanelStatus& status)
    {
        TRect local = status.GetTimerDial()->GetBounds(TDrawParams(), -1);
        TRect panel = status.GetScreenRect();
        return DialView{panel.left + (local.left + local.right) / 2.0, panel.top + (local.top + local.bottom) / 2.0,
                        (local.right - local.left) / 2.0};
    }
};

TEST_F(StatusDialTest, TheWedgeShowsTheTimeLeftUntilTheSignSaysClosed)
{
    // The first level without its tutorial, which stops the clock while it shows.
    run.Write("assets/config/levels/tutorial.xml", "<tutorials><levels/></tutorials>");
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "start"); }));
        Press(platform, "start");
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopChild(platform, "start") == nullptr; }));
        auto* status = dynamic_cast<TBWPanelStatus*>(TopChild(platform, "bwpanelstatus"));
        ASSERT_NE(status, nullptr);
        ASSERT_TRUE(FramesUntil(platform, [&] { return !status->GetSlide().IsMovingIn(); }));
        TUserData& data = *TUserData::Get();
        const float total = data.mLevelTime;
        ASSERT_GT(total, 60.0f);
        // One frame of the dial's is the most the picture may lag behind the clock.
        const double step = 1.0 / (status->GetTimerDial()->GetFrameCount() - 1);
        // From a full level to its last second, on the clock the level runs on.
        for (double left : {1.0, 0.8, 0.6, 0.45, 0.3, 0.2, 0.12, 0.06, 0.03, 0.01, 1.0 / total, 0.0}) {
            data.SetLevelTime(static_cast<float>(left * total) + 0.02f);  // one frame of 20 ms runs
            Frame(platform);
            const double shown = data.GetLevelTime() / total;
            SCOPED_TRACE(shown);
            DrawnScreen screen(platform.GetWindowManager()->GetTopModal());
            DialView dial = Dial(*status);
            EXPECT_EQ(dial.RimGaps(screen), 0) << "the dial is cut: its rim does not run all the way round";
            double wedge = dial.WedgeShare(screen);
            EXPECT_NEAR(wedge, shown, step + 0.02);
            if (shown > 0) {
                EXPECT_GT(wedge, 0.0) << "time is left, and the wedge has gone";
            }
            EXPECT_EQ(Shown(platform, "open"), shown > 0);
            EXPECT_EQ(Shown(platform, "closed"), shown == 0);
        }
        ShutDown();
    }, "--multiple");
}

}  // namespace
