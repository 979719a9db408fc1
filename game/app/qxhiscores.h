#pragma once

#include <vector>

#include "engine/base/string.h"

// The hiscore client as the profiles and the user data need it until the online services land:
// the player and mode names, and a local table of scores per mode kept in memory. The online
// client replaces this class with the same operations.
class TQxHiscores {
public:
    static constexpr int kPlayerName = 1;
    static constexpr int kGameMode = 2;

    struct TEntry {
        TString mode;
        TString player;
        int score;
    };

    explicit TQxHiscores(bool keepLocalScores) : mKeepLocal(keepLocalScores) {}
    virtual ~TQxHiscores() = default;
    TQxHiscores(const TQxHiscores&) = delete;
    TQxHiscores& operator=(const TQxHiscores&) = delete;

    void SetParameter(int kind, const TString& value);
    // With onePerPlayer a player keeps only a higher score than the one already entered.
    void SubmitScore(int score, bool onePerPlayer, const char* gameData = nullptr,
        const char* serverData = nullptr);

    const TString& GetPlayerName() const { return mPlayer; }
    const TString& GetModeName() const { return mMode; }
    const std::vector<TEntry>& GetEntries() const { return mEntries; }

private:
    bool mKeepLocal;
    TString mPlayer;
    TString mMode;
    std::vector<TEntry> mEntries;
};
