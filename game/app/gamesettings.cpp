#include "game/app/gamesettings.h"

#include "engine/system/settings.h"

namespace {

constexpr const char* kGameName = "brasswick";

// Stored preference and hiscore files are enciphered under this text, so it must never change
// between builds. "settings.xml" or the command line may still override the setting.
constexpr const char* kEncryptionKey = "Zb7qLw2KfR9x";

constexpr const char* kModeNames[kGameModeCount] = {
    "brasswick_story",
    "brasswick_endless_easy",
    "brasswick_endless_medium",
    "brasswick_endless_hard",
};

constexpr const char* kMedalNames[kGameMedalCount] = {
    "brasswick_completed", "brasswick_expert",   "brasswick_totalscore",
    "brasswick_zib",       "brasswick_velka",    "brasswick_italian",
    "brasswick_japanese",  "brasswick_zibtv",    "brasswick_superservice",
};

void SetNumbered(const char* base, int count, const char* const* values)
{
    for (int n = 1; n <= count; ++n)
        SetSetting(TString::Format("%s%d", base, n), values[n - 1]);
}

}  // namespace

const char* GetGameModeName(int mode)
{
    return mode >= 0 && mode < kGameModeCount ? kModeNames[mode] : nullptr;
}

const char* GetGameMedalName(int medal)
{
    return medal >= 1 && medal <= kGameMedalCount ? kMedalNames[medal - 1] : nullptr;
}

void RegisterGameSettings()
{
    SetSetting("gamename", kGameName);
    SetSetting("encryptionkey", kEncryptionKey);
    SetSetting("qxgamehandle", kGameName);
    SetNumbered("qxgamemodename", kGameModeCount, kModeNames);
    SetNumbered("qxgamemedalname", kGameMedalCount, kMedalNames);
}
