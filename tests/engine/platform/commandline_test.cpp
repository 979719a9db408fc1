/*
 * Checks the command-line helpers: how an options= switch turns key=value pairs into settings, how
 * single switches are read out of a line, how arguments are joined back into one line, and that
 * the harness module loads only from the program's own folder given as an absolute path. Settings
 * are global, so each option case clears them first. The harness test builds a shared library with
 * the system C compiler and skips when that build fails.
 */
#include "engine/os/messages.h"
#include "engine/system/commandline.h"
#include "engine/system/settings.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace ostrand::test;

namespace {

// Falls back to "<unset>", so a key that was never set reads differently from one set to an empty
// value, as in the "options=a=" case.
std::string Get(const char* name) { return GetConfig(name, "<unset>").CStr(); }

} // namespace

TEST(CommandLine, OptionPairs)
{
    struct Case { const char* line; const char* a; const char* b; };
    // Each row gives a line and the values a and b should end with. Pairs may be joined by & or by
    // one blank. Two blanks, a doubled &, a following switch or a bare word end the list, so b
    // stays unset while a keeps its value.
    const Case cases[] = {
        {"options=a=1&b=2", "1", "2"},
        {"options=a=1 b=2", "1", "2"},
        {"-x options=a=1&b=2 --multiple", "1", "2"},
        {"options=a=1  b=2", "1", "<unset>"},   // two blanks end the pairs
        {"options=a=1 -x", "1", "<unset>"},     // so does the next switch
        {"options=a=1 -b=2", "1", "<unset>"},
        {"options=a=1 word b=2", "1", "<unset>"},
        {"options=a", "<unset>", "<unset>"},     // a key without "=" sets nothing
        {"options=a=", "", "<unset>"},
        {"options=a=1&&b=2", "1", "<unset>"},
        {"nothing here", "<unset>", "<unset>"},
    };
    for (const Case& c : cases) {
        // Without clearing, a b set by an earlier row would hide a row that should leave it unset.
        ClearSettings();
        ApplyCommandLineOptions(c.line);
        EXPECT_EQ(c.a, Get("a")) << c.line;
        EXPECT_EQ(c.b, Get("b")) << c.line;
    }
    ClearSettings();
}

TEST(CommandLine, Switches)
{
    TString code;
    // The code ends at the first blank.
    EXPECT_TRUE(GetCheatCodeSwitch("--cheat=XYZ12 more text", code));
    EXPECT_STREQ("XYZ12", code.CStr());
    EXPECT_FALSE(GetCheatCodeSwitch("--multiple", code));

    TString folder;
    // A quoted value may hold blanks and comes back without its quotes; unquoted, the value ends
    // at the next blank.
    EXPECT_TRUE(GetWorkingFolderSwitch("-wd=\"/tmp/with blanks/x\" -zuv", folder));
    EXPECT_STREQ("/tmp/with blanks/x", folder.CStr());
    EXPECT_TRUE(GetWorkingFolderSwitch("-wd=/tmp/plain -zuv", folder));
    EXPECT_STREQ("/tmp/plain", folder.CStr());

    // Starts at 1 so the next check shows that a found switch overwrites it, even with 0.
    uintptr_t handle = 1;
    // The search is a plain substring match, so the -wnd= inside the quoted path is found first;
    // its value gives handle 0, and the call still reports success.
    EXPECT_TRUE(GetHostWindowSwitch("\"/games/x-wnd=/a\" -wnd=1F04", handle)); // first match wins
    EXPECT_EQ(0u, handle);
    EXPECT_TRUE(GetHostWindowSwitch("-wnd=1f04 --multiple", handle));
    EXPECT_EQ(0x1F04u, handle);
    EXPECT_FALSE(GetHostWindowSwitch("--axtest", handle));

    // A tab ends the path just as a blank does.
    EXPECT_STREQ("/usr/bin/browser", GetHostProgram("-host=/usr/bin/browser\t-pq=1").CStr());
    // A 400-character path comes back cut to 259 characters.
    EXPECT_EQ(259, GetHostProgram(("-host=" + std::string(400, 'p')).c_str()).Length());
    EXPECT_TRUE(GetHostProgram("-wd=/x").IsEmpty());

    // IsHostedMode reads the stored command line rather than an argument; setting it empty
    // afterwards also keeps later tests from seeing hosted mode.
    SetCommandLineText("\"C:/with -pq= inside\"");
    EXPECT_TRUE(IsHostedMode()); // a plain substring search, quotes or not
    SetCommandLineText("");
    EXPECT_FALSE(IsHostedMode());
}

TEST(CommandLine, JoinQuotesArgumentsWithBlanks)
{
    // argv[0] is dropped. Only arguments that hold a blank are quoted, and for -wd= the quotes go
    // around the value after "=", which is the form GetWorkingFolderSwitch reads back.
    const char* argv[] = {"brasswick", "-wd=/a b/c", "plain", "two words", "--multiple"};
    TString line = JoinCommandLine(5, argv);
    EXPECT_STREQ("-wd=\"/a b/c\" plain \"two words\" --multiple", line.CStr());
    TString folder;
    ASSERT_TRUE(GetWorkingFolderSwitch(line, folder));
    EXPECT_STREQ("/a b/c", folder.CStr());
}

namespace {

// Builds the fixture harness into `folder` as the module the engine looks for.
bool BuildHarness(const std::filesystem::path& folder)
{
    // Compiler messages are discarded; any nonzero status from std::system counts as a failed
    // build.
    std::string command = "cc -shared -fPIC -o '" + (folder / "qxHarness.dll").string() + "' '" +
                          Fixture("platform/harness.c") + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

} // namespace

TEST(CommandLine, HarnessComesOnlyFromTheProgramFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "bin");
    if (!BuildHarness(dir.Path() / "bin"))
        GTEST_SKIP() << "no C compiler to build the harness fixture";

    // Not loaded by a relative folder, nor from a folder that is not the program's.
    TString line = "-zuv";
    // Both a relative folder and a folder other than bin are refused, and the line is left as it
    // was.
    EXPECT_FALSE(LoadTestHarness(line, "bin"));
    EXPECT_FALSE(LoadTestHarness(line, dir.Path().string()));
    EXPECT_STREQ("-zuv", line.CStr());

    // The harness fixture writes to the file this variable names; it is set only for this test and
    // removed at the end.
    setenv("OSTRAND_HARNESS_RECORD", (dir / "quit.txt").c_str(), 1);
    ASSERT_TRUE(LoadTestHarness(line, (dir.Path() / "bin").string()));
    // A loaded harness replaces the command line with its own.
    EXPECT_STREQ("--multiple options=harness=1", line.CStr());
    NotifyTestHarnessQuit();
    // The record holds 5150 and the quit message's id, so NotifyTestHarnessQuit reached the loaded
    // module.
    EXPECT_EQ("5150 " + std::to_string(os::kMsgQuit), ReadFileText(dir.Path() / "quit.txt"));
    unsetenv("OSTRAND_HARNESS_RECORD");
}
