/*
 * Plays a curve set fetched by name from the resource manager. Start puts the clock at the set's
 * start, Advance moves it on and wraps it when looping, and GetValue and IsFinished read the set
 * at the current time. A missing set is logged once per name.
 */
#include "game/sim/bezierfunctionunion.h"

#include <set>

#include "engine/system/log.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bezierfunctionset.h"

namespace {

// Effects are made many times a level; one line per missing name is enough to find the fault.
void ReportMissingSet(const TString& name)
{
    // The set of names lives as long as the program, so each missing name is logged once in the
    // whole run.
    static std::set<TString> reported;
    if (reported.insert(name).second)
        Log("Curve set not loaded: %s", name.CStr());
}

}  // namespace

TBezierFunctionUnion::TBezierFunctionUnion(const TString& setName)
{
    TResourceManager* resources = TResourceManager::Get();
    mSet = resources ? resources->GetCurveSet(setName) : nullptr;
    if (!mSet)
        ReportMissingSet(setName);
}

TBezierFunctionUnion* TBezierFunctionUnion::Create(const TString& setName)
{
    return new TBezierFunctionUnion(setName);
}

void TBezierFunctionUnion::Start(bool loop)
{
    // Without a set the clock starts at 0.
    mTime = mSet ? mSet->GetStart() : 0.0f;
    mLoop = loop;
}

void TBezierFunctionUnion::Advance(float dt)
{
    mTime += dt;
    // Wrapping keeps the overshoot. With start 0 and end 2, time 1.9 plus 0.5 becomes 0.4.
    if (mLoop && mSet && mTime >= mSet->GetEnd())
        mTime = mTime - mSet->GetEnd() + mSet->GetStart();
}

float TBezierFunctionUnion::GetValue(const TString& name, float otherwise) const
{
    return mSet ? mSet->GetValue(name, mTime, otherwise) : otherwise;
}

bool TBezierFunctionUnion::IsFinished() const
{
    // Without looping, the union is finished once the time reaches the end. Without a set it is
    // always finished.
    return !mSet || mSet->GetEnd() <= mTime;
}
