#pragma once

#include <filesystem>
#include <string>

namespace ostrand::test {

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

// Points the user, common and desktop folders at `root` (XDG_DATA_HOME and XDG_DESKTOP_DIR) and
// selects SDL's dummy video and audio drivers, so a test never touches the real home folder.
void UseHeadlessEnvironment(const std::filesystem::path& root);

// SDL_InitSubSystem (SDL_INIT_VIDEO) as the game opens its display: Xvfb now and then hangs up a
// connection made just after another one closed, before answering it, so a refused opening is
// tried again, three tries 200 ms apart. Answers SDL's result of the last try.
int InitVideo();

// Reads a whole file into a string (empty when it cannot be read).
std::string ReadFileText(const std::filesystem::path& path);

// Writes a whole file, creating its folder.
void WriteFileText(const std::filesystem::path& path, const std::string& text);

// The path of a file under tests/fixtures.
std::string Fixture(const std::string& name);

}  // namespace ostrand::test
