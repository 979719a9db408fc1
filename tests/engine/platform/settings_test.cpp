/*
 * Checks the process-wide settings store through its free functions. GetConfig tells an empty
 * value from a missing one, IsEnabled reads a value as an integer, and legacylinewrap latches on.
 * A change hook hears only the values that are stored. Cheatmode is never taken from SetSetting:
 * it is derived from computerid, encryptionkey and cheatcode. The fixture's TearDown resets the
 * settings, the hook and the log, because all three outlive a single test.
 */
#include "engine/system/settings.h"

#include "engine/base/cipher.h"
#include "engine/system/log.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ostrand::test::ReadFileText;
using ostrand::test::TempDir;

class SettingsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Settings, the hook and the log target are global, so without this reset one test's
        // values would reach the next.
        ClearSettings();
        SetSettingChangedHook(nullptr);
        // Undoes the LogInit call on a temporary folder made by CheatModeCannotBeSetDirectly.
        LogInit(nullptr);
    }
};

TEST_F(SettingsTest, GetConfigTellsAnEmptyValueFromAMissingOne)
{
    SetSetting("publisher", "");
    EXPECT_STREQ(GetConfig("publisher", "default").CStr(), "");
    EXPECT_STREQ(GetConfig("gamename", "default").CStr(), "default");
    // With no default given, a missing setting reads as empty text.
    EXPECT_STREQ(GetConfig("gamename").CStr(), "");

    SetSetting("gamename", "first");
    SetSetting("gamename", "second");
    EXPECT_STREQ(GetConfig("gamename", "default").CStr(), "second");

    ClearSettings();
    EXPECT_STREQ(GetConfig("gamename", "default").CStr(), "default");
}

TEST_F(SettingsTest, FlagsReadAsIntegers)
{
    struct Case {
        const char* value;
        bool enabled;
    } cases[] = {
        {"1", true}, {" 7", true}, {"-1", true}, {"", false},
        {"on", false}, {"true", false}, {"0x1", false}, {"0", false},
    };
    // The value is read as a decimal integer, and any nonzero result enables the flag. " 7" gives
    // 7 and "-1" gives -1. "0x1" stops at the x and gives 0, and words such as "on" give 0.
    for (const Case& c : cases) {
        SetSetting("verbosedebug", c.value);
        EXPECT_EQ(IsEnabled("verbosedebug"), c.enabled) << '"' << c.value << '"';
    }
    EXPECT_FALSE(IsEnabled("neverset"));
}

TEST_F(SettingsTest, AnyLegacyLineWrapValueSwitchesItOnForGood)
{
    // Even "0" switches it on, and clearing the settings afterwards does not switch it off.
    SetSetting("legacylinewrap", "0");
    EXPECT_TRUE(GetLegacyLineWrap());
    ClearSettings();
    EXPECT_TRUE(GetLegacyLineWrap());
}

std::vector<std::string> gHeard;

void RecordSetting(const TString& name, const TString& value)
{
    // Records "name=value", so the expected list shows both the order and the content of the
    // calls.
    gHeard.push_back(std::string(name.CStr()) + "=" + value.CStr());
}

TEST_F(SettingsTest, HookHearsEveryStoredSettingWhileInstalled)
{
    gHeard.clear();
    SetSetting("vsync", "0");
    SetSettingChangedHook(RecordSetting);
    SetSetting("vsync", "1");
    SetSetting("viewportscale", "1.5");
    SetSetting("cheatmode", "1");  // refused: not stored, not heard
    SetSettingChangedHook(nullptr);
    SetSetting("vsync", "0");
    // The vsync values stored before the hook was installed and after it was removed are not
    // heard.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"vsync=1", "viewportscale=1.5"}));
}

class CheatGateTest : public SettingsTest {
protected:
    // The same key enciphers the test codes and is stored as the encryptionkey setting.
    static constexpr const char* kKey = "Zm9vYmFyYmAA";

    // Builds the cheat code for a computer id by enciphering it with kKey.
    TString CodeFor(const char* computerId) { return TCipher(kKey).EncryptString(computerId); }
};

TEST_F(CheatGateTest, CodeMatchingTheComputerIdGrantsCheats)
{
    SetSetting("computerid", "0123456789ab");
    SetSetting("cheatcode", CodeFor("0123456789ab"));
    // Until encryptionkey is present, no cheatmode value is derived and the default comes back.
    EXPECT_STREQ(GetConfig("cheatmode", "unset").CStr(), "unset");  // no key yet
    SetSetting("encryptionkey", kKey);
    // With key, id and code all present, the code deciphers to the stored id, so cheatmode becomes
    // "1".
    EXPECT_STREQ(GetConfig("cheatmode").CStr(), "1");
    EXPECT_TRUE(IsEnabled("cheatmode"));
}

TEST_F(CheatGateTest, OtherCodesDenyCheats)
{
    struct Case {
        const char* name;
        TString code;
    } cases[] = {
        {"another computer", CodeFor("ba9876543210")},
        {"not Base64", TString("!!!not a code!!!")},
        {"garbage", TString("QUJD")},
    };
    for (const Case& c : cases) {
        // Each case starts from empty settings, so no earlier "1" can carry over.
        ClearSettings();
        SetSetting("computerid", "0123456789ab");
        SetSetting("encryptionkey", kKey);
        SetSetting("cheatcode", c.code);
        EXPECT_STREQ(GetConfig("cheatmode").CStr(), "0") << c.name;
    }
    // An empty deciphered text never matches, not even a missing computer id.
    ClearSettings();
    SetSetting("encryptionkey", kKey);
    SetSetting("cheatcode", CodeFor(""));
    EXPECT_STREQ(GetConfig("cheatmode").CStr(), "0");
}

TEST_F(CheatGateTest, EmptyInputsKeepTheOldValue)
{
    SetSetting("computerid", "0123456789ab");
    SetSetting("encryptionkey", kKey);
    SetSetting("cheatcode", CodeFor("0123456789ab"));
    // An empty cheatcode is ignored rather than re-evaluated, so the earlier grant stands.
    SetSetting("cheatcode", "");
    EXPECT_STREQ(GetConfig("cheatmode").CStr(), "1");
}

TEST_F(CheatGateTest, CheatModeCannotBeSetDirectly)
{
    TempDir dir;
    LogInit(dir.Path().c_str());
    SetSetting("cheatmode", "1");
    EXPECT_STREQ(GetConfig("cheatmode", "unset").CStr(), "unset");
    // The refused write is reported in the log by name.
    EXPECT_NE(ReadFileText(dir.Path() / "logfile.txt").find("cheatmode"), std::string::npos);

    SetSetting("computerid", "0123456789ab");
    SetSetting("encryptionkey", kKey);
    SetSetting("cheatcode", CodeFor("somebody else"));
    // Once the gate has derived "0", a direct write still cannot replace it.
    SetSetting("cheatmode", "1");
    EXPECT_STREQ(GetConfig("cheatmode").CStr(), "0");
}

}  // namespace
