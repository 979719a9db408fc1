#pragma once

#include "engine/base/color.h"
#include "engine/base/string.h"

class TLuaFunction;
class TLuaTable;

// The read-only view through which a window reads the properties it was described with. The
// window tree only reads values; where they come from (a script table with its chain of default
// styles) is the business of the implementation.
class TWindowStyle
{
public:
    virtual ~TWindowStyle() = default;

    // Each getter answers the default when the key is absent.
    virtual double GetNumber(const char* key, double defaultValue) const = 0;
    virtual TString GetString(const char* key, const TString& defaultValue) const = 0;
    virtual bool GetBool(const char* key, bool defaultValue) const = 0;
    virtual TColor GetColor(const char* key, const TColor& defaultValue) const = 0;
    // New references owned by the caller (a button's list of images, its command); null when
    // the key is absent.
    virtual TLuaTable* GetTable(const char* key) const = 0;
    virtual TLuaFunction* GetFunction(const char* key) const = 0;

    // The number truncated toward zero; numbers beyond the int range are held at its ends.
    int GetInt(const char* key, int defaultValue) const;
};
