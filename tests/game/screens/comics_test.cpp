// The comic scenes played through on the real engine: the opening comic over the map before the
// first level, and the comics the game loop opens after the last level of each restaurant, each
// page clicked through to where the story goes on.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/data/stringtable.h"
#include "engine/script/lua/lua.h"
#include "engine/ui/text.h"
#include "tests/game/screens/panelrun.h"

namespace {

using panelrun::PanelRunTest;

struct Comic {
    int level;  // the level whose end opens it
    std::vector<const char*> pages;  // the label of each page's first text
    int nextLevel;  // the level the story goes on with; 0 for the main menu
};

void PrintTo(const Comic& comic, std::ostream* out)
{
    *out << "after level " << comic.level;
}

class ComicsTest : public PanelRunTest {
protected:
    static std::string FirstText(TPlatform& platform)
    {
        auto* text = dynamic_cast<TText*>(TopChild(platform, "text1"));
        return text ? text->GetLabel().CStr() : "<none>";
    }
    static std::string Lookup(TPlatform& platform, const char* label)
    {
        return platform.GetStringTable()->Lookup(label).CStr();
    }
    // The comic timer's last switch: "1" on, "0" off.
    std::string ComicTimer() const
    {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
            if (it->first == "ComicScreenTime")
                return it->second;
        }
        return "never";
    }
    static std::string Global(TPlatform& platform, const char* name)
    {
        lua_State* state = platform.GetWindowScript()->GetState();
        lua_getglobal(state, name);
        std::string value = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
        lua_pop(state, 1);
        return value;
    }

    std::string Log() { return ostrand::test::ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt"); }
    // No script failed since the set-up (whose loading without a loader window is noisy): its log
    // line names the language.
    void ExpectNoScriptError()
    {
        std::string log = Log();
        log.erase(0, std::min(mLogStart, log.size()));
        EXPECT_EQ(log.find("Lua "), std::string::npos) << log;
    }
    void SetUpAtLevel(TPlatform& platform, int level)
    {
        SetUpGame(platform, 0, [&] {
            TUserData::Get()->mHighLevel = static_cast<uint32_t>(level);
            TUserData::Get()->SetCurrLevelNum(level);
        });
        mLogStart = Log().size();
    }

    // Each page fades in under the veil and takes no click before it is clear; then a click on
    // the picture goes on. The comic timer runs throughout.
    void ClickThrough(TPlatform& platform, const std::vector<const char*>& pages)
    {
        for (const char* label : pages) {
            SCOPED_TRACE(label);
            ASSERT_EQ(FirstText(platform), Lookup(platform, label));
            EXPECT_TRUE(Shown(platform, "veil"));
            Click(platform, TopChild(platform, "page")->GetScreenRect());
            EXPECT_EQ(FirstText(platform), Lookup(platform, label));
            EXPECT_TRUE(FramesUntil(platform, [&] { return !Shown(platform, "veil"); }, 30));
            EXPECT_EQ(ComicTimer(), "1");
            Click(platform, TopChild(platform, "page")->GetScreenRect());
        }
    }

    // Play on the map at the level; `afterPlay` sees what opens; the level screen follows.
    void PlayFromTheMap(int level, const std::function<void(TPlatform&)>& afterPlay)
    {
        run.Write("assets/scripts/mainloop.lua", "return function() DoModal('scripts/map.lua') end");
        run.Run([&](TPlatform& platform) {
            SetUpAtLevel(platform, level);
            Frame(platform);
            Press(platform, "play");
            afterPlay(platform);
            TBWGameLoop* loop = LevelScreen(platform);
            ASSERT_NE(loop, nullptr);
            EXPECT_EQ(TUserData::Get()->GetCurrLevelNum(), level);
            EXPECT_NE(ComicTimer(), "1");
            ExpectNoScriptError();
            ShutDown();
        });
    }

    // Frames until the level screen runs a level again.
    static TBWGameLoop* LevelScreen(TPlatform& platform)
    {
        TBWGameLoop* loop = nullptr;
        FramesUntil(platform, [&] {
            TWindow* window = TopChild(platform, "bwgameloop");
            loop = window && window->IsKindOf(TBWGameLoop::GetFactory()) ? static_cast<TBWGameLoop*>(window) : nullptr;
            return loop && loop->GetLevel();
        });
        return loop;
    }

    size_t mLogStart = 0;
};

class StoryComicsTest : public ComicsTest, public ::testing::WithParamInterface<Comic> {};

TEST_P(StoryComicsTest, AfterARestaurantItsComicLeadsOn)
{
    const Comic& comic = GetParam();
    run.Run([&](TPlatform& platform) {
        SetUpAtLevel(platform, comic.level);
        ASSERT_TRUE(platform.GetWindowScript()->DoLuaString(
            "local quit = QuitToMainMenu; function QuitToMainMenu() gLeftTo = 'menu'; quit() end"));
        TBWGameLoop* loop = LevelScreen(platform);
        ASSERT_NE(loop, nullptr);
        loop->NextLevel();
        ASSERT_TRUE(FramesUntil(platform, [&] { return TopChild(platform, "page") != nullptr; }, 100));
        ClickThrough(platform, comic.pages);
        EXPECT_EQ(ComicTimer(), "0");
        if (comic.nextLevel) {
            loop = LevelScreen(platform);
            ASSERT_NE(loop, nullptr);
            EXPECT_EQ(TUserData::Get()->GetCurrLevelNum(), comic.nextLevel);
            EXPECT_EQ(TUserData::Get()->mRestaurant, static_cast<uint32_t>(comic.level / 10 + 1));
        } else {
            EXPECT_TRUE(FramesUntil(platform, [&] { return Global(platform, "gLeftTo") == "menu"; }, 100));
            EXPECT_EQ(TUserData::Get()->GetCurrLevelNum(), 1);
        }
        ExpectNoScriptError();
        ShutDown();
    });
}

INSTANTIATE_TEST_SUITE_P(EveryRestaurant, StoryComicsTest,
                         ::testing::Values(Comic{10, {"comic_2_1_a"}, 11}, Comic{20, {"comic_3_1_a"}, 21},
                                           Comic{30, {"comic_4_1_a"}, 31}, Comic{40, {"comic_5_1_a"}, 41},
                                           Comic{50, {"comic_6_1_a", "comic_6_2_a"}, 0}),
                         [](const ::testing::TestParamInfo<Comic>& info) {
                             return "AfterLevel" + std::to_string(info.param.level);
                         });

TEST_F(ComicsTest, TheStoryOpensWithTheFirstComicOverTheMap)
{
    PlayFromTheMap(1, [&](TPlatform& platform) {
        ASSERT_NE(TopChild(platform, "page"), nullptr);
        ClickThrough(platform, {"comic_1_1_a", "comic_1_2_a"});
    });
}

TEST_F(ComicsTest, ALaterLevelStartsWithoutTheComic)
{
    PlayFromTheMap(2, [&](TPlatform& platform) {
        EXPECT_EQ(TopChild(platform, "page"), nullptr);
        EXPECT_FALSE(Wrote("ComicScreenTime", "1"));
    });
}

}  // namespace
