/*
 * Tests the score table only through its public calls. Rows are made with Row and added with or
 * without a one-row-per-player flag, then checked through Describe's "name score rank;" text, the
 * row count or single rows. The cases cover a player keeping their better score, equal scores
 * sharing a rank, the 500-row cap, and finding and marking unsent rows per player.
 */
#include "engine/net/scoretable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TScoreRow Row(const char* name, int score, const char* guid = "")
{
    TScoreRow row;
    row.name = name;
    row.score = score;
    row.guid = guid;
    return row;
}

// "name score rank" of every row.
std::string Describe(const TScoreTable& table)
{
    std::string text;
    for (const TScoreRow& row : table.Rows())
        text += std::string(row.name.CStr()) + " " + std::to_string(row.score) + " " + std::to_string(row.rank) + ";";
    return text;
}

TEST(ScoreTableTest, OnePerPlayerKeepsTheBetterScoreAndItsGuid)
{
    TScoreTable table("mode");
    table.Add(Row("Ann", 900, "a1"), true);
    table.Add(Row("Bob", 950, "b1"), true);
    table.Add(Row("Ann", 800, "a2"), true);
    // Ann's 800 is below her 900, so it is dropped and she still holds one row.
    EXPECT_EQ(Describe(table), "Bob 950 1;Ann 900 2;");
    table.Add(Row("Ann", 1000, "a3"), true);
    EXPECT_EQ(Describe(table), "Ann 1000 1;Bob 950 2;");
    // Ann's 1000 takes over her 900 row, yet that row keeps its first guid "a1" rather than "a3".
    EXPECT_STREQ(table.GetRow(0).guid.CStr(), "a1");  // the replaced row's guid lives on
    table.Add(Row("Ann", 10, "a4"), false);           // without the flag a player may hold several rows
    EXPECT_EQ(table.GetRowCount(), 3);
}

TEST(ScoreTableTest, EqualScoresShareARankAndANewcomerGoesBelowThem)
{
    TScoreTable table("mode");
    for (auto [name, score] : {std::pair{"A", 900}, {"B", 700}, {"C", 700}, {"D", 500}, {"E", 700}})
        table.Add(Row(name, score), false);
    // The three 700s share rank 2, with E, added last, below B and C. D gets rank 5, not 3,
    // because four rows stand above it.
    EXPECT_EQ(Describe(table), "A 900 1;B 700 2;C 700 2;E 700 2;D 500 5;");
}

TEST(ScoreTableTest, AFullTableTakesOnlyAScoreAboveItsLowest)
{
    TScoreTable table("mode");
    // Scores run from 1000 down to 501, so index 499 holds the lowest, 501.
    for (int i = 0; i < TScoreTable::kMaxRows; ++i)
        table.Add(Row("P", 1000 - i), false);
    ASSERT_EQ(table.GetRowCount(), 500);
    table.Add(Row("Low", 501), false);  // equal to the lowest
    EXPECT_EQ(table.GetRowCount(), 500);
    EXPECT_STREQ(table.GetRow(499).name.CStr(), "P");
    table.Add(Row("High", 502), false);
    EXPECT_EQ(table.GetRowCount(), 500);
    EXPECT_STREQ(table.GetRow(499).name.CStr(), "High");  // below the equal score, and the old lowest fell out
    EXPECT_EQ(table.GetRow(498).score, 502);
    // High shares rank 499 with the P row at index 498, since both score 502.
    EXPECT_EQ(table.GetRow(499).rank, 499);
}

TEST(ScoreTableTest, UnsentRowsAreFoundAndMarkedPerPlayer)
{
    TScoreTable table("mode");
    table.Add(Row("Ann", 5), false);
    table.Add(Row("Bob", 7), false);
    table.Add(Row("Ann", 3), false);
    EXPECT_EQ(table.FindUnsent("Ann")->score, 5);
    // Both of Ann's rows (5 and 3) are marked, since none is found afterwards; Bob's row stays
    // unsent.
    table.MarkSubmitted("Ann");
    EXPECT_EQ(table.FindUnsent("Ann"), nullptr);
    EXPECT_EQ(table.FindUnsent("Bob")->score, 7);
}

}  // namespace
