/*
 * Counts one story level's chains, colour bonuses and customer exits on a single instance made on
 * first use, and sends two metric reports per level. Every Add method checks its indices, so an
 * out-of-table value is either dropped or, for moods, counted in a default bucket. Report sends
 * the customer report, then the chain report, then zeroes the counters through Reset; the level
 * number set by SetLevel survives and heads both reports.
 */
#include "game/screens/statistics.h"

#include <algorithm>
#include <iterator>

#include "game/screens/metricreport.h"

namespace {

TStatistics* gStatistics = nullptr;

// The score system hands in chain classes it computed; one outside the table is dropped rather
// than written past the counters.
void Count(int32_t (&counters)[TStatistics::kComboClasses], int k)
{
    if (k >= 0 && k < TStatistics::kComboClasses)
        ++counters[k];
}

}  // namespace

TStatistics* TStatistics::Get()
{
    // Destroy deletes the instance and clears the pointer, so the next Get makes a fresh one with
    // every counter at zero.
    if (!gStatistics)
        gStatistics = new TStatistics();
    return gStatistics;
}

void TStatistics::Destroy()
{
    delete gStatistics;
    gStatistics = nullptr;
}

void TStatistics::AddDeliverCombo(int k)
{
    Count(mDeliverCombos, k);
}

void TStatistics::AddPayCombo(int k)
{
    Count(mPayCombos, k);
}

void TStatistics::AddClearCombo(int k)
{
    Count(mClearCombos, k);
}

void TStatistics::AddColorCombo(int colour, int size)
{
    // Colours count from 1 and sizes from 0: AddColorCombo(2, 3) adds to mColorCombos[1][3].
    if (colour >= 1 && colour <= kColours && size >= 0 && size < kColourSizes)
        ++mColorCombos[colour - 1][size];
}

void TStatistics::AddCustomerExit(bool fromQueue, int mood)
{
    ++mCustomersTotal;
    switch (mood) {
    // Mood 0 is split by where the customer left, from the queue or from a table.
    case 0: ++(fromQueue ? mLostFromQueue : mLeftFromTableMood0); break;
    case 3: case 4: ++mMood3To4; break;
    case 5: case 6: ++mMood5To6; break;
    case 7: case 8: ++mMood7To8; break;
    case 9: case 10: ++mMood9To10; break;
    default: ++mMood1To2; break;
    }
}

void TStatistics::Reset()
{
    for (auto* counters : {&mDeliverCombos, &mPayCombos, &mClearCombos})
        std::fill(std::begin(*counters), std::end(*counters), 0);
    for (auto& sizes : mColorCombos)
        std::fill(std::begin(sizes), std::end(sizes), 0);
    mCustomersTotal = mLostFromQueue = mLeftFromTableMood0 = 0;
    mMood1To2 = mMood3To4 = mMood5To6 = mMood7To8 = mMood9To10 = 0;
}

void TStatistics::Report()
{
    ReportCustomers();
    ReportCombos();
    Reset();
}

void TStatistics::ReportCustomers()
{
    TMetricReport report("status", "LevelCustomersStory");
    for (int32_t value : {mLevel, mCustomersTotal, mLostFromQueue, mLeftFromTableMood0, mMood1To2, mMood3To4,
             mMood5To6, mMood7To8, mMood9To10})
        report.AddValue(value);
    report.End();
}

void TStatistics::ReportCombos()
{
    TMetricReport report("status", "LevelCombosStory");
    report.AddValue(mLevel);
    for (const auto* counters : {&mDeliverCombos, &mPayCombos, &mClearCombos})
        for (int32_t value : *counters)
            report.AddValue(value);
    report.End();
}
