#pragma once

#include <memory>

#include "engine/base/string.h"
#include "engine/files/asset.h"

// A script file compiled once and held as a compiled chunk while any holder keeps it, so that
// running it again skips the parser.
class TScriptCode : public TAsset
{
public:
    TScriptCode(const char* data, int length);

    const char* GetClassName() const override { return "TScriptCode"; }
    bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    static TAssetClassId ClassId();

    const TString& GetCode() const { return mCode; }
    int GetLength() const { return mLength; }

    // The live compiled file, or a new compilation registered with the asset manager; empty on
    // failure, with the compiler's message in *error.
    static std::shared_ptr<TScriptCode> Load(const TString& fileName, const TString& searchPath,
                                             TString* error);

private:
    TString mCode;  // may hold zero bytes
    int mLength;
};
