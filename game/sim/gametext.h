#pragma once

#include "engine/base/string.h"

// The string table's text of a label with its arguments (%1% to %3%); the label itself while no
// string table exists.
TString GameText(const char* label, const TString& a1 = TString(), const TString& a2 = TString(),
    const TString& a3 = TString());
