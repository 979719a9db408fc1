#pragma once

#include "engine/base/string.h"

// The game's identity in the engine's settings table: its name, the key text of the cipher, its
// hiscore handle and the names of its game modes and medals. Written once, before the engine runner
// builds anything; the engine and the online services read it from there.

constexpr int kGameModeCount = 4;   // 0 story, 1 endless easy, 2 endless medium, 3 endless hard
constexpr int kGameMedalCount = 9;  // in the order of the medal flags of the user data

// The mode name handed to the hiscore service; null outside 0..3.
const char* GetGameModeName(int mode);
// The medal name of medal number 1..9; null outside that range.
const char* GetGameMedalName(int medal);

// Writes "gamename", "encryptionkey", "qxgamehandle", "qxgamemodename1".."4" and
// "qxgamemedalname1".."9", in that order.
void RegisterGameSettings();
