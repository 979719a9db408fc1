#pragma once

#include <vector>

class TXmlNode;

// One curve y = f(x) of a curve file: a chain of cubic Bezier segments, sampled once when it is
// read (50 samples per unit of x) and evaluated by search and linear interpolation.
class TBezierFunction {
public:
    struct TSample {
        float x;
        float y;
    };

    // Reads the points of a "Curve%d" element and samples them.
    explicit TBezierFunction(TXmlNode* curve);
    virtual ~TBezierFunction() = default;

    // Between the samples linearly; before the first or after the last the end values hold.
    float Evaluate(float x) const;

    const std::vector<TSample>& GetSamples() const { return mSamples; }

private:
    struct TPoint3 {
        TSample position;
        TSample left;   // the incoming handle, relative to the position
        TSample right;  // the outgoing handle
    };

    static TPoint3 ReadPoint(TXmlNode* curve, int number);
    void SampleSegment(const TPoint3& from, const TPoint3& to);
    void Append(TSample sample);

    std::vector<TSample> mSamples;  // x never decreases
};
