/*
 * Keeps a hiscore table sorted highest score first and at most kMaxRows long. Add places one row
 * and Trim cuts down a table filled through Rows(); both end in Rerank, so ranks follow the order
 * of mRows. FindUnsent and MarkSubmitted look rows up by player name.
 */
#include "engine/net/scoretable.h"

#include <algorithm>

void TScoreTable::Add(TScoreRow row, bool onePerPlayer)
{
    if (onePerPlayer) {
        auto own = std::find_if(mRows.begin(), mRows.end(), [&](const TScoreRow& r) { return r.name == row.name; });
        if (own != mRows.end()) {
            if (own->score >= row.score)
                return;
            row.guid = own->guid;
            mRows.erase(own);
        }
    }
    // The first strictly lower score marks the place, so a new 80 among 90, 80, 80 goes in at
    // index 3, after the equal rows.
    auto lower = std::find_if(mRows.begin(), mRows.end(), [&](const TScoreRow& r) { return r.score < row.score; });
    if (lower == mRows.end() && GetRowCount() >= kMaxRows)
        return;
    mRows.insert(lower, std::move(row));
    if (GetRowCount() > kMaxRows)
        mRows.resize(kMaxRows);
    Rerank();
}

void TScoreTable::Trim()
{
    if (GetRowCount() <= kMaxRows)
        return;
    std::stable_sort(mRows.begin(), mRows.end(), [](const TScoreRow& a, const TScoreRow& b) { return a.score > b.score; });
    mRows.resize(kMaxRows);
    Rerank();
}

void TScoreTable::Rerank()
{
    for (size_t i = 0; i < mRows.size(); ++i) {
        // Ties share a rank and the next score skips, so 90, 80, 80, 70 are ranked 1, 2, 2, 4.
        bool tied = i > 0 && mRows[i].score == mRows[i - 1].score;
        mRows[i].rank = tied ? mRows[i - 1].rank : static_cast<int32_t>(i + 1);
    }
}

TScoreRow* TScoreTable::FindUnsent(const TString& player)
{
    for (TScoreRow& row : mRows) {
        if (row.name == player && !row.submitted)
            return &row;
    }
    return nullptr;
}

void TScoreTable::MarkSubmitted(const TString& player)
{
    for (TScoreRow& row : mRows) {
        if (row.name == player)
            row.submitted = true;
    }
}
