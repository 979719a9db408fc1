// The game started with the packed sample set as its only assets.
#include "tests/engine/platform/enginefixture.h"

#include "engine/os/messages.h"
#include "engine/os/time.h"
#include "engine/ui/buttonbase.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "game/app/gamemain.h"
#include "tests/support/assetfaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace ostrand::test;

namespace {

// Plays the player at the first start: cancels the name question by its button, and quits once the main menu
// has settled on top, or when the start has not got there in good time.
class MenuSeeker : public os::TInjectedMessageSource {
public:
    bool reachedMenu = false;

    // The loader runs on the real clock: the idle turns wait as a live game's would.
    void Wait(uint32_t milliseconds) override { os::SleepMs(static_cast<int>(milliseconds)); }

protected:
    void Pump() override
    {
        if (mQuitting)
            return;
        TWindowManager* manager = GetWindowManager();
        TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
        // The start-up loader opens over the menu and closes itself: the menu must stay on top.
        mMenuTurns = top && top->FindChild("mainmenu") ? mMenuTurns + 1 : 0;
        reachedMenu = mMenuTurns >= kSettledTurns;
        if (reachedMenu || std::chrono::steady_clock::now() > mDeadline) {
            mQuitting = true;
            PostQuitMessage(0);
        } else if (auto* cancel = top && !mCancelled ? dynamic_cast<TButtonBase*>(top->FindChild("cancel")) : nullptr) {
            mCancelled = true;
            cancel->DoAction();
        }
    }

private:
    std::chrono::steady_clock::time_point mDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    static constexpr int kSettledTurns = 200;
    int mMenuTurns = 0;
    bool mQuitting = false;
    bool mCancelled = false;
};

} // namespace

TEST(AssetPack, TheGameStartsFromThePackAloneAndReachesTheMenuWithNoMissingAsset)
{
    EngineRun run;
    auto seeker = std::make_shared<MenuSeeker>();
    run.source = seeker;
    std::filesystem::create_directories(run.dir.Path() / "bin/assets");
    std::filesystem::copy_file(OSTRAND_ASSET_PACK, run.dir.Path() / "bin/assets/brasswick.qxp");
    run.Run([](TPlatform& platform) { GameMain(&platform, ""); }, "--multiple");
    EXPECT_TRUE(seeker->reachedMenu);
    std::string log = ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt");
    std::set<std::string> seen;
    EXPECT_EQ(AssetFaultLines(log, seen), "") << log;
}
