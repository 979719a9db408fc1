#pragma once

#include "engine/ui/windowstyle.h"

struct lua_State;
class TLuaTable;

// The window style over a window's description table: a key missing from the table is looked up
// in the default style (the global "gCurrentDefaultStyle") and then along that style's chain of
// "parent" styles.
class TLuaWindowStyle : public TWindowStyle
{
public:
    // The table is not owned.
    explicit TLuaWindowStyle(const TLuaTable* table);

    double GetNumber(const char* key, double defaultValue) const override;
    TString GetString(const char* key, const TString& defaultValue) const override;
    bool GetBool(const char* key, bool defaultValue) const override;
    TColor GetColor(const char* key, const TColor& defaultValue) const override;
    TLuaTable* GetTable(const char* key) const override;
    TLuaFunction* GetFunction(const char* key) const override;

    // Parent styles followed at most; a longer chain is taken for a cycle.
    static constexpr int kMaxParentDepth = 32;

private:
    // Pushes the value found for the key; false (nothing pushed) when it is absent.
    bool Find(const char* key) const;

    const TLuaTable* mTable;
    lua_State* mState;
};
