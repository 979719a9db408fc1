/*
 * Records the player and mode names given as parameters, and appends scores under those names to
 * an in-memory list when local keeping is on; otherwise submits are dropped.
 */
#include "game/app/qxhiscores.h"

#include <algorithm>

void TQxHiscores::SetParameter(int kind, const TString& value)
{
    if (kind == kPlayerName)
        mPlayer = value;
    else if (kind == kGameMode)
        mMode = value;
}

void TQxHiscores::SubmitScore(int score, bool onePerPlayer, const char*, const char*)
{
    if (!mKeepLocal)
        return;
    auto same = [this](const TEntry& e) { return e.mode == mMode && e.player == mPlayer; };
    auto found = std::find_if(mEntries.begin(), mEntries.end(), same);
    // With onePerPlayer a repeat keeps the larger score (500, then 300, stays 500); without it
    // every submit adds an entry.
    if (onePerPlayer && found != mEntries.end()) {
        found->score = std::max(found->score, score);
        return;
    }
    mEntries.push_back({mMode, mPlayer, score});
}
