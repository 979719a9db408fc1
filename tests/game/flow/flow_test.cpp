// A player's way through the whole game, headless and driven only by input: a new player, the
// first story levels, the shop and its tutorial, the menus, an endless level, the online hiscore
// table and the quit window, then a restart. Run twice with the same random seed and GUIDs, the
// game must leave the same files behind, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/base/cipher.h"
#include "engine/base/computerid.h"
#include "engine/data/stringtable.h"
#include "engine/platform/platform.h"
#include "engine/system/settings.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/app/gamesettings.h"
#include "game/app/userdata.h"
#include "game/app/userprofilemanager.h"
#include "game/screens/bwepanelfinish.h"
#include "game/screens/bwepanelstart.h"
#include "game/screens/bwpanelstart.h"
#include "game/screens/help4.h"
#include "game/screens/hiscore.h"
#include "game/screens/map.h"
#include "game/screens/medal.h"
#include "game/screens/options.h"
#include "game/screens/shpanelbuy.h"
#include "game/screens/shpaneltutorial.h"
#include "game/screens/shshopbutton.h"
#include "game/screens/shshoploop.h"
#include "game/screens/shupgradeslist.h"
#include "game/sim/bwgameloop.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwzib.h"
#include "tests/engine/net/loopback.h"
#include "tests/game/flow/flowrun.h"
#include "tests/support/assetfaults.h"

namespace {

using flowrun::TGameStart;
namespace fs = std::filesystem;

constexpr int kZibSpeedUp = 0;  // the shop's upgrade index of the heroine's speed
constexpr char kPlayer[] = "Ann";
constexpr float kFirstVolume = 0.75f;

TUserData& Data()
{
    return *TUserData::Get();
}

// What the first start left, for the restart and the checks.
struct TLeft {
    float storySpeed = 0;     // the heroine's speed in level 2
    float upgradedSpeed = 0;  // and in level 3, after the shop
    float volume = 0;
    uint32_t endlessScore = 0;
    std::string onlineScore;
};

// The menu opens the start loader over itself on its first frame; that one closes by itself.
void OnMenu(TGameStart& game)
{
    for (int settled = 0; settled < 3; ++settled) {
        game.Until("the main menu", [&] { return game.Find("mainmenu") && game.Visible("play"); }, 1500);
        game.Frame();
    }
}

void OnMap(TGameStart& game)
{
    game.Until("the map", [&] { return game.FindKind<TMap>() != nullptr; });
}

float ZibSpeed(TGameStart& game)
{
    TBWGameLoop* loop = game.FindKind<TBWGameLoop>();
    TBWLevel* level = loop ? loop->GetLevel() : nullptr;
    if (level) {
        for (TBWGameObject* object : level->GetObjects())
            if (object->GetType() == 9)
                return static_cast<TBWZib*>(object)->GetSpeed();
    }
    TGameStart::Stop("no heroine in the level");
}

// Past the level's start panel into the running level; the heroine's speed there.
float EnterStoryLevel(TGameStart& game, int level)
{
    game.Until("the start panel of level " + std::to_string(level), [&] {
        TBWPanelStart* start = game.FindKind<TBWPanelStart>();
        return start && !start->IsEntering() && Data().GetCurrLevelNum() == level;
    }, 1500);
    game.Click("start");
    game.Until("level " + std::to_string(level) + " running", [&] { return game.FindKind<TBWGameLoop>() != nullptr; });
    return ZibSpeed(game);
}

// A score far above the expert's, enough for the shop, and on to the next level.
void WinByKeys(TGameStart& game)
{
    game.Key('X');
    game.Key('N');
}

TSHShopLoop* EnterShop(TGameStart& game)
{
    TSHShopLoop* shop = nullptr;
    game.Until("the shop", [&] {
        shop = game.FindKind<TSHShopLoop>();
        return shop && !shop->IsFadingIn();
    }, 1500);
    return shop;
}

// The heroine's speed-up button of the strip, rolled into sight.
TSHShopButton* ShownZibButton(TGameStart& game, TSHUpgradesList& list)
{
    const TRect strip = game.Find("shbuttonspanel")->GetScreenRect();
    for (int roll = 0; roll <= list.GetButtonCount(); ++roll) {
        for (TSHShopButton* button : list.GetButtons()) {
            const TVec2& at = button->GetPosition();
            if (button->GetUpgradeIndex() == kZibSpeedUp && at.x >= 0 && at.x < strip.right - strip.left)
                return button;
        }
        game.Click("right_arrow");
    }
    TGameStart::Stop("the shop offers no speed-up for the heroine");
}

// The shop after level 2: its tutorial runs and frees the buttons; the speed-up is bought.
void BuyInShop(TGameStart& game)
{
    TSHShopLoop* shop = EnterShop(game);
    auto* tutorial = TGameStart::Need(game.FindKind<TSHPanelTutorial>(), "the shop's tutorial panel");
    EXPECT_NE(tutorial->GetTutorial(), nullptr) << "the shop's tutorial runs on the first visit";
    TSHUpgradesList& list = *shop->GetUpgradesList();
    EXPECT_FALSE(list.AreButtonsEnabled());
    game.Until("the tutorial frees the buttons", [&] { return list.AreButtonsEnabled(); }, 2000);

    TSHShopButton* button = ShownZibButton(game, list);
    const TRect strip = game.Find("shbuttonspanel")->GetScreenRect();
    const TVec2 at = button->GetPosition();
    game.ClickAt(strip.left + static_cast<int>(at.x), strip.top + static_cast<int>(at.y));
    game.Until("the buy panel", [&] {
        TSHPanelBuy* buy = game.FindKind<TSHPanelBuy>();
        return buy && !buy->IsEntering();
    });
    game.Click("buy");
    game.Until("the buy panel closed", [&] { return game.FindKind<TSHPanelBuy>() == nullptr; });
    EXPECT_TRUE(list.IsBought());
    game.Until("the tutorial's end", [&] { return tutorial->GetTutorial() == nullptr; }, 1000);
    game.Click("continue");
}

// The endless level of the first restaurant, easy: a score by the developer key, then customers
// lose their patience until too many have left.
void PlayEndless(TGameStart& game, TLeft& left)
{
    game.Click("endless");
    OnMap(game);
    game.Click("easy");
    game.Until("the endless start panel", [&] {
        TBWEPanelStart* start = game.FindKind<TBWEPanelStart>();
        return start && !start->IsEntering();
    }, 1500);
    game.Click("start");
    game.Until("the endless level running", [&] { return game.FindKind<TBWGameLoop>() != nullptr; });
    game.Key('X');
    EXPECT_EQ(Data().GetLevelScore(), 1000000u);
    for (int i = 0; i < 300 && !game.FindKind<TBWEPanelFinish>(); ++i) {
        game.Key('1');
        game.Frames(10);
    }
    game.Until("the endless finish panel", [&] {
        TBWEPanelFinish* finish = game.FindKind<TBWEPanelFinish>();
        return finish && !finish->IsEntering();
    });
    // Each customer who left angry cost some of it.
    left.endlessScore = Data().GetLevelScore();
    EXPECT_GT(left.endlessScore, 0u);
}

std::string Label(TGameStart& game, const char* name)
{
    auto* text = dynamic_cast<TText*>(game.Find(name));
    return text ? text->GetLabel().CStr() : "<none>";
}

// From the finish panel to the hiscore screen, which sends the score to the service.
void SubmitHiscore(TGameStart& game, TLeft& left)
{
    game.Click("highscores");
    THiscore* screen = nullptr;
    game.Until("the hiscore screen", [&] { return (screen = game.FindKind<THiscore>()) != nullptr; }, 1500);
    EXPECT_EQ(Label(game, "score1"), std::to_string(left.endlessScore));
    EXPECT_EQ(Label(game, "name1"), kPlayer);
    game.Click("submit");
    game.Click("submittoserver");
    game.UntilAnswered("the online table", [&] {
        return game.FindKind<THiscore>() == screen && screen->GetState() == THiscore::kOnline;
    });
    left.onlineScore = Label(game, "score1");
    EXPECT_EQ(left.onlineScore, std::to_string(left.endlessScore));
    game.Click("back");
}

// The opening comic before the first level: each page goes on once its fade has cleared.
void ReadOpeningComic(TGameStart& game)
{
    for (const char* first : {"comic_1_1_a", "comic_1_2_a"}) {
        const std::string text = game.Platform().GetStringTable()->Lookup(first).CStr();
        game.Until(std::string("the comic page of ") + first, [&] {
            return Label(game, "text1") == text && !game.Visible("veil");
        });
        game.Click("next");
    }
}

void FirstStart(TGameStart& game, TLeft& left)
{
    game.Until("the first player's name", [&] { return game.Visible("nameedit"); }, 1500);
    game.Type(kPlayer);
    game.Click("ok");
    OnMenu(game);
    EXPECT_EQ(TUserProfileManager::Get()->GetNumUsers(), 1);

    // Levels 1 and 2 straight after each other, then the shop before level 3.
    game.Click("play");
    OnMap(game);
    game.Click("play");
    ReadOpeningComic(game);
    EnterStoryLevel(game, 1);
    WinByKeys(game);
    left.storySpeed = EnterStoryLevel(game, 2);
    WinByKeys(game);
    BuyInShop(game);
    left.upgradedSpeed = EnterStoryLevel(game, 3);
    EXPECT_GT(left.upgradedSpeed, left.storySpeed) << "the bought speed-up works in level 3";
    EXPECT_EQ(Data().mLevels[3].mUpgrades[TBWLevel::kZib], Data().GetWorkingRecord().mUpgrades[TBWLevel::kZib]);
    WinByKeys(game);
    EnterShop(game);
    game.Click("tomainmenu");
    OnMenu(game);
    EXPECT_EQ(Data().mHighLevel, 4u);

    game.Click("play");
    OnMap(game);
    game.Frames(10);
    game.Click("back");
    OnMenu(game);
    game.Click("options");
    game.Until("the options", [&] { return game.FindKind<TOptions>() != nullptr; });
    auto* effects = TGameStart::Need(dynamic_cast<TSlider*>(game.Find("sfxlevelslider")), "the effects slider");
    EXPECT_FLOAT_EQ(effects->GetValue(), kFirstVolume);
    // The knob (the slider's picture child) dragged to a quarter of the track.
    TGameStart::Need(effects->GetChildren().empty() ? nullptr : effects, "the slider's knob");
    const TRect knob = effects->GetChildren().front()->GetScreenRect();
    const TRect track = effects->GetScreenRect();
    const TPoint from((knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2);
    game.Drag(from, TPoint(track.left + (track.right - track.left) / 4, from.y));
    left.volume = effects->GetValue();
    EXPECT_NE(left.volume, kFirstVolume);
    game.Click("ok");
    OnMenu(game);
    game.Click("medals");
    game.Until("the medals", [&] { return game.FindKind<TMedal>() != nullptr; });
    game.Click("back");
    OnMenu(game);
    game.Click("help");
    game.Until("the help", [&] { return game.FindKind<THelp4>() != nullptr; });
    game.Click("back");
    OnMenu(game);

    PlayEndless(game, left);
    SubmitHiscore(game, left);
    OnMenu(game);
    game.Click("quit");
    game.ExpectEnd();
    game.Click("yes");
}

// The restart finds everything as it was left, and ends by the window's close request.
void Restart(TGameStart& game, const TLeft& left)
{
    OnMenu(game);
    EXPECT_EQ(TUserProfileManager::Get()->GetCurrentUserName(), TString(kPlayer));
    EXPECT_EQ(Data().mHighLevel, 4u);
    EXPECT_EQ(Data().mLevels[3].mUpgrades[TBWLevel::kZib], 2);
    EXPECT_EQ(Data().mEndlessBest[0][0], static_cast<int32_t>(left.endlessScore)) << "the map's endless best";

    game.Click("options");
    game.Until("the options", [&] { return game.FindKind<TOptions>() != nullptr; });
    auto* effects = TGameStart::Need(dynamic_cast<TSlider*>(game.Find("sfxlevelslider")), "the effects slider");
    EXPECT_NEAR(effects->GetValue(), left.volume, 0.01f);
    game.Click("cancel");
    OnMenu(game);

    // The local table of the endless mode holds the score.
    game.Click("hiscores");
    game.Until("the hiscore screen", [&] { return game.FindKind<THiscore>() != nullptr; }, 1500);
    for (int i = 0; i < 4 && Label(game, "score1") != std::to_string(left.endlessScore); ++i)
        game.Click("gamemoderight");
    EXPECT_EQ(Label(game, "score1"), std::to_string(left.endlessScore));
    game.Click("back");
    OnMenu(game);

    game.Close();
    game.ExpectEnd();
    game.Click("yes");
}

// Every file below the folder, by its path inside it.
std::map<std::string, std::string> FilesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ostrand::test::ReadFileText(entry.path());
    return files;
}

// Lines of the log that report an error or an unusable asset.
std::string ErrorLines(const std::string& log)
{
    std::set<std::string> seen;
    std::string report = ostrand::test::AssetFaultLines(log, seen);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("error") != std::string::npos)
            report += line + "\n";
    }
    return report;
}

// GUIDs from a counter, a series of its own for each start of the game. The computer id comes
// from one when the machine has no network interface.
void RepeatableGuids(uint32_t series)
{
    SetGuidSource([count = series * 1000](uint8_t output[16]) mutable {
        ++count;
        for (int i = 0; i < 16; ++i)
            output[i] = static_cast<uint8_t>((count >> (8 * (i % 4))) + i);
    });
}

// The game's own key, which its hiscore service shares.
std::string GameKey()
{
    RegisterGameSettings();
    const TString key = GetConfig("encryptionkey");
    ClearSettings();
    return key.CStr();
}

// The developer keys' code: this computer's id under the game's key, as the cheat gate checks it.
std::string CheatCode()
{
    return TCipher(GameKey().c_str()).EncryptString(GetComputerId()).CStr();
}

class FlowTest : public ::testing::Test {
protected:
    FlowTest()
    {
        fs::create_directories(program.Path() / "program");
        fs::copy(OSTRAND_SOURCE_DIR "/assets", program.Path() / "program/assets", fs::copy_options::recursive);
    }
    ~FlowTest() override { SetGuidSource(nullptr); }

    // A whole run in a fresh data folder: the first start, then the restart. Returns the files
    // the game and the service saved.
    std::map<std::string, std::string> RunFlow(const fs::path& root)
    {
        const fs::path service = root / "service/scores.xml";
        fs::create_directories(service.parent_path());
        nettest::THiscoreServerProcess server(GameKey(), service.string());
        EXPECT_FALSE(server.Url().empty()) << server.Error();
        // The program folder is the same for both runs: the profile file is keyed by the
        // program's path, as it would be for one installed game.
        ostrand::test::WriteFileText(program.Path() / "program/assets/settings.xml",
            "<?xml version=\"1.0\"?>\n<settings><randomseed>4711</randomseed>"
            "<hiscoreserver>" + server.Url() + "</hiscoreserver></settings>\n");
        TLeft left;
        for (bool first : {true, false}) {
            os::UseManualClock(true);
            os::SetManualTime(100000);
            const uint32_t series = first ? 1 : 2;
            RepeatableGuids(series);
            const std::string commandLine = "--multiple --cheat=" + CheatCode();
            RepeatableGuids(series);
            TGameStart game(program.Path() / "program", root);
            game.Run(commandLine, [&](TGameStart& g) { first ? FirstStart(g, left) : Restart(g, left); });
            os::UseManualClock(false);
            // Each start begins the log anew.
            const std::string log = ostrand::test::ReadFileText(root / "data/brasswick/logfile.txt");
            EXPECT_FALSE(log.empty());
            EXPECT_EQ(ErrorLines(log), "") << (first ? "first start" : "restart");
        }
        // The service's table holds the submitted row.
        const std::string stored = ostrand::test::ReadFileText(service);
        EXPECT_NE(stored.find(kPlayer), std::string::npos) << stored;
        EXPECT_NE(stored.find(left.onlineScore), std::string::npos) << stored;

        auto files = FilesBelow(root / "data");
        // The log's lines carry the wall-clock time by design; it is checked above, not compared.
        files.erase("brasswick/logfile.txt");
        files["service: scores.xml"] = stored;
        return files;
    }

    ostrand::test::TempDir program;
};

TEST_F(FlowTest, TwoRunsOfTheWholeGameSaveTheSameFiles)
{
    ostrand::test::TempDir first, second;
    const auto once = RunFlow(first.Path());
    ASSERT_FALSE(HasFailure());
    const auto again = RunFlow(second.Path());
    ASSERT_FALSE(HasFailure());
    std::set<std::string> names;
    for (const auto& [name, text] : once)
        names.insert(name);
    for (const auto& [name, text] : again)
        names.insert(name);
    // The profiles, the local hiscores and the service's table at least.
    for (const char* saved : {"brasswick/prefs.dat", "brasswick/hiscore.dat", "service: scores.xml"})
        EXPECT_EQ(names.count(saved), 1u) << saved;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(once.count(name) && again.count(name)) << "saved by one run only";
        EXPECT_EQ(once.at(name), again.at(name));
    }
}

}  // namespace
