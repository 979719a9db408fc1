// An endless game through its introduction, the upgrade offer and the finish panel, and the
// offer's candidates and descriptions.
#include <array>

#include "engine/graphics/animatedsprite.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/screens/bwepanelfinish.h"
#include "game/screens/bwepanelstart.h"
#include "game/screens/bwepanelupgrade.h"
#include "game/screens/bwpanelstars.h"
#include "game/sim/bwlevel.h"
#include "tests/game/screens/panelrun.h"

namespace {

using panelrun::PanelRunTest;

TUserData& Data()
{
    return *TUserData::Get();
}

class EndlessPanelsTest : public PanelRunTest {
protected:
    std::vector<int> Offer() const
    {
        const int* offer = TBWEPanelUpgrade::GetOffer();
        return {offer[0], offer[1], offer[2]};
    }
    // Opens the upgrade offer from the status panel's button, once the panel is in.
    TBWEPanelUpgrade* OpenOffer(TPlatform& platform)
    {
        Press(platform, "upgradebutton");
        auto* panel = TopPanel<TBWEPanelUpgrade>(platform);
        if (panel)
            FramesUntil(platform, [&] { return !panel->IsEntering(); }, 40);
        return panel;
    }
    // The panel's modal window has gone (its window is deleted on the following frame).
    bool Closes(TPlatform& platform, TWindow* panel)
    {
        TString name = panel->GetName();
        bool closed = FramesUntil(platform, [&] { return TopChild(platform, name.CStr()) == nullptr; }, 40);
        Frame(platform);
        return closed;
    }
};

TEST_F(EndlessPanelsTest, StartUpgradeOfferAndFinish)
{
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 1);
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWEPanelStart>(platform) != nullptr; }));
        TBWEPanelStart* start = TopPanel<TBWEPanelStart>(platform);
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "start"); }, 40));
        EXPECT_TRUE(start->GetWink()->IsVisible());
        writes.clear();
        Press(platform, "start");
        ASSERT_TRUE(Closes(platform, start));
        EXPECT_FALSE(GamePaused());
        EXPECT_TRUE(Wrote("EndlessModePlayTime", "1"));
        EXPECT_FALSE(Wrote("StoryModePlayTime", "1"));

        // The stars have come down and count the customers that may still be lost.
        auto* stars = dynamic_cast<TBWPanelStars*>(TopChild(platform, "bwpanelstars"));
        ASSERT_NE(stars, nullptr);
        EXPECT_EQ(stars->GetRect().top, 0);
        EXPECT_EQ(stars->GetStars()->GetCurrentFrame(), 5);

        // Passing the goal earns an upgrade: the button shows, and the offer opens from it with
        // "chair" first while places can still be added.
        EXPECT_FALSE(Shown(platform, "upgradebutton"));
        Data().GetWorkingRecord().mLevelScore = static_cast<uint32_t>(Data().GetLevelGoal());
        Frames(platform, 2);
        EXPECT_EQ(Data().mEndlessUpgradeCredits, 1);
        ASSERT_TRUE(Shown(platform, "upgradebutton"));
        writes.clear();
        TBWEPanelUpgrade* upgrade = OpenOffer(platform);
        ASSERT_NE(upgrade, nullptr);
        EXPECT_TRUE(Wrote("EndlessUpgradeScreenTime", "1"));
        EXPECT_TRUE(Shown(platform, "upgradelater"));
        ASSERT_EQ(upgrade->GetOfferCount(), 3);
        std::vector<int> offer = Offer();
        EXPECT_EQ(offer[0], 18);
        EXPECT_NE(offer[1], offer[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(upgrade->GetUpgradeButton(i), nullptr) << i;

        // The hovered upgrade is described.
        auto* description = dynamic_cast<TText*>(TopChild(platform, "text_desc"));
        auto* chair = dynamic_cast<TButton*>(upgrade->GetUpgradeButton(0));
        ASSERT_NE(description, nullptr);
        ASSERT_NE(chair, nullptr);
        Frame(platform);
        EXPECT_STREQ(description->GetLabel().CStr(), "");
        chair->SetState(TButton::kStateRollover);
        Frame(platform);
        EXPECT_STREQ(description->GetLabel().CStr(), "One more table place");
        chair->SetState(TButton::kStateNormal);

        // "upgradelater" keeps the offer for the next opening.
        Press(platform, "upgradelater");
        ASSERT_TRUE(Closes(platform, upgrade));
        EXPECT_FALSE(GamePaused());
        upgrade = OpenOffer(platform);
        ASSERT_NE(upgrade, nullptr);
        EXPECT_EQ(Offer(), offer);

        // Clicking the first upgrade adds a place, spends one credit and asks for a new offer; a
        // click on the next button while the panel leaves buys nothing, even with a credit left.
        writes.clear();
        Data().mEndlessUpgradeCredits = 2;
        auto upgradesBefore = std::to_array(Data().GetWorkingRecord().mUpgrades);
        TRect next = upgrade->GetUpgradeButton(1)->GetScreenRect();
        Click(platform, upgrade->GetUpgradeButton(0)->GetScreenRect());
        ASSERT_TRUE(upgrade->IsLeaving());
        Frame(platform);
        Click(platform, next);
        ASSERT_TRUE(Closes(platform, upgrade));
        EXPECT_EQ(Data().GetWorkingRecord().mSimulationCounter, 1);
        EXPECT_EQ(Data().mEndlessUpgradeCredits, 1);
        EXPECT_EQ(std::to_array(Data().GetWorkingRecord().mUpgrades), upgradesBefore);
        EXPECT_TRUE(Wrote("EndlessModePlayTime", "1"));

        // One credit buys one upgrade, however often the script asks.
        ASSERT_TRUE(platform.GetWindowScript()->DoLuaString("EndlessUpgrade(18); EndlessUpgrade(18)"));
        EXPECT_EQ(Data().GetWorkingRecord().mSimulationCounter, 2);
        EXPECT_EQ(Data().mEndlessUpgradeCredits, 0);
        Frames(platform, 2);
        EXPECT_FALSE(Shown(platform, "upgradebutton"));

        // The last star lost: the finish panel; closed without a choice it commits and starts a
        // new game, as "tryagain" does.
        Data().GetWorkingRecord().mEndlessAllowance = 0;
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWEPanelFinish>(platform) != nullptr; }, 100));
        TBWEPanelFinish* finish = TopPanel<TBWEPanelFinish>(platform);
        EXPECT_EQ(screenstest::Plays("audio/music/stings/level_expert.ogg"), 1u);  // an endless game's sting
        EXPECT_EQ(screenstest::Plays("audio/music/stings/level_goal.ogg"), 0u);
        EXPECT_EQ(screenstest::Plays("audio/music/stings/level_bad.ogg"), 0u);
        EXPECT_EQ(Data().mEndlessBest[0][0], static_cast<int>(Data().GetLevelScore()));
        EXPECT_GT(Data().GetLevelScore(), 0u);
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "highscores"); }, 40));
        EXPECT_TRUE(Shown(platform, "tryagain"));
        EXPECT_TRUE(Shown(platform, "quit"));
        writes.clear();
        ASSERT_TRUE(platform.GetWindowScript()->DoLuaString("HideEndlessFailPanel()"));
        EXPECT_EQ(finish->GetResult(), TBWEPanelFinish::kPlayAgain);
        EXPECT_FALSE(Shown(platform, "tryagain"));
        ASSERT_TRUE(Closes(platform, finish));
        EXPECT_FALSE(Wrote("begin-status", "LevelComplete"));
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWEPanelStart>(platform) != nullptr; }, 100));
        EXPECT_EQ(Data().GetWorkingRecord().mEndlessAllowance, 5);
        EXPECT_EQ(Data().GetWorkingRecord().mSimulationCounter, 0);
        ShutDown();
    }, "--multiple");
}

// The offer by the number of upgrades the record can still take: none, two, three, four with places
// left; and a reused offer of two while four could be offered. Slots without an upgrade get no button.
TEST_F(EndlessPanelsTest, OffersFollowTheCandidates)
{
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 1);
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "start"); }, 100));
        Press(platform, "start");
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWEPanelStart>(platform) == nullptr; }, 40));
        using L = TBWLevel;
        TLevelData& record = Data().GetWorkingRecord();
        for (int station : {L::kZib, L::kVelka, L::kMainLeft2, L::kMainRight2})
            record.mUpgrades[station] = 2;
        for (int station : {L::kItemPlace, L::kSmoothie2, L::kFlamesLeft, L::kFlamesRight})
            record.mUpgrades[station] = 1;
        constexpr int kAny = -1;
        struct Case {
            int places, jukebox, chili, coffee;
            bool fresh;
            std::vector<int> offer;
            int buttons;
        };
        for (const Case& c : {Case{3, 2, 2, 2, true, {23, 23, 23}, 0}, Case{3, 1, 1, 2, true, {22, 21, 23}, 2},
                 Case{2, 1, 1, 1, false, {22, 21, 23}, 2}, Case{3, 1, 1, 1, true, {22, 21, 2}, 3},
                 Case{2, 1, 1, 1, true, {18, kAny, kAny}, 3}}) {
            SCOPED_TRACE(testing::Message() << "places " << c.places << ", fresh " << c.fresh);
            record.mSimulationCounter = c.places;
            record.mUpgrades[L::kJukebox] = c.jukebox;
            record.mUpgrades[L::kChili] = c.chili;
            record.mUpgrades[L::kCoffee] = c.coffee;
            if (c.fresh)
                TBWEPanelUpgrade::RequestNewOffer();
            Data().mEndlessUpgradeCredits = 1;
            TBWEPanelUpgrade* upgrade = OpenOffer(platform);
            ASSERT_NE(upgrade, nullptr);
            std::vector<int> offer = Offer();
            for (int i = 0; i < 3; ++i) {
                if (c.offer[i] == kAny) {
                    EXPECT_TRUE(offer[i] == 22 || offer[i] == 21 || offer[i] == 2) << offer[i];
                } else {
                    EXPECT_EQ(offer[i], c.offer[i]) << i;
                }
            }
            if (c.buttons == 3) {
                EXPECT_NE(offer[1], offer[2]);
            }
            int buttons = 0;
            for (int i = 0; i < 3; ++i)
                buttons += upgrade->GetUpgradeButton(i) ? 1 : 0;
            EXPECT_EQ(buttons, c.buttons);
            EXPECT_TRUE(Shown(platform, "upgradelater"));
            Press(platform, "upgradelater");
            ASSERT_TRUE(Closes(platform, upgrade));
        }
        ShutDown();
    }, "--multiple");
}

class EndlessOfferTest : public screenstest::ScreensTest {
protected:
    EndlessOfferTest() { TUserProfileManager::Get()->SetCurrentGameMode(1); }
    TLevelData& Record() { return Data().GetWorkingRecord(); }
    // Every upgrade taken to its end.
    void TakeAll()
    {
        using L = TBWLevel;
        for (int station : {L::kZib, L::kVelka, L::kCoffee, L::kMainLeft2, L::kMainRight2, L::kJukebox, L::kChili})
            Record().mUpgrades[station] = 2;
        for (int station : {L::kItemPlace, L::kSmoothie2, L::kFlamesLeft, L::kFlamesRight})
            Record().mUpgrades[station] = 1;
        Record().mSimulationCounter = 3;
    }
};

TEST_F(EndlessOfferTest, CandidatesFollowTheRecordInOfferOrder)
{
    using L = TBWLevel;
    TakeAll();
    EXPECT_TRUE(TBWEPanelUpgrade::CollectCandidates().empty());

    // One step below each end, in the offer's order.
    Record().mSimulationCounter = 2;
    Record().mUpgrades[L::kJukebox] = 1;
    Record().mUpgrades[L::kChili] = 0;
    Record().mUpgrades[L::kCoffee] = 1;
    Record().mUpgrades[L::kMainLeft2] = 1;
    Record().mUpgrades[L::kMainRight2] = 2;
    Record().mUpgrades[L::kFlamesRight] = 0;
    EXPECT_EQ(TBWEPanelUpgrade::CollectCandidates(), (std::vector<int>{18, 22, 12, 2, 6, 17}));

    // A super flame only once its stoves are doubled and sped up.
    Record().mUpgrades[L::kMainRight2] = 1;
    EXPECT_EQ(TBWEPanelUpgrade::CollectCandidates(), (std::vector<int>{18, 22, 12, 2, 6, 8}));
}

TEST_F(EndlessOfferTest, DescriptionsByRestaurant)
{
    struct Case {
        int upgrade, restaurant;
        const char* label;
    };
    for (const Case& c : {Case{1, 1, "velka_speed_up"}, Case{1, 5, "pockle_speed_up"}, Case{4, 2, "mc_two_places"},
             Case{4, 5, "mc_two_places5"}, Case{6, 3, "ml_speed_up_3"}, Case{17, 4, "mr_super_flame_4"},
             Case{18, 1, "chair"}, Case{9, 1, ""}, Case{23, 1, ""}}) {
        EXPECT_STREQ(TBWEPanelUpgrade::GetDescriptionLabel(c.upgrade, c.restaurant).CStr(), c.label)
            << c.upgrade << " in " << c.restaurant;
    }
}

}  // namespace
