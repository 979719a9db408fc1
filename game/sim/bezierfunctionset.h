#pragma once

#include <map>
#include <memory>

#include "engine/base/string.h"
#include "game/sim/bezierfunction.h"

// One curve file: its named curves (channels such as "alpha" or "off_x") and the x range they
// cover together. Read from the resource manager's configuration cache, never from disk.
class TBezierFunctionSet {
public:
    explicit TBezierFunctionSet(const TString& fileName);
    virtual ~TBezierFunctionSet() = default;
    TBezierFunctionSet(const TBezierFunctionSet&) = delete;
    TBezierFunctionSet& operator=(const TBezierFunctionSet&) = delete;

    // Drops the curves and reads the cached document again; the set object itself stays, so the
    // players that point at it keep working after a reload.
    void Load();

    // The curve of that name (any case) at x; the default when the set has no such curve.
    float GetValue(const TString& name, float x, float otherwise) const;

    float GetStart() const { return mStart; }
    float GetEnd() const { return mEnd; }
    int GetCurveCount() const { return static_cast<int>(mCurves.size()); }

private:
    void ReadCurves(TXmlNode* curves);
    void FindRange();

    TString mFileName;
    float mStart = 0.0f;
    float mEnd = 0.0f;
    std::map<TString, std::unique_ptr<TBezierFunction>> mCurves;  // by lower-case name
};
