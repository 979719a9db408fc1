// An endless game through its introduction, the upgrade offer and the finish panel, and the
// offer's candidates and descriptions.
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

        // Taking the first upgrade adds a place, spends the credit and asks for a new offer.
        writes.clear();
        Press(platform, "upg_button_0");
        ASSERT_TRUE(Closes(platform, upgrade));
        EXPECT_EQ(Data().GetWorkingRecord().mSimulationCounter, 1);
        EXPECT_EQ(Data().mEndlessUpgradeCredits, 0);
        EXPECT_TRUE(Wrote("EndlessModePlayTime", "1"));
        Frames(platform, 2);
        EXPECT_FALSE(Shown(platform, "upgradebutton"));

        // The last star lost: the finish panel; "tryagain" commits and starts a new game.
        Data().GetWorkingRecord().mEndlessAllowance = 0;
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopPanel<TBWEPanelFinish>(platform) != nullptr; }, 100));
        TBWEPanelFinish* finish = TopPanel<TBWEPanelFinish>(platform);
        EXPECT_EQ(Data().mEndlessBest[0][0], static_cast<int>(Data().GetLevelScore()));
        EXPECT_GT(Data().GetLevelScore(), 0u);
        ASSERT_TRUE(FramesUntil(platform, [&] { return Shown(platform, "highscores"); }, 40));
        EXPECT_TRUE(Shown(platform, "tryagain"));
        EXPECT_TRUE(Shown(platform, "quit"));
        writes.clear();
        Press(platform, "tryagain");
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
