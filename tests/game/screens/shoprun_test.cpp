// The shop reached from the story on the real engine: after level 2 is won the shop opens before
// level 3, previews, sells and refuses upgrades, and the purchases reach level 3 and the profile.
#include "engine/data/prefs.h"
#include "engine/ui/text.h"
#include "game/screens/bwpanelstart.h"
#include "game/screens/bwpanelwin.h"
#include "game/screens/loader.h"
#include "game/screens/shbuttonspanel.h"
#include "game/screens/shpanelbuy.h"
#include "game/screens/shpaneltutorial.h"
#include "game/screens/shshopbutton.h"
#include "game/screens/shshoploop.h"
#include "game/screens/shshopobject.h"
#include "game/screens/shupgradeslist.h"
#include "game/sim/bwflytext.h"
#include "game/sim/bwlevel.h"
#include "tests/game/screens/drawnpixel.h"
#include "tests/game/screens/panelrun.h"

namespace {

using panelrun::PanelRunTest;

constexpr int kZibUpgrade = 0;
constexpr int kMlDoubleUpgrade = 5;
constexpr int kFloorUpgrade = 14;

TUserData& ShopUser()
{
    return *TUserData::Get();
}

class ShopRunTest : public PanelRunTest {
protected:
    static constexpr uint32_t kGoal = 0;  // a score that stands for the level's own goal

    // Through the introduction, then the time runs out with the score; on by "continue".
    void WinLevel(TPlatform& platform, uint32_t score, const std::function<void()>& beforeEnd = nullptr)
    {
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }));
        TBWPanelStart* start = TopPanel<TBWPanelStart>(platform);
        ASSERT_TRUE(FramesUntil(platform, [&] { return !start->IsEntering(); }, 60));
        Press(platform, "start");
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) == nullptr; }, 60));
        if (beforeEnd)
            beforeEnd();
        ShopUser().GetWorkingRecord().mLevelScore =
            score == kGoal ? static_cast<uint32_t>(ShopUser().GetLevelGoal()) : score;
        ShopUser().SetLevelTime(0);
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelWin>(platform) != nullptr; }, 400));
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "continue"); }, 60));
        Press(platform, "continue");
    }

    // Levels 1 and 2 won with these scores; the shop before level 3 after its fade-in.
    TSHShopLoop* EnterShop(TPlatform& platform, uint32_t first, uint32_t second)
    {
        SetUpGame(platform, 0);
        WinLevel(platform, first);
        WinLevel(platform, second);
        if (!FramesUntil(platform, [&] { return TopPanel<TSHShopLoop>(platform) != nullptr; }, 100))
            return nullptr;
        TSHShopLoop* shop = TopPanel<TSHShopLoop>(platform);
        FramesUntil(platform, [&] { return !shop->IsFadingIn(); }, 40);
        Frame(platform);
        return shop;
    }

    static std::string Label(TPlatform& platform, const char* name)
    {
        auto* text = dynamic_cast<TText*>(TopChild(platform, name));
        return text ? std::string(text->GetLabel().CStr()) : std::string("<none>");
    }

    static TSHShopButton* Button(TSHUpgradesList* list, int index)
    {
        for (TSHShopButton* button : list->GetButtons())
            if (button->GetUpgradeIndex() == index)
                return button;
        return nullptr;
    }

    // The mouse over the button's centre, in the strip's coordinates; the next frame lights it.
    static void Hover(TPlatform& platform, TSHButtonsPanel* panel, TSHShopButton* button)
    {
        const TVec2& at = button->GetPosition();
        panel->OnMouseMove(TPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
        Frame(platform);
    }
    // A press and release over the button's centre, with no move before them.
    static void Click(TSHButtonsPanel* panel, TSHShopButton* button)
    {
        const TPoint at(static_cast<int>(button->GetPosition().x), static_cast<int>(button->GetPosition().y));
        panel->OnMouseDown(at);
        panel->OnMouseUp(at);
    }
};

// Each arrow of the shop's tutorial points at the control its text names, on the shop as it shows.
TEST_F(ShopRunTest, TheShopTutorialsArrowsPointAtWhatTheirTextsName)
{
    run.Run([this](TPlatform& platform) {
        ASSERT_NE(EnterShop(platform, 3000, 2500), nullptr);
        auto* panel = dynamic_cast<TSHPanelTutorial*>(TopChild(platform, "bwpaneltutorialsh"));
        ASSERT_TRUE(panel && panel->GetTutorial());
        panelrun::FrameReader reader;
        reader.Bind(panel->GetTutorial()->GetNode());
        ASSERT_EQ(reader.GetFrameCount(), 9);
        const std::vector<std::vector<const char*>> named = {{}, {"shbuttonspanel"}, {"left_arrow", "right_arrow"},
            {"cash"}, {"shbuttonspanel"}, {"shbuttonspanel"}, {}, {}, {"continue"}};
        for (int frame = 1; frame <= 9; ++frame) {
            reader.Show(frame);
            TTutorialArrows arrows;
            reader.GetArrows(arrows);
            const std::vector<const char*>& wanted = named[frame - 1];
            for (size_t i = 0; i < 2; ++i) {
                ASSERT_EQ(arrows.arrow[i].present, i < wanted.size()) << "frame " << frame;
                if (!arrows.arrow[i].present)
                    continue;
                TWindow* window = TopChild(platform, wanted[i]);
                ASSERT_NE(window, nullptr) << wanted[i];
                const TRect rect = window->GetScreenRect();
                const TPoint tip(static_cast<int>(arrows.arrow[i].end.x), static_cast<int>(arrows.arrow[i].end.y));
                const int slack = 12;  // an arrow may stop just short of the edge
                EXPECT_TRUE(tip.x >= rect.left - slack && tip.x < rect.right + slack && tip.y >= rect.top - slack &&
                            tip.y < rect.bottom + slack) << "frame " << frame << ": the arrow at " << tip.x << ", " << tip.y
                                                << " misses " << wanted[i];
            }
        }
        ShutDown();
    }, "--multiple");
}

TEST_F(ShopRunTest, TheShopAfterLevelTwoSellsWhatLevelThreeThenHas)
{
    run.Write("assets/config/levels/tutorial.xml", "<tutorials><levels shop=\"shop\"/><shop framescount=\"9\"/></tutorials>");
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        WinLevel(platform, 2500);
        WinLevel(platform, 1800);
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TSHShopLoop>(platform) != nullptr; }, 100));
        TSHShopLoop* shop = TopPanel<TSHShopLoop>(platform);
        EXPECT_EQ(ShopUser().GetCurrLevelNum(), 3);
        // Black at first, clear after half a second; the leave buttons hide until then.
        EXPECT_TRUE(shop->IsFadingIn());
        EXPECT_EQ(DrawnPixel(shop, 400, 300), 0xff000000u);
        ASSERT_TRUE(FramesUntil(platform, [&] { return !shop->IsFadingIn(); }, 40));
        EXPECT_EQ(shop->GetFadeValue(), 0.0f);
        Frame(platform);
        TSHUpgradesList* list = shop->GetUpgradesList();
        ASSERT_NE(list, nullptr);
        // The coffee machine level 2 brought costs nothing (restaurant 1 does not sell it); its
        // second stage is new on offer.
        int cash = 2500 + 1800;
        EXPECT_EQ(list->GetCash(), cash);
        EXPECT_EQ(Label(platform, "cash"), "Cash: " + std::to_string(cash));
        EXPECT_TRUE(list->HasNewUpgrades());
        EXPECT_EQ(TBWFlyText::GetLiveCount(), 1u);
        EXPECT_FALSE(Shown(platform, "continue")) << "not while the tutorial runs";
        EXPECT_TRUE(Shown(platform, "right_arrow"));

        // The shop's tutorial runs on this visit, on the upgrade list; skipping it records the skip.
        auto* tutorial = dynamic_cast<TSHPanelTutorial*>(TopChild(platform, "bwpaneltutorialsh"));
        ASSERT_NE(tutorial, nullptr);
        ASSERT_NE(tutorial->GetTutorial(), nullptr);
        EXPECT_FALSE(list->AreButtonsEnabled()) << "the tutorial holds the buttons";
        EXPECT_EQ(ShopUser().mTutorial, 0);
        ASSERT_TRUE(platform.GetWindowScript()->DoLuaString("SkipSHTutorial()"));
        EXPECT_EQ(ShopUser().mTutorial, 1);
        EXPECT_EQ(tutorial->GetTutorial(), nullptr);
        EXPECT_TRUE(list->AreButtonsEnabled());
        Frame(platform);
        EXPECT_TRUE(Shown(platform, "continue"));
        // The strip draws in its own window: the new coffee upgrade's frame leads it at (60, 450).
        ASSERT_EQ(list->GetButtons().front()->GetUpgradeIndex(), 2);
        EXPECT_EQ(DrawnPixel(shop, 61, 500), 0xff7a4a22u);

        // Rolling right brings the last button to the front.
        int last = list->GetButtons().back()->GetUpgradeIndex();
        Press(platform, "right_arrow");
        EXPECT_EQ(list->GetButtons().front()->GetUpgradeIndex(), last);

        auto* panel = dynamic_cast<TSHButtonsPanel*>(TopChild(platform, "shbuttonspanel"));
        ASSERT_NE(panel, nullptr);
        for (int index : {kFloorUpgrade, kZibUpgrade}) {
            SCOPED_TRACE(index);
            TSHShopButton* button = Button(list, index);
            ASSERT_NE(button, nullptr);
            Hover(platform, panel, button);
            EXPECT_EQ(button->GetState(), TSHShopButton::kStateActive);
            EXPECT_EQ(button->GetObject()->GetState(), TSHShopObject::kStatePreview);
            EXPECT_EQ(ShopSelection().upgradeIndex, index);
            EXPECT_EQ(Label(platform, "description"), std::string(button->GetDescription().CStr()));
            int cost = button->GetCost();
            Click(panel, button);
            ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TSHPanelBuy>(platform) != nullptr; }, 10));
            TSHPanelBuy* buy = TopPanel<TSHPanelBuy>(platform);
            EXPECT_EQ(Label(platform, "text_cost"), std::string(ShopCostText(cost).CStr()));
            EXPECT_EQ(Label(platform, "text_desc"), std::string(button->GetDescription().CStr()));
            ASSERT_TRUE(FramesUntil(platform, [&] { return !buy->IsEntering(); }, 60));
            Press(platform, "buy");
            ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TSHPanelBuy>(platform) == nullptr; }, 60));
            cash -= cost;
            EXPECT_EQ(list->GetCash(), cash);
            EXPECT_EQ(Button(list, index), nullptr);
            EXPECT_EQ(list->GetObject(index)->GetState(), TSHShopObject::kStateBought);
        }

        // Too dear: it lights and previews but does not open the buy panel.
        TSHShopButton* dear = Button(list, kMlDoubleUpgrade);
        ASSERT_NE(dear, nullptr);
        ASSERT_GT(dear->GetCost(), list->GetCash());
        EXPECT_TRUE(dear->IsDisabled());
        Hover(platform, panel, dear);
        EXPECT_EQ(dear->GetState(), TSHShopButton::kStateActive);
        Click(panel, dear);
        Frames(platform, 3);
        EXPECT_EQ(TopPanel<TSHPanelBuy>(platform), nullptr);
        panel->OnMouseLeave();
        Frame(platform);
        EXPECT_EQ(dear->GetState(), TSHShopButton::kStateDisabled);
        EXPECT_EQ(Label(platform, "description"), "");

        Press(platform, "continue");
        EXPECT_FALSE(Shown(platform, "continue"));
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWPanelStart>(platform) != nullptr; }, 100));
        const int32_t* upgrades = ShopUser().GetWorkingRecord().mUpgrades;
        EXPECT_EQ(upgrades[TBWLevel::kZib], 2);
        EXPECT_EQ(upgrades[31], 1);  // upgfloor
        EXPECT_EQ(ShopUser().mLevels[3].mUpgrades[TBWLevel::kZib], 2);
        TPrefs stored(false);
        int user = stored.GetInt("curuser", -1, -1);
        EXPECT_EQ(stored.GetInt("3upgzib", -1, user), 2);
        EXPECT_EQ(stored.GetInt("3upgfloor", -1, user), 1);
        ShutDown();
    }, "--multiple");
}

// Levels 1 and 2 won at their goals: when the shop's tutorial asks for a purchase, the button a
// click at its arrow reaches is for sale, and buying it takes the tutorial on.
TEST_F(ShopRunTest, AtTheGoalsTheFirstShopSellsTheUpgradeItsTutorialPointsAt)
{
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        WinLevel(platform, kGoal);
        WinLevel(platform, kGoal);
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TSHShopLoop>(platform) != nullptr; }, 100));
        const int earned = static_cast<int>(ShopUser().mLevels[1].mBestScore + ShopUser().mLevels[2].mBestScore);
        TSHUpgradesList* list = TopPanel<TSHShopLoop>(platform)->GetUpgradesList();
        auto* panel = dynamic_cast<TSHPanelTutorial*>(TopChild(platform, "bwpaneltutorialsh"));
        ASSERT_TRUE(list && panel && panel->GetTutorial());
        EXPECT_EQ(list->GetCash(), earned);
        constexpr int kBuyFrame = 6;
        ASSERT_TRUE(FramesUntil(platform, [&] { return panel->GetTutorial()->GetFrame() == kBuyFrame; }, 2000));
        TTutorialArrows arrows;
        panel->GetTutorial()->GetArrows(arrows);
        ASSERT_TRUE(arrows.arrow[0].present);
        // The arrow points down at the strip: a click below its tip.
        const TRect strip = TopChild(platform, "shbuttonspanel")->GetScreenRect();
        const int x = static_cast<int>(arrows.arrow[0].end.x), y = (strip.top + strip.bottom) / 2;
        PanelRunTest::Click(platform, TRect(x, y, x, y));
        TSHShopButton* button = Button(list, ShopSelection().upgradeIndex);
        ASSERT_NE(button, nullptr) << "no upgrade at " << x << ", " << y;
        EXPECT_LT(button->GetCost(), earned);
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TSHPanelBuy>(platform) != nullptr; }, 10))
            << "the button of upgrade " << button->GetUpgradeIndex() << " does not sell";
        TSHPanelBuy* buy = TopPanel<TSHPanelBuy>(platform);
        ASSERT_TRUE(FramesUntil(platform, [&] { return !buy->IsEntering(); }, 60));
        Press(platform, "buy");
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TSHPanelBuy>(platform) == nullptr; }, 60));
        EXPECT_TRUE(list->IsBought());
        EXPECT_TRUE(FramesUntil(platform, [&] { return !panel->GetTutorial() || panel->GetTutorial()->GetFrame() > kBuyFrame; }, 10));
        ShutDown();
    }, "--multiple");
}

TEST_F(ShopRunTest, TheBuyPanelClosesOnceAndTheMenuLeavesPurchasesUncommitted)
{
    run.Write("assets/config/levels/tutorial.xml", "<tutorials><levels/></tutorials>");
    run.Run([this](TPlatform& platform) {
        TSHShopLoop* shop = EnterShop(platform, 3000, 2500);
        ASSERT_NE(shop, nullptr);
        TSHUpgradesList* list = shop->GetUpgradesList();
        auto* panel = dynamic_cast<TSHButtonsPanel*>(TopChild(platform, "shbuttonspanel"));
        ASSERT_NE(panel, nullptr);
        int cash = list->GetCash();

        // Two hides while leaving restart the exit; the panel's window closes once, unbought.
        // The pointer's last move came over another button: the click's own point decides.
        Hover(platform, panel, Button(list, kZibUpgrade));
        Click(panel, Button(list, kFloorUpgrade));
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TSHPanelBuy>(platform) != nullptr; }, 10));
        EXPECT_EQ(Label(platform, "text_desc"), std::string(Button(list, kFloorUpgrade)->GetDescription().CStr()));
        TSHPanelBuy* buy = TopPanel<TSHPanelBuy>(platform);
        ASSERT_TRUE(FramesUntil(platform, [&] { return !buy->IsEntering(); }, 60));
        TModalWindow* shopModal = shop->GetModal();
        ASSERT_TRUE(platform.GetWindowScript()->DoLuaString("HideBuyPanel()"));
        Frames(platform, 5);
        ASSERT_TRUE(platform.GetWindowScript()->DoLuaString("HideBuyPanel()"));
        EXPECT_TRUE(buy->IsLeaving());
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TSHPanelBuy>(platform) == nullptr; }, 60));
        EXPECT_EQ(platform.GetWindowManager()->GetTopModal(), shopModal);
        EXPECT_EQ(list->GetCash(), cash);
        ASSERT_NE(Button(list, kFloorUpgrade), nullptr);

        // The developer reload fades out and builds the shop again; other keys do nothing.
        shop->OnKeyDown('A', 0);
        EXPECT_FALSE(shop->IsFadingOut());
        shop->OnKeyDown('R', 0);
        EXPECT_TRUE(shop->IsFadingOut());
        ASSERT_TRUE(FramesUntil(platform, [&] { return !shop->IsFadingOut(); }, 40));
        ASSERT_TRUE(FramesUntil(platform, [&] { return shop->GetUpgradesList() && !shop->IsFadingIn(); }, 40));
        list = shop->GetUpgradesList();
        EXPECT_EQ(list->GetCash(), cash);

        // Bought, then left for the menu: the loader takes over and level 3 keeps its record.
        ShopSelection().upgradeIndex = kFloorUpgrade;
        ASSERT_TRUE(platform.GetWindowScript()->DoLuaString("Upgrade()"));
        EXPECT_EQ(ShopUser().GetWorkingRecord().mUpgrades[31], 1);
        Press(platform, "tomainmenu");
        EXPECT_TRUE(shop->IsFadingOut());
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TLoader>(platform) != nullptr; }, 60));
        EXPECT_EQ(ShopUser().mLevels[3].mUpgrades[31], 0);
        ShutDown();
    }, "--multiple");
}

TEST_F(ShopRunTest, WithEverythingOwnedTheShopSaysSoOnceAndStillShowsTheCash)
{
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        WinLevel(platform, 3000);
        // Level 2 is won owning every upgrade, so its record holds them all.
        WinLevel(platform, 2500, [] {
            int32_t* upgrades = ShopUser().GetWorkingRecord().mUpgrades;
            for (int field : {TBWLevel::kZib, TBWLevel::kVelka, TBWLevel::kCoffee, TBWLevel::kMainLeft2,
                     TBWLevel::kMainRight2, TBWLevel::kChili, TBWLevel::kJukebox})
                upgrades[field] = 2;
            for (int field : {13, 28, 29, 30, 31, 32})  // centre places, the three decorations, floor, wall
                upgrades[field] = 1;
            ShopUser().GetWorkingRecord().mCountersLevel = 2;
        });
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TSHShopLoop>(platform) != nullptr; }, 100));
        TSHShopLoop* shop = TopPanel<TSHShopLoop>(platform);
        ASSERT_TRUE(FramesUntil(platform, [&] { return !shop->IsFadingIn(); }, 40));
        TSHUpgradesList* list = shop->GetUpgradesList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetButtonCount(), 0);
        EXPECT_FALSE(list->HasNewUpgrades());
        EXPECT_EQ(TBWFlyText::GetLiveCount(), 1u);
        Frames(platform, 5);
        EXPECT_LE(TBWFlyText::GetLiveCount(), 1u);
        EXPECT_LT(list->GetCash(), 0);
        EXPECT_EQ(Label(platform, "cash"), "Cash: " + std::to_string(list->GetCash()));
        EXPECT_FALSE(Shown(platform, "right_arrow"));
        ShutDown();
    }, "--multiple");
}

// Each upgrade button of the strip takes the pointer where its frame is drawn: a move at the middle
// of the frame's drawn pixels lights it, and the middle of the points that light it lies within them.
TEST_F(ShopRunTest, EachUpgradeButtonTakesThePointerWhereItIsDrawn)
{
    run.Write("assets/config/levels/tutorial.xml", "<tutorials><levels/></tutorials>");
    run.Run([this](TPlatform& platform) {
        TSHShopLoop* shop = EnterShop(platform, 3000, 2500);
        ASSERT_NE(shop, nullptr);
        TWindowManager* manager = platform.GetWindowManager();
        gfx::Surface& back = *TRenderer::Instance()->GetDisplayHandler()->GetData().backBuffer;
        auto drawn = [&] {
            DrawnPixel(shop, 0, 0);
            std::vector<uint32_t> pixels(800 * 600);
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x)
                    pixels[y * 800 + x] = back.GetArgb(x, y);
            return pixels;
        };
        auto move = [&](int x, int y) {
            TInputEvent event{kEventMouseMove, 0, x, y, 0};
            manager->HandleEvent(event);
        };
        const std::vector<uint32_t> whole = drawn();
        std::vector<TSHShopButton*> buttons = shop->GetUpgradesList()->GetButtons();
        ASSERT_GE(buttons.size(), 3u);
        int checked = 0;
        for (TSHShopButton* button : buttons) {
            SCOPED_TRACE(button->GetUpgradeIndex());
            button->GetFrameSprite()->SetVisible(false);
            const std::vector<uint32_t> without = drawn();
            button->GetFrameSprite()->SetVisible(true);
            TRect frame(800, 600, -1, -1);
            long sx = 0, sy = 0, n = 0;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x)
                    if (whole[y * 800 + x] != without[y * 800 + x]) {
                        frame = TRect(std::min(frame.left, x), std::min(frame.top, y), std::max(frame.right, x),
                            std::max(frame.bottom, y));
                        sx += x, sy += y, ++n;
                    }
            if (n == 0)
                continue;  // rolled out of the strip's window
            ++checked;
            // The strip's selection names the button under the pointer at once; the look follows a frame later.
            auto lit = [&] {
                const TSHShopSelection& selection = ShopSelection();
                return selection.upgradeIndex == button->GetUpgradeIndex() && !selection.description.IsEmpty();
            };
            move(static_cast<int>(sx / n), static_cast<int>(sy / n));
            EXPECT_TRUE(lit());
            TRect area(800, 600, -1, -1);
            for (int y = 400; y < 600; y += 4)
                for (int x = 0; x < 800; x += 4) {
                    move(x, y);
                    if (lit())
                        area = TRect(std::min(area.left, x), std::min(area.top, y), std::max(area.right, x),
                            std::max(area.bottom, y));
                }
            const TPoint middle((area.left + area.right) / 2, (area.top + area.bottom) / 2);
            EXPECT_TRUE(middle.x >= frame.left && middle.x <= frame.right && middle.y >= frame.top && middle.y <= frame.bottom)
                << "lit about (" << middle.x << ", " << middle.y << "), drawn over " << frame.left << ".." << frame.right
                << ", " << frame.top << ".." << frame.bottom;
        }
        EXPECT_GE(checked, 3);
        ShutDown();
    });
}

}  // namespace
