// The game started with the packed sample set as its only assets.
#include "tests/engine/platform/enginefixture.h"

#include "engine/os/messages.h"
#include "engine/os/time.h"
#include "engine/system/settings.h"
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
// has settled on top, or when the start has not got there in good time (a deadline a loaded machine under the
// sanitizers meets; the run ends as soon as the menu has settled).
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
    std::chrono::steady_clock::time_point mDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    static constexpr int kSettledTurns = 200;
    int mMenuTurns = 0;
    bool mQuitting = false;
    bool mCancelled = false;
};

// Ends a game that gets as far as its event loop at the first turn.
class QuitAtOnce : public os::TInjectedMessageSource {
protected:
    void Pump() override
    {
        if (!mQuit)
            PostQuitMessage(0);
        mQuit = true;
    }

private:
    bool mQuit = false;
};

// Starts the game from the pack with one file loose beside it (where it wins over the packed one),
// ends it at its first turn and gives its log. `marker` receives the setting "cutmarker" as the
// engine left it before the game began.
std::string StartWithLooseFile(const std::string& file, const std::string& bytes, std::string* marker = nullptr)
{
    EngineRun run;
    run.source = std::make_shared<QuitAtOnce>();
    std::filesystem::create_directories(run.dir.Path() / "bin/assets");
    std::filesystem::copy_file(OSTRAND_ASSET_PACK, run.dir.Path() / "bin/assets/brasswick.qxp");
    run.Write("assets/" + file, bytes);
    run.Run([marker](TPlatform& platform) {
        if (marker)
            *marker = GetConfig("cutmarker").CStr();
        GameMain(&platform, "");
    }, "--multiple");
    return ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt");
}

size_t Count(const std::string& log, const std::string& line)
{
    size_t found = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++found;
    return found;
}

// The game refused the loose file: it named it once in the log with the fault, once to the player,
// and ended with a failure.
void ExpectRefused(const std::string& log, const std::string& file, const std::string& fault)
{
    EXPECT_EQ(GameExitCode(), 1) << file;
    EXPECT_EQ(Count(log, "ERROR: assets/" + file + " " + fault + "; it is not used"), 1u) << file << ":\n" << log;
    EXPECT_EQ(Count(log, "Error: The game's data is damaged: assets/" + file + ". Please reinstall. The game ends."), 1u)
        << file << ":\n" << log;
}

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

// A pack whose directory is damaged (a count below 0, or the file cut inside its directory) places
// none of the game's files: the pack itself is named, in the log and in the box, in the program's
// own words, since the string table came from the pack too.
TEST(AssetPack, APackWithADamagedDirectoryIsNamedInTheLogAndTheBox)
{
    std::string pack = ReadFileText(OSTRAND_ASSET_PACK);
    std::string negative = pack;
    negative.replace(4, 4, std::string("\xff\xff\xff\xff", 4));
    const struct {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"count -1", negative, "ERROR: archive assets/brasswick.qxp: its directory is damaged (it counts -1 entries)"},
        {"cut inside its directory", pack.substr(0, 200), "ERROR: archive assets/brasswick.qxp: the directory ends after"},
    };
    for (const auto& c : cases) {
        EngineRun run;
        run.source = std::make_shared<QuitAtOnce>();
        run.Write("assets/brasswick.qxp", c.bytes);
        run.Run([](TPlatform& platform) { GameMain(&platform, ""); }, "--multiple");
        EXPECT_EQ(GameExitCode(), 1) << c.what;
        std::string log = ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt");
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ":\n" << log;
        EXPECT_NE(log.find("Error: The game's data is damaged: assets/brasswick.qxp. Please reinstall. The game ends."),
            std::string::npos) << c.what << ":\n" << log;
    }
}

// A configuration file cut short, loose beside the pack (where it wins over the packed one), is
// refused whole: the game does not start on part of its data, but names the file, once in the log
// and in the box, and ends. The settings and the string table are the engine's, read before the
// game starts; a settings file cut short is not applied at all.
TEST(AssetPack, AConfigurationFileCutShortIsNamedAndTheGameDoesNotStart)
{
    auto sample = [](const std::string& name) { return ReadFileText(std::string(OSTRAND_SOURCE_DIR "/assets/") + name); };
    const std::string settings = "<settings>\n  <cutmarker>1</cutmarker>\n  <other>2</other>\n</settings>\n";
    const struct {
        std::string file;
        std::string whole;
        size_t cut;
    } cases[] = {
        {"config/levels/path.xml", sample("config/levels/path.xml"), 700},
        {"config/c_customers.xml", sample("config/c_customers.xml"), sample("config/c_customers.xml").size() / 2},
        {"config/items.xml", sample("config/items.xml"), sample("config/items.xml").size() / 2},
        {"config/1/interior.xml", sample("config/1/interior.xml"), sample("config/1/interior.xml").size() / 2},
        {"strings.xml", sample("strings.xml"), sample("strings.xml").size() / 2},
        {"settings.xml", settings, settings.find("<other>")},
    };
    for (const auto& c : cases) {
        std::string marker = "unread";
        std::string log = StartWithLooseFile(c.file, c.whole.substr(0, c.cut), &marker);
        EXPECT_EQ(marker, "") << c.file;
        ExpectRefused(log, c.file, "ends inside an element (it is cut short)");
    }
}

// An empty configuration file is not a missing one: it is named as a file cut short is, and the
// game does not start. A level pack is refused so at the start too, not when its level is played.
TEST(AssetPack, AnEmptyConfigurationFileIsNamedAndTheGameDoesNotStart)
{
    const struct {
        const char* file;
        const char* bytes;
    } cases[] = {
        {"strings.xml", ""},
        {"config/items.xml", ""},
        {"config/levels/path.xml", " \n\n"},
        {"config/levels/pack1.xml", ""},
    };
    for (const auto& c : cases)
        ExpectRefused(StartWithLooseFile(c.file, c.bytes), c.file, "is empty (it holds no element)");
}
