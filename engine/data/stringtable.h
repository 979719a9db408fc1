#pragma once

#include <map>
#include <utility>
#include <vector>

#include "engine/base/string.h"

// Display texts by label, read from spreadsheet-style XML string files (plain or in a "ZXML"
// container), so every text the player sees can be replaced per language. Texts may take up to
// five numbered arguments ("%1%") and refer to other labels ("%label%"); a missing label shows
// as "#####".
class TStringTable {
public:
    using TFlashLabels = std::vector<std::pair<TString, TString>>;

    // Empties the table, then reads the file.
    bool Load(const TString& fileName);
    // Reads one more file; its labels replace those already present. False when it cannot be read.
    bool LoadMore(const TString& fileName);
    // Reads string-file text held in memory (plain or a "ZXML" container).
    bool LoadFromMemory(const char* data, int size);

    TString Lookup(const TString& label, const TString& a1 = TString(), const TString& a2 = TString(),
        const TString& a3 = TString(), const TString& a4 = TString(), const TString& a5 = TString()) const;

    // Appends the entries whose labels begin with "FLASH_", or, when there are none, those named
    // "flash" and a number.
    void ForEachFlashLabel(TFlashLabels& list) const;

    int Count() const { return static_cast<int>(mTexts.size()); }

private:
    void ParseRows(const char* text, int length);
    bool Expand(const TString& label, const TString& text, const TString* arguments, TString& result) const;
    bool InsertArgument(const TString& argument, TString& result) const;
    bool InsertLabel(const TString& label, TString& result) const;

    std::map<TString, TString> mTexts;
};
