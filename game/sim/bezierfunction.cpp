/*
 * Builds a sampled y = f(x) from a curve element. Each pair of consecutive points is a cubic
 * Bezier segment whose handles are stored relative to their points. SampleSegment turns each
 * segment into evenly spaced parameter samples, and Append keeps x from going down. Evaluate finds
 * the two samples around x by binary search and interpolates between them. An element with no
 * points gives a single sample at (0, 0).
 */
#include "game/sim/bezierfunction.h"

#include <cmath>

#include "engine/base/string.h"
#include "engine/files/xmlnode.h"

namespace {

constexpr float kSamplesPerUnit = 50.0f;

float ReadFloat(TXmlNode* node, const char* name)
{
    return node ? node->GetAttribute(name).ToFloat() : 0.0f;
}

}  // namespace

TBezierFunction::TBezierFunction(TXmlNode* curve)
{
    const int count = curve->GetAttribute("point_count").ToInt();
    // Evaluate reads the first and last samples, so the vector must hold at least one; this keeps
    // it from ever being empty.
    if (count <= 0) {
        mSamples.push_back({0.0f, 0.0f});
        return;
    }
    TPoint3 previous = ReadPoint(curve, 1);
    for (int i = 2; i <= count; ++i) {
        TPoint3 next = ReadPoint(curve, i);
        SampleSegment(previous, next);
        previous = next;
    }
    // The segment loop stops short of t = 1, so each point after the first is added only as the
    // start of the next segment. The last one is added here, and it is the only sample when there
    // is one point.
    mSamples.push_back(previous.position);
}

// A missing point element counts as a point with all six values 0.
TBezierFunction::TPoint3 TBezierFunction::ReadPoint(TXmlNode* curve, int number)
{
    TXmlNode* point = curve->FindChild(TString::Format("Point%d", number).CStr());
    return {{ReadFloat(point, "position_x"), ReadFloat(point, "position_y")},
            {ReadFloat(point, "left_anchor_x"), ReadFloat(point, "left_anchor_y")},
            {ReadFloat(point, "right_anchor_x"), ReadFloat(point, "right_anchor_y")}};
}

void TBezierFunction::SampleSegment(const TPoint3& from, const TPoint3& to)
{
    // The number of samples grows with the x span. A segment from x 0 to x 0.5 gets ceil(25) = 25
    // samples. A span of zero or less gets none.
    const float steps = std::ceil((to.position.x - from.position.x) * kSamplesPerUnit);
    const int count = steps > 0.0f ? static_cast<int>(steps) : 0;
    const TSample k0 = from.position;
    // The middle control points are the stored handle offsets added to their points.
    const TSample k1 = {from.position.x + from.right.x, from.position.y + from.right.y};
    const TSample k2 = {to.position.x + to.left.x, to.position.y + to.left.y};
    const TSample k3 = to.position;
    for (int k = 0; k < count; ++k) {
        // t runs from 0 up to (count - 1) / count. With 25 samples the last t is 0.96.
        const float t = static_cast<float>(k) / static_cast<float>(count);
        const float s = 1.0f - t;
        const float b0 = s * s * s;
        const float b1 = 3.0f * s * s * t;
        const float b2 = 3.0f * s * t * t;
        const float b3 = t * t * t;
        Append({k0.x * b0 + k1.x * b1 + k2.x * b2 + k3.x * b3, k0.y * b0 + k1.y * b1 + k2.y * b2 + k3.y * b3});
    }
}

// Handles that make a segment bend back in x would give two values for one x: such points are
// dropped so the samples stay ordered for the search.
void TBezierFunction::Append(TSample sample)
{
    if (mSamples.empty() || mSamples.back().x <= sample.x)
        mSamples.push_back(sample);
}

float TBezierFunction::Evaluate(float x) const
{
    const size_t m = mSamples.size();
    if (x <= mSamples.front().x)
        return mSamples.front().y;
    if (x >= mSamples.back().x)
        return mSamples.back().y;
    size_t lo = 0;
    size_t hi = m;
    // Here samples[lo].x <= x holds, and x < samples[hi].x unless hi is still m. Because x is
    // below the last sample's x, lo never reaches m - 1, so hi ends in range.
    while (lo < hi - 1) {
        const size_t mid = (lo + hi) / 2;
        if (x >= mSamples[mid].x)
            lo = mid;
        else
            hi = mid;
    }
    const TSample& a = mSamples[lo];
    const TSample& b = mSamples[hi];
    // b.x is strictly above a.x, so the division is never by zero. For example, samples (0, 0) and
    // (1, 2) at x 0.25 give 0.5.
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}
