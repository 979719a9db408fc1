#pragma once

#include "engine/base/string.h"

class TXmlNode;

// Reads the numbers of one element of the current level file. A value outside its range is
// logged once, with the file and the element ("level3 line1/customer2"), and a usable value takes
// its place, so a damaged level file plays as a sound level instead of indexing past a table or
// walking the heroine off her grid. An absent attribute reads as 0 without a word: the level
// files leave out what a level does not need.
class TLevelFieldReader {
public:
    TLevelFieldReader(TXmlNode* element, const TString& where) : mElement(element), mWhere(where) {}

    // A whole number from low to high; anything else gives `instead`, which the log line names
    // as `used` when given ("kind 0"), else by its number.
    int Int(const char* name, long low, long high, long instead, const char* used = nullptr) const;
    // A whole number from low to high; a number beyond the range gives its nearer end, a text
    // that is no number gives low.
    int Clamped(const char* name, long low, long high) const;
    // Seconds from 0 on, at most as long as a level may last; anything else gives 0.
    float Seconds(const char* name) const;

    TXmlNode* GetElement() const { return mElement; }

private:
    void Refuse(const char* name, const TString& text, const TString& fault) const;

    TXmlNode* mElement;
    TString mWhere;
};
