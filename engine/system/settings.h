#pragma once

#include "engine/base/string.h"

// The process-wide settings table: setting name to text value, ordered by TString. Filled by the
// game's registration, the engine start-up, "settings.xml" and the command line; emptied at
// shutdown. Main thread only.

// Stores a value, then runs the side effects of a few names: "encryptionkey" and "cheatcode"
// derive "cheatmode"; "legacylinewrap" switches legacy line wrapping on; every change is passed to
// the hook of the engine object. "cheatmode" itself cannot be set: only the derivation writes it.
void SetSetting(TString name, TString value);

// The stored value (also when it is empty), else the default.
TString GetConfig(TString name, TString defaultValue = TString());

// A flag is on when its text reads as a non-zero integer ("1", " 7", "-1"); "true" is off.
bool IsEnabled(TString name);

// "cheatmode" becomes "1" when "cheatcode", deciphered with "encryptionkey", is the computer id,
// else "0"; nothing changes while either input is empty.
void DeriveCheatMode();

// Set once "legacylinewrap" was given any value; never cleared.
bool GetLegacyLineWrap();

void ClearSettings();

// The engine object installs a hook that hears every stored setting, and removes it (null) when it
// goes, so the table needs no knowledge of the object.
using TSettingChangedHook = void (*)(const TString& name, const TString& value);
void SetSettingChangedHook(TSettingChangedHook hook);
