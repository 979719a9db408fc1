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

// The store asks its handlers in the order the modules were loaded (by their names) and stops at
// the first that says yes: the answering module, loaded after the sample, is asked only what the
// sample says no to, and hears no state the sample takes over.
TEST(GameStateModules, OnlyTheFirstModuleThatSaysYesIsAsked)
{
    EngineRun run;
    std::filesystem::create_directories(run.dir.Path() / "bin/assets");
    std::filesystem::copy_file(OSTRAND_SAMPLE_MODULE, run.dir.Path() / "bin/assets/1-sample.qxmod");
    std::filesystem::copy_file(OSTRAND_ANSWER_MODULE, run.dir.Path() / "bin/assets/2-answer.qxmod");
    run.Run([](TPlatform&) {
        TGameState* store = GetGameState();
        ASSERT_NE(store, nullptr);
        const int before = store->GetState("answerstate.calls").ToInt();
        EXPECT_GE(before, 3);  // the start-up values, which the sample leaves to it
        auto calls = [store, before] { return store->GetState("answerstate.calls").ToInt() - before; };

        EXPECT_TRUE(store->QueryJumpToMenu());  // the sample says no, the answering module yes
        EXPECT_EQ(1, calls());
        store->SetState("mute", "1");           // the sample takes it over
        EXPECT_TRUE(store->QueryMuteGame());    // and says yes
        EXPECT_EQ(1, calls());
        EXPECT_TRUE(store->QueryPauseGame());
        EXPECT_TRUE(store->QueryRestartMode());
        store->SetState("score", "7");
        EXPECT_EQ(4, calls());
        store->SetState("mute", "0");
        EXPECT_TRUE(store->QueryMuteGame());    // the sample says no now
        EXPECT_EQ(5, calls());
    }, "--multiple");
}
