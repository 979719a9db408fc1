#include "engine/os/folders.h"
#include "engine/os/instance.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrand::test;

namespace {

// Sets variables for one test and puts back what was there before.
class Environment {
public:
    ~Environment()
    {
        for (const auto& [name, value] : mSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const char* name, const std::string* value)
    {
        if (mSaved.count(name) == 0) {
            const char* before = std::getenv(name);
            mSaved[name] = before ? std::optional<std::string>(before) : std::nullopt;
        }
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    void Set(const char* name, const std::string& value) { Set(name, &value); }
    void Unset(const char* name) { Set(name, nullptr); }

private:
    std::map<std::string, std::optional<std::string>> mSaved;
};

} // namespace

// A relative XDG variable is ignored, as the XDG rules say (it would put the data below wherever
// the game was started); without HOME the user's account names the home folder, and an account
// that names none leaves no data folder at all rather than some folder of chance.
TEST(Folders, RelativeVariablesAreIgnoredAndTheAccountNamesTheHome)
{
    Environment env;
    env.Set("HOME", "/home/ann");
    env.Set("XDG_DATA_HOME", "data");
    env.Set("XDG_DESKTOP_DIR", "desk");
    EXPECT_EQ("/home/ann/.local/share/brasswick", OsUserDataFolder());
    EXPECT_EQ("/home/ann/.local/share/brasswick/common", OsCommonDataFolder());
    EXPECT_EQ("/home/ann/Desktop", OsDesktopFolder());
    env.Set("XDG_DATA_HOME", "/srv/games/");
    EXPECT_EQ("/srv/games/brasswick", OsUserDataFolder());

    env.Unset("HOME");
    env.Unset("XDG_DATA_HOME");
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(nullptr, account);
    EXPECT_EQ(std::string(account->pw_dir) + "/.local/share/brasswick", OsUserDataFolder());

    pid_t child = fork();
    if (child == 0)
        _exit(setuid(54321) != 0 ? 2 : OsUserDataFolder().empty() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "only root can become a user without an account entry";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "a user without an account entry has a data folder";
}

// The single-instance lock's names are known in advance, so its folder must be one nobody else
// may write in: $XDG_RUNTIME_DIR or $TMPDIR only when absolute and the user's alone, else the
// user's data folder, never a shared folder such as /tmp.
TEST(InstanceLock, KeptInAFolderOnlyTheUserWrites)
{
    TempDir dir;
    namespace fs = std::filesystem;
    const std::string own = dir / "run";
    const std::string shared = dir / "shared";
    fs::create_directory(own);
    fs::permissions(own, fs::perms::owner_all);
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const std::string data = dir / "data/brasswick";
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());  // where the relative name "run" would find the private folder

    Environment env;
    env.Set("XDG_DATA_HOME", dir / "data");
    const std::string relative = "run";
    struct Case {
        const std::string* runtime;
        const std::string* temporary;
        const std::string& expected;
    } cases[] = {
        {&own, &shared, own},
        {&relative, &shared, data},
        {&shared, nullptr, data},
        {nullptr, &own, own},
        {nullptr, nullptr, data},
    };
    for (const Case& c : cases) {
        env.Set("XDG_RUNTIME_DIR", c.runtime);
        env.Set("TMPDIR", c.temporary);
        EXPECT_EQ(c.expected, os::TInstanceLock::DefaultFolder())
            << (c.runtime ? *c.runtime : "-") << " " << (c.temporary ? *c.temporary : "-");
    }
    EXPECT_EQ(fs::perms::owner_all, fs::status(data).permissions());
    fs::current_path(before);
}
