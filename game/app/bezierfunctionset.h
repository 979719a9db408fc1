#pragma once

#include "engine/base/string.h"

// A named set of curves read from one cached curve file. This stand-in keeps what the resource
// manager relies on (the name, the load from the configuration cache, the curve count); the
// curves themselves come with the restaurant simulation.
class TBezierFunctionSet {
public:
    // Loads at once; the file's document must already be cached.
    explicit TBezierFunctionSet(const TString& fileName);
    virtual ~TBezierFunctionSet() = default;
    TBezierFunctionSet(const TBezierFunctionSet&) = delete;
    TBezierFunctionSet& operator=(const TBezierFunctionSet&) = delete;

    // Re-reads the set from the resource manager's cached document; opens no file.
    void Load();

    const TString& GetName() const { return mName; }
    int GetCurveCount() const { return mCurveCount; }

private:
    TString mName;
    int mCurveCount = 0;
};

// The player of one cached curve set (null when the set was not loaded).
class TBezierFunctionUnion {
public:
    explicit TBezierFunctionUnion(const TString& setName);
    virtual ~TBezierFunctionUnion() = default;

    // A new player over the cached set of that name; the caller owns it.
    static TBezierFunctionUnion* Create(const TString& setName);

    TBezierFunctionSet* GetSet() const { return mSet; }

private:
    TBezierFunctionSet* mSet;
};
