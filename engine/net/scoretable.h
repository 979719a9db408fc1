#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/string.h"

// One row of a hiscore table.
struct TScoreRow {
    int32_t rank = 0;
    int32_t score = 0;
    TString name;
    TString gameData;
    TString serverData;
    TString version;
    bool anonymous = true;
    bool submitted = false;
    TString guid;
};

// A hiscore table of one game mode, highest score first, at most kMaxRows rows.
class TScoreTable {
public:
    static constexpr int kMaxRows = 500;

    TScoreTable() = default;
    explicit TScoreTable(const TString& name) : mName(name) {}

    const TString& GetName() const { return mName; }
    int GetRowCount() const { return static_cast<int>(mRows.size()); }
    const TScoreRow& GetRow(int index) const { return mRows[static_cast<size_t>(index)]; }
    std::vector<TScoreRow>& Rows() { return mRows; }
    const std::vector<TScoreRow>& Rows() const { return mRows; }

    // Enters a row in score order below the rows of an equal score. With onePerPlayer, a player's
    // row with a score at least as high keeps the table unchanged, and a lower one is replaced,
    // the new row taking over its guid. A full table drops its lowest row, or stays as it is when
    // no row is lower than the new one. Ranks are counted again.
    void Add(TScoreRow row, bool onePerPlayer);
    // Keeps the best kMaxRows rows of a table read from elsewhere.
    void Trim();
    void Rerank();

    // The first row of `player` not yet submitted; null when there is none.
    TScoreRow* FindUnsent(const TString& player);
    void MarkSubmitted(const TString& player);

private:
    TString mName;
    std::vector<TScoreRow> mRows;
};
