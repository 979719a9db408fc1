/*
 * Loads a file of named curves from the resource manager's cached XML. Load clears the map and
 * reads each "CurveN" child into a TBezierFunction keyed by its lower-cased name. FindRange then
 * sets the start to the smallest first-sample x and the end to the largest last-sample x over all
 * curves. GetValue lower-cases the looked-up name the same way.
 */
#include "game/sim/bezierfunctionset.h"

#include <algorithm>

#include "engine/files/xmlnode.h"
#include "game/app/resourcemanager.h"

namespace {

// An empty set reads as starting after it ends, so a player on it is finished at once.
constexpr float kNoStart = 100000.0f;
constexpr float kNoEnd = -100000.0f;

}  // namespace

TBezierFunctionSet::TBezierFunctionSet(const TString& fileName) : mFileName(fileName)
{
    Load();
}

void TBezierFunctionSet::Load()
{
    mCurves.clear();
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* document = resources ? resources->GetXml(mFileName) : nullptr;
    // With no document or no Curves root, the map stays empty and the range becomes kNoStart to
    // kNoEnd.
    if (TXmlNode* curves = FindRoot(document, "Curves"))
        ReadCurves(curves);
    FindRange();
}

// The first curve of a name wins; names compare without case.
void TBezierFunctionSet::ReadCurves(TXmlNode* curves)
{
    const int count = curves->GetAttribute("count").ToInt();
    for (int i = 1; i <= count; ++i) {
        TXmlNode* curve = curves->FindChild(TString::Format("Curve%d", i).CStr());
        // A missing numbered child is skipped, so gaps in the numbering only lose that curve.
        if (!curve)
            continue;
        TString name = curve->GetAttribute("name");
        name.ToLower();
        // Curves with an empty name are dropped because they could never be looked up.
        if (!name.IsEmpty() && !mCurves.count(name))
            mCurves[name] = std::make_unique<TBezierFunction>(curve);
    }
}

void TBezierFunctionSet::FindRange()
{
    mStart = kNoStart;
    mEnd = kNoEnd;
    for (const auto& [name, curve] : mCurves) {
        mStart = std::min(mStart, curve->GetSamples().front().x);
        mEnd = std::max(mEnd, curve->GetSamples().back().x);
    }
}

float TBezierFunctionSet::GetValue(const TString& name, float x, float otherwise) const
{
    TString key = name;
    key.ToLower();
    auto found = mCurves.find(key);
    return found != mCurves.end() ? found->second->Evaluate(x) : otherwise;
}
