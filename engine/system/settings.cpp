#include "engine/system/settings.h"

#include "engine/base/cipher.h"
#include "engine/system/log.h"

#include <map>

namespace {

std::map<TString, TString> gSettings;
bool gLegacyLineWrap = false;
TSettingChangedHook gHook = nullptr;

} // namespace

void SetSetting(TString name, TString value)
{
    if (name == "cheatmode") {
        // Only the cheat gate may grant cheats; a value from the command line or "settings.xml"
        // would skip the check against the computer id.
        Log("ERROR: the setting \"cheatmode\" cannot be set directly; ignored");
        return;
    }
    gSettings[name] = value;
    if (name == "encryptionkey" || name == "cheatcode")
        DeriveCheatMode();
    if (name == "legacylinewrap")
        gLegacyLineWrap = true;
    if (gHook)  // installed exactly while the engine object exists
        gHook(name, value);
}

TString GetConfig(TString name, TString defaultValue)
{
    auto found = gSettings.find(name);
    return found != gSettings.end() ? found->second : defaultValue;
}

bool IsEnabled(TString name)
{
    return GetConfig(name, TString()).ToInt() != 0;
}

void DeriveCheatMode()
{
    TString code = GetConfig("cheatcode");
    TString key = GetConfig("encryptionkey");
    if (code.IsEmpty() || key.IsEmpty())
        return;
    TString plain = TCipher(key).DecryptString(code);
    bool granted = !plain.IsEmpty() && plain == GetConfig("computerid");
    gSettings[TString("cheatmode")] = granted ? "1" : "0";
}

bool GetLegacyLineWrap()
{
    return gLegacyLineWrap;
}

void ClearSettings()
{
    gSettings.clear();
}

void SetSettingChangedHook(TSettingChangedHook hook)
{
    gHook = hook;
}
