#include "tests/engine/platform/enginefixture.h"

#include "engine/data/gamestate.h"
#include "engine/platform/dllgamestate.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ostrand::test;

namespace {

struct FakeVolume : TMasterVolume
{
    float level = 0.5f;
    float GetMasterVolume() override { return level; }
    void SetMasterVolume(float volume) override { level = volume; }
};

} // namespace

TEST(GameStateModules, AModuleInTheAssetsHearsEveryStateAndTakesMuteOver)
{
    EngineRun run;
    std::filesystem::create_directories(run.dir.Path() / "bin/assets");
    std::filesystem::copy_file(OSTRAND_SAMPLE_MODULE, run.dir.Path() / "bin/assets/sample.qxmod");
    FakeVolume volume;
    run.Run([&volume](TPlatform&) {
        TGameState* store = GetGameState();
        ASSERT_NE(store, nullptr);
        store->SetMasterVolume(&volume);
        store->SetState("score", "120");
        store->SetState("mute", "1");
        EXPECT_FLOAT_EQ(0.5f, volume.level); // the module took it: the store's muting did not run
        EXPECT_EQ("1", store->GetState("mute")); // the value is stored all the same
        EXPECT_TRUE(store->QueryMuteGame());
        EXPECT_EQ("5", store->GetState("samplestate.heard"));
        EXPECT_EQ("", store->GetState("other"));
        store->SetMasterVolume(nullptr);
    }, "--multiple");

    std::string user = (run.dir / "data/brasswick");
    EXPECT_EQ("cmdline=--multiple\ncommondatadir=" + user + "/common\nuserdatadir=" + user +
                  "\nscore=120\nmute=1\n",
              ReadFileText(user + "/samplestate.txt"));
}

TEST(GameStateModules, AModuleThatDoesNotLoadAnswersLikeNoHandler)
{
    const char* paths[] = {"", "samplestate.qxmod", "/nonexistent/samplestate.qxmod"};
    for (const char* path : paths) {
        TDllGameState module;
        EXPECT_FALSE(module.LoadModule(path)) << path;
        EXPECT_EQ("kept", module.GetState("mute", "kept"));
        EXPECT_FALSE(module.OnSetState("mute", "1"));
        EXPECT_FALSE(module.QueryMuteGame());
    }
    TDllGameState loaded;
    ASSERT_TRUE(loaded.LoadModule(OSTRAND_SAMPLE_MODULE));
    EXPECT_EQ("kept", loaded.GetState("mute", "kept"));
    EXPECT_TRUE(loaded.OnSetState("mute", "1"));
    EXPECT_TRUE(loaded.QueryMuteGame());
    EXPECT_FALSE(loaded.QueryPauseGame()); // entries the module leaves out answer no
}
