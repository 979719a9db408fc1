#pragma once

#include "engine/base/color.h"
#include "engine/base/string.h"
#include "engine/script/luaobjectwrapper.h"

// A script table read by numeric keys. Every getter leaves the stack as it found it.
class TLuaTable : public TLuaObjectWrapper
{
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;

    // Pushes the element; false (nothing pushed) when it is nil.
    bool PushElement(double key) const;
    TString GetString(double key, const TString& defaultValue) const;
    double GetNumber(double key, double defaultValue) const;
    // A new wrapper for a sub-table, owned by the caller; null when absent or not a table.
    TLuaTable* GetTable(double key) const;
    // Elements 1 to 4 of the sub-table, each defaulting to the default's component.
    TColor GetColor(double key, const TColor& defaultValue) const;
    // Hands the wrapper to the running script, which deletes it before it next runs.
    void AttachToScript();
};
