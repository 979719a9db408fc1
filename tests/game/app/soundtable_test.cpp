// The sample sound table against what the game asks for: every sound path named in the game's
// code, scripts and data is gathered from the sources, so a sound added without its entry or its
// file fails here.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/files/xmlnode.h"
#include "engine/sound/sound.h"
#include "engine/sound/sounddata.h"
#include "game/app/soundplayer.h"
#include "tests/game/app/gametest.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = OSTRAND_SOURCE_DIR;

// The sound paths named in the sources; a name made at run time stays a pattern ("applause%d%d").
// The table itself is left out, and so is the music player, which streams its tracks outside it.
std::set<std::string> SoundsAskedFor()
{
    const std::set<fs::path> skipped = {kRoot / "assets/config/sounds.xml", kRoot / "game/app/musicplayer.cpp"};
    const std::set<std::string> kinds = {".cpp", ".h", ".lua", ".xml"};
    const std::regex path(R"(audio/[A-Za-z0-9_/%]+\.ogg)");
    std::set<std::string> names;
    for (const char* folder : {"engine", "game", "assets/scripts", "assets/config"})
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
            if (!kinds.count(entry.path().extension().string()) || skipped.count(entry.path()))
                continue;
            const std::string text = ostrand::test::ReadFileText(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it)
                names.insert(it->str());
        }
    return names;
}

class SoundTableTest : public gametest::GameTest {
protected:
    SoundTableTest() { TResourceManager::Create(); }
};

TEST_F(SoundTableTest, EverySoundTheGameAsksForIsListedWithAFileThatDecodes)
{
    TSoundPlayer player;
    const std::vector<std::string> table = gametest::SoundTablePaths();
    const std::set<std::string> asked = SoundsAskedFor();
    EXPECT_GT(asked.size(), 40u);  // the sources were found
    for (const std::string& name : asked) {
        if (name.find('%') == std::string::npos) {
            EXPECT_NE(player.Find(name.c_str()), nullptr) << name;
            continue;
        }
        // Each variant is checked beside the code that makes it; here one at least must be listed.
        const std::regex pattern(std::regex_replace(std::regex_replace(name, std::regex(R"(\.)"), R"(\.)"),
                                                    std::regex("%[0-9]*[ds]"), "[a-z0-9_]+"));
        EXPECT_TRUE(std::any_of(table.begin(), table.end(),
                                [&](const std::string& listed) { return std::regex_match(listed, pattern); }))
            << name;
    }
    for (const std::string& name : table) {
        auto sound = TSound::Get(name.c_str(), true, 1000);
        EXPECT_TRUE(sound && sound->GetData()->IsLoaded() && sound->GetData()->GetDuration() > 0) << name;
    }
}

}  // namespace
