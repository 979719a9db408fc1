/*
 * Helpers that give each test a private temporary folder, a headless SDL environment, whole-file
 * reads and writes, fixture paths and a retried video start; none of them share state.
 */
#include "tests/support/testenv.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <SDL.h>

namespace ostrand::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrand-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer is passed writable and mPath is
    // taken from it only after success.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mPath = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

void UseHeadlessEnvironment(const std::filesystem::path& root)
{
    // The last argument 1 overwrites any value the test process inherited.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", (root / "desktop").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

std::string ReadFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileText(const std::filesystem::path& path, const std::string& text)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Fixture(const std::string& name)
{
    return std::string(OSTRAND_FIXTURES) + "/" + name;
}

int InitVideo()
{
    int result = -1;
    // Stops at the first try that returns 0; after three failures `result` holds the third
    // failure.
    for (int attempt = 1; attempt <= 3 && result != 0; ++attempt) {
        // The wait comes only between tries, never before the first.
        if (attempt > 1)
            SDL_Delay(200);
        result = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    return result;
}

}  // namespace ostrand::test
