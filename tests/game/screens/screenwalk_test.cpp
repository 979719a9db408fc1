// Every screen of the sample set opened from its script on the real engine over the sample assets,
// drawn and run for a while: a missing or unreadable picture, sound or font, a script that fails,
// or a label strings.xml lacks, is listed with the screen that logged it first.
#include <set>
#include <string>

#include "engine/graphics/renderer.h"
#include "engine/files/file.h"
#include "engine/script/binding.h"
#include "engine/script/script.h"
#include "tests/game/screens/panelrun.h"
#include "tests/support/assetfaults.h"

namespace {

// Every file a dialog names (pictures, button faces, fonts), as the screens' scripts build them:
// a picture that cannot be found leaves its window empty without a log line.
std::set<std::string> gNamedFiles;

void NoteFile(TString name)
{
    gNamedFiles.insert(name.CStr());
}

const char kScanDialogs[] = R"(
local make = MakeDialog
local function Scan(t)
  for key, value in pairs(t) do
    if type(value) == 'table' then
      Scan(value)
    elseif type(value) == 'string' and (key == 'image' or type(key) == 'number') and string.find(value, '/') then
      NoteFile(value)
    end
  end
end
function MakeDialog(t) Scan(t); return make(t) end
)";

bool Found(const TString& name)
{
    for (const char* extension : {"", ".png", ".jpg", ".xml"}) {
        if (FileExists(name + extension))
            return true;
    }
    return false;
}

class ScreenWalkTest : public panelrun::PanelRunTest {
protected:
    ScreenWalkTest()
    {
        // The game's first script, kept for the small dialogs' shared parts it defines; its menu
        // is not opened, and the screens' ways on are not followed: each screen is walked alone.
        std::filesystem::copy_file(OSTRAND_SOURCE_DIR "/assets/scripts/mainloop.lua",
                                   run.dir.Path() / "bin/assets/scripts/gamestart.lua");
        run.Write("assets/scripts/mainloop.lua",
                  "dofile('scripts/gamestart.lua'); function SwapToModal(file) end; return function() end");
    }

    void Walk(TPlatform& platform, const std::string& file, const std::string& name)
    {
        TWindowManager* manager = platform.GetWindowManager();
        const int depth = manager->GetModalCount();
        if (!platform.GetWindowScript()->DoLuaString(("PushModal('walk'); ReadFile('" + file + "'); DoFitToChildren()").c_str())) {
            report += name + ": does not open\n";
            return;
        }
        for (int i = 0; i < 30; ++i) {
            Frame(platform);
            Draw(manager);
        }
        while (manager->GetModalCount() > depth)
            manager->DoPopModal(manager->GetTopModal()->GetIdString());
        std::string log = ostrand::test::ReadFileText(run.dir.Path() / "data/brasswick/logfile.txt");
        report += ostrand::test::AssetFaultLines(log, seen, name);
        for (const std::string& named : gNamedFiles) {
            if (!Found(named.c_str()) && seen.insert(named).second)
                report += name + ": no file " + named + "\n";
        }
        gNamedFiles.clear();
    }

    // What the loaders load ahead of the screens: the menus' pictures, or the current level's.
    static void Load(bool menus)
    {
        TResourceManager* resources = TResourceManager::Get();
        if (menus)
            resources->PreloadMenuTextures();
        else
            resources->PreloadGameTextures();
        for (int i = 0; i < 10000 && !resources->GetPendingLoads().empty(); ++i)
            resources->LoadStep();
    }

    static void Draw(TWindowManager* manager)
    {
        TRenderer* renderer = TRenderer::Instance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        renderer->PushClipRect(TRect(0, 0, 800, 600));
        manager->GetTopModal()->DrawTree();
        renderer->PopClipRect();
        renderer->EndDraw(false);
    }

    std::set<std::string> seen;
    std::string report;
};

TEST_F(ScreenWalkTest, EveryScreenOpensWithNoMissingAssetOrString)
{
    run.Run([this](TPlatform& platform) {
        SetUpGame(platform, 0);
        BindFunction(platform.GetWindowScript()->GetState(), "NoteFile", &NoteFile);
        ASSERT_TRUE(platform.GetWindowScript()->DoLuaString(kScanDialogs));
        Load(true);
        for (const char* file : {"mainmenu", "map", "options", "credits", "medals", "help", "help_kitchen", "chooseplayer",
                 "newplayer", "hiscore", "hiscoresubmit", "quitwindow", "pause", "xsell", "start_loader", "loader",
                 "comic_1_1", "comic_1_2", "comic_2_1", "comic_3_1", "comic_4_1", "comic_5_1", "comic_6_1", "comic_6_2"})
            Walk(platform, std::string("scripts/") + file + ".lua", file);
        // Each restaurant's shop, as it opens after the restaurant's first levels.
        for (int restaurant = 1; restaurant <= TUserData::kRestaurantCount; ++restaurant) {
            const int level = TUserData::kLevelsPerRestaurant * (restaurant - 1) + 3;
            TUserData::Get()->mHighLevel = static_cast<uint32_t>(level);
            TUserData::Get()->SetCurrLevelNum(level);
            Load(false);
            Walk(platform, "scripts/sh_shop_loop.lua", "shop " + std::to_string(restaurant));
        }
        ShutDown();
    });
    EXPECT_TRUE(report.empty()) << "Missing or unusable:\n" << report;
}

}  // namespace
