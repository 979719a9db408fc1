#include "game/screens/chooseplayer.h"

#include "engine/script/lua/lua.h"
#include "tests/game/screens/menustest.h"

namespace {

class ChoosePlayerTest : public menustest::MenusTest {
protected:
    // The window with the buttons the test gives and an UpdatePlayerChoices that keeps its
    // arguments.
    TChoosePlayer* OpenChooser(const std::string& buttons)
    {
        if (!Run("function UpdatePlayerChoices(current, count, names) gCurrent = current; gCount = count;"
                 " gNames = names end"))
            return nullptr;
        if (!Open("MakeDialog{ ChoosePlayerWindow{ name = 'chooser', x = 0, y = 0, w = 400, h = 400, " + buttons +
                  " } }"))
            return nullptr;
        return Find<TChoosePlayer>("chooser");
    }
    std::string Button(int i, bool on)
    {
        return "Button{ name = 'button" + std::to_string(i) + "', x = 0, y = " + std::to_string(i * 20) +
               ", w = 40, h = 16, type = kRadio" + (on ? ", on = true" : "") + " },";
    }
    TString NameSent(int i)
    {
        lua_State* state = script.GetState();
        LuaStackGuard guard(state);
        script.DoLuaString(TString::Format("return gNames[%d]", i + 1), -1, 1);
        return LuaToEngineString(state, -1);
    }
};

// Twelve players: the count says twelve, the first ten names reach the script, each as the same
// bytes, whatever quotes, backslashes or control bytes it holds.
TEST_F(ChoosePlayerTest, TheFirstTenNamesReachTheScriptUnchanged)
{
    const TString odd = TString("O'Ne\"il \\ ]]") + TString("\n\r\t\x01x", 5);
    TUserProfileManager* profiles = TUserProfileManager::Get();
    profiles->CreateNewUser(odd);
    for (int i = 1; i < 12; ++i)
        profiles->CreateNewUser(TString::Format("P%d", i));
    profiles->SetCurrentUser(3);
    ASSERT_NE(OpenChooser(""), nullptr);
    EXPECT_EQ(Eval("gCount"), "12");
    EXPECT_EQ(Eval("gCurrent"), "3");
    EXPECT_EQ(Eval("table.getn(gNames)"), "10");
    EXPECT_EQ(NameSent(0), odd);
    EXPECT_EQ(NameSent(9), TString("P9"));
}

// The first toggled button of the right class is the selection; without one it is 0. Missing
// buttons and windows of another class under those names are skipped.
TEST_F(ChoosePlayerTest, TheSelectionIsTheFirstToggledButton)
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    for (const char* name : {"Ann", "Bob", "Cid"})
        profiles->CreateNewUser(name);
    TChoosePlayer* chooser = OpenChooser("Text{ name = 'button0', x = 0, y = 0, w = 10, h = 10 }, BeginGroup()," +
                                         Button(1, false) + Button(2, true));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(Eval("GetCurrentSelectedUser()"), "2");
    EXPECT_EQ(Eval("GetSelectedPlayerName()"), "Cid");
    EXPECT_EQ(Eval("UserChanged()"), "false");
    Find<TButton>("button1")->SetToggled(true);
    EXPECT_EQ(Eval("GetCurrentSelectedUser()"), "1");
    EXPECT_EQ(Eval("UserChanged()"), "true");
    Find<TButton>("button1")->SetToggled(false);
    EXPECT_EQ(Eval("GetCurrentSelectedUser()"), "0");
    EXPECT_EQ(Eval("GetSelectedPlayerName()"), "Ann");
}

}  // namespace
