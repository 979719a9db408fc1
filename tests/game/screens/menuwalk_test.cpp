#include "engine/data/gamestate.h"
#include "engine/graphics/textlayout.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "tests/game/screens/menustest.h"

namespace {

// The menus as the game runs them: the main menu at the bottom of the modal windows, opened by
// the game's first script, and every screen reached by clicks on the screens' own buttons.
class MenuWalkTest : public menustest::MenusTest {
protected:
    MenuWalkTest()
    {
        Run("gSwap = 'none'; function SwapToModal(file) gSwap = file end");
    }

    // The game's first script: on a first start it asks for a name before the menu opens.
    void StartMenu() { ASSERT_TRUE(script.RunScript("scripts/mainloop.lua")); }
    // The start-up loader opens over the menu on its first frame and closes itself.
    void SettleMenu()
    {
        Frame();
        for (int i = 0; i < 100 && !Find<TMainMenu>("mainmenu"); ++i)
            Frame();
    }
    void Press(const char* name)
    {
        TButton* button = Find<TButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->IsVisibleInTree()) << name;
        Click(button);
    }
    const char* TopScreen()
    {
        TModalWindow* top = manager.GetTopModal();
        for (const char* name : {"mainmenu", "chooseplayer", "newplayer", "deleteplayer", "map", "options", "medals",
                 "credits", "help", "helpkitchen"}) {
            if (top && top->FindChild(name))
                return name;
        }
        return "?";
    }
    bool Visible(const char* name)
    {
        TWindow* window = manager.GetTopModal() ? manager.GetTopModal()->FindChild(name) : nullptr;
        return window && window->IsVisibleInTree();
    }
    // The characters a text window draws, as a reader sees them (its lines run together): neither
    // the markup's tags nor its escapes are drawn. Any italics are marked with a '/' before them.
    static std::string Drawn(TWindow* window)
    {
        TText* text = window && window->IsKindOf(TText::ClassId()) ? static_cast<TText*>(window) : nullptr;
        if (!text || !text->GetLayout())
            return "(no text)";
        const std::string label = text->GetLabel().CStr();
        std::string drawn;
        for (const auto& line : text->GetLayout()->GetLines()) {
            for (const TTextRun& run : line->runs) {
                drawn += run.italic && run.end >= run.start ? "/" : "";
                for (int i = run.start; i <= run.end && i < static_cast<int>(label.size()); ++i)
                    drawn += label[label[i] == '\\' ? ++i : i];
            }
        }
        return drawn;
    }
};

// A name that reads like markup shows as it was typed wherever it shows: on the choose-player
// buttons, in the question before a delete and in the menu's greeting.
TEST_F(MenuWalkTest, ANameShowsAsTypedOnEveryScreen)
{
    const std::string typed = "<i>Zed\\q";
    script.SetStringTable(GetPlatform()->GetStringTable());
    StartMenu();
    Type(typed);
    Press("ok");
    SettleMenu();
    ASSERT_STREQ(TopScreen(), "mainmenu");
    EXPECT_EQ(TUserProfileManager::Get()->GetCurrentUserName(), TString(typed.c_str()));
    EXPECT_NE(Drawn(Find<TText>("welcome")).find(typed), std::string::npos) << Drawn(Find<TText>("welcome"));
    Press("changeplayer");
    ASSERT_STREQ(TopScreen(), "chooseplayer");
    TWindow* button = Find<TButton>("button0");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Drawn(button->FindChild("label")), typed);
    Press("delete");
    ASSERT_STREQ(TopScreen(), "deleteplayer");
    EXPECT_NE(Drawn(Find<TText>("question")).find(typed), std::string::npos) << Drawn(Find<TText>("question"));
    Press("cancel");
    Press("cancel");
    ASSERT_STREQ(TopScreen(), "mainmenu");
}

// Cancelling the first start's question opens the menu without a player: no greeting, and
// "play" asks for a player first.
TEST_F(MenuWalkTest, WithoutAPlayerPlayAsksForOne)
{
    StartMenu();
    ASSERT_STREQ(TopScreen(), "newplayer");
    Press("cancel");
    SettleMenu();
    ASSERT_STREQ(TopScreen(), "mainmenu");
    EXPECT_EQ(TUserProfileManager::Get()->GetNumUsers(), 0);
    EXPECT_FALSE(Visible("welcome"));
    EXPECT_FALSE(Visible("changeplayer"));
    Press("play");
    ASSERT_STREQ(TopScreen(), "chooseplayer");
    EXPECT_FALSE(Visible("button0"));
    Press("newplayer");
    ASSERT_STREQ(TopScreen(), "newplayer");
    Type("Zoe");
    Press("ok");
    EXPECT_TRUE(Find<TButton>("button0")->IsToggled());
    Press("ok");
    ASSERT_STREQ(TopScreen(), "map");
    EXPECT_EQ(TUserProfileManager::Get()->GetCurrentUserName(), TString("Zoe"));
    Press("back");
    ASSERT_STREQ(TopScreen(), "mainmenu");
}

// Volumes moved in the options are heard at once; Cancel puts back what the profile keeps.
TEST_F(MenuWalkTest, CancelInTheOptionsPlaysTheStoredVolumesAgain)
{
    StartMenu();
    Type("Zoe");
    Press("ok");
    SettleMenu();
    Press("options");
    ASSERT_STREQ(TopScreen(), "options");
    for (const char* name : {"sfxlevelslider", "musiclevelslider"}) {
        TSlider* slider = Find<TSlider>(name);
        ASSERT_TRUE(slider && !slider->GetChildren().empty());
        const TRect knob = slider->GetChildren().front()->GetScreenRect();
        const int y = (knob.top + knob.bottom) / 2;
        Send(kEventMouseMove, knob.left + 2, y);
        Send(kEventLeftDown, knob.left + 2, y);
        Send(kEventMouseMove, slider->GetScreenRect().left + 40, y);
        Send(kEventLeftUp, slider->GetScreenRect().left + 40, y);
        Frame();
    }
    EXPECT_FLOAT_EQ(sound.GetVolume(1000), 0.2f);
    EXPECT_FLOAT_EQ(sound.GetVolume(1001), 0.2f);
    Press("cancel");
    ASSERT_STREQ(TopScreen(), "mainmenu");
    EXPECT_FLOAT_EQ(sound.GetVolume(1000), 0.75f);
    EXPECT_FLOAT_EQ(sound.GetVolume(1001), 0.75f);
    Press("options");
    EXPECT_FLOAT_EQ(Find<TSlider>("sfxlevelslider")->GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(Find<TSlider>("musiclevelslider")->GetValue(), 0.75f);
}

TEST_F(MenuWalkTest, TheMenusWalkThroughInjectedInput)
{
    // A first start: the name is asked for first, and the menu then greets the player.
    StartMenu();
    ASSERT_STREQ(TopScreen(), "newplayer");
    EXPECT_FALSE(Visible("ok"));
    Type("Zoe");
    EXPECT_TRUE(Visible("ok"));
    Press("ok");
    SettleMenu();
    ASSERT_STREQ(TopScreen(), "mainmenu");
    const int menuDepth = manager.GetModalCount();
    EXPECT_EQ(TUserProfileManager::Get()->GetCurrentUserName(), TString("Zoe"));
    EXPECT_TRUE(Visible("welcome"));
    EXPECT_TRUE(Visible("changeplayer"));
    EXPECT_NE(Find<TText>("welcome")->GetLabel().Find("Zoe"), -1);

    // A new player's map: the first restaurant and its first level.
    Press("play");
    ASSERT_STREQ(TopScreen(), "map");
    Frame();
    EXPECT_TRUE(Visible("level1"));
    EXPECT_FALSE(Visible("cafe_velka_button"));
    Press("back");
    ASSERT_STREQ(TopScreen(), "mainmenu");

    // Renaming, adding and deleting players.
    Press("changeplayer");
    ASSERT_STREQ(TopScreen(), "chooseplayer");
    Press("rename");
    ASSERT_STREQ(TopScreen(), "newplayer");
    EXPECT_TRUE(Visible("ok"));
    Type("\b\b\bAmy");
    Press("ok");
    EXPECT_EQ(Find<TButton>("button0")->GetLabel(), TString("Amy"));
    Press("newplayer");
    Type("Amy");
    Press("ok");
    ASSERT_STREQ(TopScreen(), "newplayer");  // the name is taken
    Press("cancel");
    Press("newplayer");
    Type("Bob");
    Press("ok");
    EXPECT_TRUE(Find<TButton>("button1")->IsToggled());
    EXPECT_EQ(TUserProfileManager::Get()->GetNumUsers(), 2);
    // Deleting asks first: Cancel keeps the player, Delete in the question deletes.
    Press("delete");
    ASSERT_STREQ(TopScreen(), "deleteplayer");
    Press("cancel");
    ASSERT_STREQ(TopScreen(), "chooseplayer");
    EXPECT_EQ(TUserProfileManager::Get()->GetNumUsers(), 2);
    Press("delete");
    Press("delete");
    ASSERT_STREQ(TopScreen(), "chooseplayer");
    EXPECT_EQ(TUserProfileManager::Get()->GetNumUsers(), 1);
    EXPECT_FALSE(Visible("button1"));
    Press("ok");
    ASSERT_STREQ(TopScreen(), "mainmenu");
    EXPECT_NE(Find<TText>("welcome")->GetLabel().Find("Amy"), -1);

    // A profile at level 11: two restaurants, the second one's levels, one unlock sound.
    Data().mHighLevel = 11;
    Data().SetCurrLevelNum(11);
    Data().SaveProfile();
    size_t unlocks = Plays("audio/sfx/menu/location_unlock.ogg");
    script.SetStringTable(GetPlatform()->GetStringTable());  // the map's own texts, as the game shows them
    Press("play");
    ASSERT_STREQ(TopScreen(), "map");
    Frame();
    Frame();
    EXPECT_EQ(Plays("audio/sfx/menu/location_unlock.ogg"), unlocks + 1);
    EXPECT_TRUE(Visible("cafe_zib_button"));
    EXPECT_TRUE(Visible("cafe_velka_button"));
    EXPECT_FALSE(Visible("cafe_italian_button"));
    EXPECT_TRUE(Visible("level11"));
    EXPECT_TRUE(Find<TButton>("level11")->IsToggled());
    EXPECT_EQ(Find<TButton>("level12")->GetKind(), TButton::kPush);
    EXPECT_FALSE(Visible("level1"));
    Press("cafe_zib_button");
    EXPECT_TRUE(Visible("level1"));
    EXPECT_FALSE(Visible("level11"));
    // Choosing a level's disc tells its goal and expert target.
    auto goalLine = [this]() {
        auto number = [](int value) { return TString::Format("%d", value); };
        return std::string(GetPlatform()->GetStringTable()->Lookup("map_level_goal", number(Data().GetCurrLevelNum()),
            number(Data().GetLevelGoal()), number(Data().GetLevelExpert())).CStr());
    };
    EXPECT_EQ(Find<TText>("levelgoal")->GetLabel().CStr(), goalLine());
    Press("level3");
    EXPECT_EQ(Data().GetCurrLevelNum(), 3);
    EXPECT_NE(goalLine().find("Level 3:"), std::string::npos);
    EXPECT_EQ(Find<TText>("levelgoal")->GetLabel().CStr(), goalLine());
    Press("back");
    ASSERT_STREQ(TopScreen(), "mainmenu");

    // Options: a new player's volumes are 0.75; a changed one is kept over a restart.
    Press("options");
    ASSERT_STREQ(TopScreen(), "options");
    TSlider* effects = Find<TSlider>("sfxlevelslider");
    ASSERT_NE(effects, nullptr);
    EXPECT_FLOAT_EQ(effects->GetValue(), 0.75f);
    effects->SetValue(0.25f);
    Frame();
    EXPECT_FLOAT_EQ(sound.GetVolume(1000), 0.25f);
    Press("ok");
    ASSERT_STREQ(TopScreen(), "mainmenu");
    TUserProfileManager::Create();
    Press("options");
    EXPECT_FLOAT_EQ(Find<TSlider>("sfxlevelslider")->GetValue(), 0.25f);
    Press("cancel");

    // Medals: three earned ones show their stars.
    for (int k = 1; k <= 9; ++k)
        Data().mMedals[k] = k == 2 || k == 5 || k == 7 ? 1 : 0;
    Press("medals");
    ASSERT_STREQ(TopScreen(), "medals");
    int stars = 0;
    for (int k = 1; k <= 9; ++k) {
        TString name = GetConfig(TString::Format("qxgamemedalname%d", k));
        stars += Visible((name + "_pic").CStr()) ? 1 : 0;
    }
    EXPECT_EQ(stars, 3);
    EXPECT_TRUE(Visible("brasswick_velka_pic"));
    Press("back");

    // The credits scroll once the intro pause is over.
    Press("credits");
    ASSERT_STREQ(TopScreen(), "credits");
    TCredits* credits = Find<TCredits>("credits");
    ASSERT_NE(credits, nullptr);
    credits->Draw();
    os::AdvanceManualTime(4000);
    credits->Draw();
    EXPECT_GT(credits->GetLayout(TCredits::kCentre)->scrollLine, 0.0f);
    Press("back");

    // Help, with its metric timer.
    Press("help");
    ASSERT_STREQ(TopScreen(), "help");
    EXPECT_NE(Find<THelp4>("help"), nullptr);
    EXPECT_EQ(GetGameState()->GetState("HelpScreenTime"), TString("1"));
    // Its page on the kitchen, and back to the guests.
    Press("kitchen");
    ASSERT_STREQ(TopScreen(), "helpkitchen");
    for (const char* row : {"cook_text", "raw_text", "done_text", "burnt_text", "tray_text", "table_text", "bin_text"}) {
        EXPECT_TRUE(Visible(row)) << row;
        TText* text = Find<TText>(row);
        ASSERT_NE(text, nullptr) << row;
        EXPECT_LE(text->GetTextExtent().bottom, text->GetHeight()) << row << " is cut";
    }
    Press("back");
    ASSERT_STREQ(TopScreen(), "help");
    Press("back");

    ASSERT_STREQ(TopScreen(), "mainmenu");
    EXPECT_EQ(manager.GetModalCount(), menuDepth);
}

}  // namespace
