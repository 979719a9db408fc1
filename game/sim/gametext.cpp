/*
 * Looks the label up in the platform's string table, and returns the label itself when there is no
 * platform or no table.
 */
#include "game/sim/gametext.h"

#include "engine/data/stringtable.h"
#include "engine/platform/platform.h"

TString GameText(const char* label, const TString& a1, const TString& a2, const TString& a3)
{
    TPlatform* platform = GetPlatform();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    return strings ? strings->Lookup(label, a1, a2, a3) : TString(label);
}
