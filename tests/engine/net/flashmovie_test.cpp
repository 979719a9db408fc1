/*
 * Tests TFlashMovie and the script's StartMovie, IsMoviePlaying and StopMovie inside an engine
 * run. The first test has no player maker, so nothing can start. The second installs a maker that
 * hands out FakeControl objects. Those objects log each program id, call and property, and report
 * a chosen major version. The flashmajorversion setting picks the program id, and a player older
 * than the asked version makes Start fail. While a movie plays the cursor is hidden and the window
 * manager reports the movie. The maker is cleared at the end.
 */
#include "tests/engine/platform/enginefixture.h"

#include "engine/net/flashmovie.h"
#include "engine/os/moviecontrol.h"
#include "engine/platform/platformwin32.h"
#include "engine/system/settings.h"
#include "engine/ui/windowmanager.h"
#include "engine/uiscript/windowscript.h"
#include "tests/engine/script/binding/scripttest.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace ostrand::test;

namespace {

// What a fake player was asked; it reports the version it was given.
struct PlayerLog
{
    // Each program id the maker was asked for, in order, across all cases.
    std::vector<std::string> programIds;
    // Each call, written as "method(first,second)", with the comma only when there is a second
    // argument.
    std::vector<std::string> calls;
    // The last value set for each property, with booleans as "true" or "false".
    std::map<std::string, std::string> properties;
};

class FakeControl : public os::TMovieControl
{
public:
    FakeControl(PlayerLog& log, int major) : mLog(log), mMajor(major) {}
    bool Call(const char* method, const char* first, const char* second, std::string* result) override
    {
        mLog.calls.push_back(std::string(method) + "(" + (first ? first : "") + (second ? "," : "") +
                             (second ? second : "") + ")");
        // Only GetVariable fills in a result. Its answer lists the names greeting, an empty name
        // and farewell.
        if (result && std::string(method) == "GetVariable")
            *result = "greeting;;farewell";
        return true;
    }
    bool CallInt(const char* method, int& result) override
    {
        // Puts the major version above bit 16, so a major of 8 reports 0x8002A.
        result = mMajor << 16 | 0x2A;
        return true;
    }
    bool SetText(const char* property, const std::string& value) override
    {
        mLog.properties[property] = value;
        return true;
    }
    bool SetBool(const char* property, bool value) override
    {
        mLog.properties[property] = value ? "true" : "false";
        return true;
    }
    bool GetBool(const char* property, bool& value) override
    {
        value = true;
        return true;
    }

private:
    PlayerLog& mLog;
    int mMajor;
};

// A spreadsheet of name and value rows that the movie's text variables are filled from. The
// FLASH_title row is set on the movie as title.
const char kStrings[] = R"(<?xml version="1.0"?>
<Workbook><Worksheet><Table>
<Row><Cell><Data>greeting</Data></Cell><Cell><Data>Hello</Data></Cell></Row>
<Row><Cell><Data>FLASH_title</Data></Cell><Cell><Data>Brasswick</Data></Cell></Row>
</Table></Worksheet></Workbook>
)";

} // namespace

TEST(FlashMovie, WithoutAPlayerStartMovieFailsAndLeavesNoTrace)
{
    EngineRun run;
    run.Write("assets/intro.swf", "movie");
    run.Run([](TPlatform& platform) {
        TWindowScript& script = *platform.GetWindowScript();
        // No maker is installed, so every start fails and nothing is left playing or hidden.
        // StopMovie still succeeds with nothing to stop.
        EXPECT_EQ("false", scripttest::Eval(script, "StartMovie('intro.swf', true, true)"));
        EXPECT_EQ("false", scripttest::Eval(script, "IsMoviePlaying()"));
        EXPECT_EQ("false", scripttest::Eval(script, "StartMovie('', false, false)"));
        ASSERT_TRUE(script.DoLuaString("StopMovie()"));
        EXPECT_FALSE(platform.GetWindowManager()->IsMoviePlaying());
        EXPECT_TRUE(platform.GetPlatformWin32()->IsCursorVisible());
    }, "--multiple");
}

TEST(FlashMovie, ThePlayerVersionTheMovieAndItsTextVariables)
{
    EngineRun run;
    run.Write("assets/intro.swf", "movie");
    run.Write("assets/strings.xml", kStrings);
    run.Run([&run](TPlatform& platform) {
        PlayerLog log;
        int installed = 8;
        // The maker holds log and installed by reference, so both must outlive each movie made in
        // this run.
        os::SetMovieControlMaker([&](const std::string& programId) {
            log.programIds.push_back(programId);
            return std::make_unique<FakeControl>(log, installed);
        });
        struct Case { const char* setting; bool textVariables; const char* programId; bool starts; };
        // Each setting gives a program id. The third case asks for 9, but the fake player reports
        // 8, so Start fails even though the control was made.
        const Case cases[] = {
            {"", false, "ShockwaveFlash.ShockwaveFlash.4", true},
            {"5", true, "ShockwaveFlash.ShockwaveFlash.6", true},  // not above 6: ignored
            {"9", true, "ShockwaveFlash.ShockwaveFlash.9", false}, // the installed 8 is too old
        };
        for (const Case& c : cases) {
            SetSetting("flashmajorversion", c.setting);
            TFlashMovie movie("intro.swf");
            EXPECT_EQ(c.starts, movie.Start(false, c.textVariables, false)) << c.setting;
            EXPECT_EQ(c.programId, log.programIds.back());
            EXPECT_EQ(c.starts, platform.GetWindowManager()->IsMoviePlaying());
            EXPECT_EQ(c.starts, movie.IsPlaying());
            // The cursor is hidden exactly while a movie plays.
            EXPECT_TRUE(platform.GetPlatformWin32()->IsCursorVisible() != c.starts);
            movie.Stop();
            EXPECT_FALSE(platform.GetWindowManager()->IsMoviePlaying());
            EXPECT_TRUE(platform.GetPlatformWin32()->IsCursorVisible());
        }
        SetSetting("flashmajorversion", "");
        // The Movie property gets the file's full path under bin/assets.
        EXPECT_EQ((run.dir / "bin/assets/intro.swf"), log.properties["Movie"]);
        EXPECT_EQ("false", log.properties["Loop"]);
        // This is the whole call list over all three cases. The empty name is skipped, farewell is
        // not in kStrings so it gets #####, and FLASH_title is set as title.
        EXPECT_EQ((std::vector<std::string>{"Stop()", "GetVariable(textvarnames)", "SetVariable(greeting,Hello)",
                                            "SetVariable(farewell,#####)", "SetVariable(title,Brasswick)", "Play()"}),
                  log.calls);

        // An interactive movie keeps the mouse from the game; a missing file never starts.
        TWindowScript& script = *platform.GetWindowScript();
        // The third argument makes the movie take mouse input; StopMovie gives it back.
        EXPECT_EQ("true", scripttest::Eval(script, "StartMovie('intro.swf', false, true)"));
        EXPECT_TRUE(platform.GetWindowManager()->IsMovieInput());
        EXPECT_EQ("true", scripttest::Eval(script, "IsMoviePlaying()"));
        ASSERT_TRUE(script.DoLuaString("StopMovie()"));
        EXPECT_FALSE(platform.GetWindowManager()->IsMovieInput());
        EXPECT_EQ("false", scripttest::Eval(script, "IsMoviePlaying()"));
        EXPECT_EQ("false", scripttest::Eval(script, "StartMovie('missing.swf', false, true)"));
        // Removes the maker so later runs find no player.
        os::SetMovieControlMaker(nullptr);
    }, "--multiple");
}
