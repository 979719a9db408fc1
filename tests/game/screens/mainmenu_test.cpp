#include "game/screens/mainmenu.h"

#include "engine/base/cipher.h"
#include "engine/system/settings.h"
#include "engine/ui/text.h"
#include "tests/game/screens/menustest.h"

namespace {

class MainMenuTest : public menustest::MenusTest {
protected:
    MainMenuTest()
    {
        // The start-up loader and the screens' dialogs are noted, not opened.
        Run("gLoaders = 0; function DoModal(file) if file == 'scripts/start_loader.lua' then gLoaders = gLoaders + 1"
            " end end");
    }
    TMainMenu* OpenMenu()
    {
        if (!OpenFile("scripts/mainmenu.lua"))
            return nullptr;
        return Find<TMainMenu>("mainmenu");
    }
};

// No player: the greeting and the change-player button are hidden whatever the script set; no
// cross-sell list hides "moregames", no family address hides its button; the start-up loader opens
// on the first frame only, also when the menu is built again.
TEST_F(MainMenuTest, WithoutPlayerOrCrossSellTheirButtonsAreHidden)
{
    AssetIndexAdd("xsell/xsell.xml", nullptr, 0);  // the sample set has a list; this menu has none
    ASSERT_NE(OpenMenu(), nullptr);
    for (const char* name : {"welcome", "welcome_shadow", "changeplayer", "moregames", "mossgate"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_TRUE(Shown("play"));
    Frame();
    Frame();
    EXPECT_EQ(Eval("gLoaders"), "1");
    manager.DoPopModal(manager.GetTopModal()->GetIdString());
    Frame();
    ASSERT_NE(OpenMenu(), nullptr);
    Frame();
    EXPECT_EQ(Eval("gLoaders"), "1");
}

// A player is greeted by name, as text even when the name looks like markup; with the cross-sell
// list and a family address their buttons keep the script's visibility.
TEST_F(MainMenuTest, APlayerIsGreetedAndTheScriptsButtonsStay)
{
    TUserProfileManager::Get()->CreateNewUser("<a id='quit'>Ann</a>");
    ostrand::test::WriteFileText(dir.Path() / "xsell.xml", "<xsell/>");
    AssetIndexSet("xsell/xsell.xml", (dir.Path() / "xsell.xml").string().c_str());
    SetSetting("familyurl", "https://example.org/games");
    ASSERT_NE(OpenMenu(), nullptr);
    for (const char* name : {"welcome", "welcome_shadow", "changeplayer", "moregames", "mossgate"})
        EXPECT_TRUE(Shown(name)) << name;
    TString greeting = Find<TText>("welcome")->GetLabel();
    EXPECT_EQ(greeting, Find<TText>("welcome_shadow")->GetLabel());
    EXPECT_NE(greeting.Find("Ann"), -1);
    EXPECT_NE(greeting.Find("\\<a"), -1);  // escaped
}

// "O" raises the highest level to 50 with the cheat sound, only in cheat mode.
TEST_F(MainMenuTest, TheDeveloperKeyNeedsCheatMode)
{
    TUserProfileManager::Get()->CreateNewUser("Ann");
    TMainMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->OnKeyDown('O', 0));
    EXPECT_EQ(Data().mHighLevel, 1u);
    EXPECT_EQ(Plays("audio/sfx/game_interface/cheat.ogg"), 0u);
    SetSetting("computerid", "0123456789ab");
    SetSetting("cheatcode", TCipher(GetConfig("encryptionkey")).EncryptString("0123456789ab"));
    ASSERT_TRUE(IsEnabled("cheatmode"));
    menu->OnKeyDown('O', 0);
    EXPECT_EQ(Data().mHighLevel, 50u);
    EXPECT_EQ(Plays("audio/sfx/game_interface/cheat.ogg"), 1u);
}

// A menu's script functions leave with it, unless a newer menu has taken the names over.
TEST_F(MainMenuTest, TheFunctionsLeaveWithTheirMenuOnly)
{
    TUserProfileManager::Get()->CreateNewUser("Ann");
    TWindow* older = TMainMenu::Create();
    TWindow* newer = TMainMenu::Create();
    delete older;
    EXPECT_EQ(Eval("type(SetWelcomeName)"), "function");
    EXPECT_EQ(Eval("type(ToMossgate)"), "function");
    EXPECT_TRUE(Run("SetWelcomeName(); ToMossgate()"));
    delete newer;
    EXPECT_EQ(Eval("type(SetWelcomeName)"), "nil");
    EXPECT_EQ(Eval("type(ToMossgate)"), "nil");
}

}  // namespace
