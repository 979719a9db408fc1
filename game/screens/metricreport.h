#pragma once

#include "engine/base/string.h"

// One usage report on the game-state store: a begin write, the items in order, an end write.
// The listeners collect the items between the two writes that carry the report's name, so the
// order of the Add calls is the report's layout.
class TMetricReport {
public:
    // `kind` names the begin and end writes: "status" gives "begin-status" and "end-status".
    TMetricReport(const TString& kind, const TString& name);

    void AddValue(int value);
    void AddValue(const TString& value);
    void AddTimer(const TString& timer);
    void AddState(const TString& state);
    void End();

private:
    TString mKind;
    TString mName;
};

// Writes a state of the store; nothing happens while the store does not exist.
void SetMetricState(const TString& name, const TString& value);
void SetMetricStateInt(const TString& name, int value);
