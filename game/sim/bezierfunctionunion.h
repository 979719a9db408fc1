#pragma once

#include "engine/base/string.h"

class TBezierFunctionSet;

// Plays a cached curve set over time: a clock from the set's start to its end, optionally
// wrapping, and the value of any channel at the current time. A union made for a set that was
// never loaded answers the callers' defaults and is finished at once, so the effect it drives
// ends instead of hanging in the level.
class TBezierFunctionUnion {
public:
    explicit TBezierFunctionUnion(const TString& setName);
    virtual ~TBezierFunctionUnion() = default;
    TBezierFunctionUnion(const TBezierFunctionUnion&) = delete;
    TBezierFunctionUnion& operator=(const TBezierFunctionUnion&) = delete;

    // A new player over the cached set of that name; the caller owns it.
    static TBezierFunctionUnion* Create(const TString& setName);

    void Start(bool loop);
    // Wraps at most once per call when looping.
    void Advance(float dt);
    float GetValue(const TString& name, float otherwise) const;
    bool IsFinished() const;

    TBezierFunctionSet* GetSet() const { return mSet; }
    float GetTime() const { return mTime; }

private:
    float mTime = 0.0f;
    TBezierFunctionSet* mSet;  // the resource manager's, or null
    bool mLoop = false;
};
