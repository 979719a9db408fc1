/*
 * Writes usage reports into the game-state store as a sequence of named states. The constructor
 * writes the begin marker, each Add call writes one item in call order, and End writes the closing
 * marker carrying the same name.
 */
#include "game/screens/metricreport.h"

#include "engine/data/gamestate.h"

// Both helpers drop the write when no game-state store exists, so a report made before the store
// exists leaves no trace.
void SetMetricState(const TString& name, const TString& value)
{
    if (TGameState* store = GetGameState())
        store->SetState(name, value);
}

void SetMetricStateInt(const TString& name, int value)
{
    if (TGameState* store = GetGameState())
        store->SetStateInt(name, value);
}

TMetricReport::TMetricReport(const TString& kind, const TString& name) : mKind(kind), mName(name)
{
    SetMetricState("begin-" + mKind, mName);
}

void TMetricReport::AddValue(int value)
{
    SetMetricStateInt("add-value", value);
}

void TMetricReport::AddValue(const TString& value)
{
    SetMetricState("add-value", value);
}

void TMetricReport::AddTimer(const TString& timer)
{
    SetMetricState("add-timer", timer);
}

void TMetricReport::AddState(const TString& state)
{
    SetMetricState("add-state", state);
}

void TMetricReport::End()
{
    SetMetricState("end-" + mKind, mName);
}
