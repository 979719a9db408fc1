#include "engine/os/gfx/rastershade.h"

#include <cstring>

namespace gfx::raster {

namespace {

// Rounding to whole numbers without std::ceil and std::floor, library calls on the baseline x86-64
// target. Only for coordinates of lines already checked against kMaxCoordinate, which need none
// of FloorIndex's guards.
inline int CeilIndex(float f)
{
    const int i = static_cast<int>(f);
    return f > static_cast<float>(i) ? i + 1 : i;
}

inline int FloorInRange(float f)
{
    const int i = static_cast<int>(f);
    return f < static_cast<float>(i) ? i - 1 : i;
}

// A line seen along its major axis: `m` is the major coordinate, `n` the minor one, with the ends
// ordered so that m0 <= m1.
struct LineAxes
{
    bool xMajor = true;
    bool reversed = false;  // the second end comes first along the major axis
    float m0 = 0, n0 = 0, m1 = 0, n1 = 0;
};

// False for a line that lights nothing: an end out of range, or both ends on one point.
inline bool Orient(float ax, float ay, float bx, float by, LineAxes& l)
{
    if (!InRange(ax, ay) || !InRange(bx, by) || (ax == bx && ay == by))
        return false;
    l.xMajor = std::fabs(bx - ax) >= std::fabs(by - ay);
    l.m0 = l.xMajor ? ax : ay, l.n0 = l.xMajor ? ay : ax;
    l.m1 = l.xMajor ? bx : by, l.n1 = l.xMajor ? by : bx;
    l.reversed = l.m0 > l.m1;
    if (l.reversed) {
        std::swap(l.m0, l.m1);
        std::swap(l.n0, l.n1);
    }
    return true;
}

// The major coordinates c a line lights, ceil(m0) <= c < ceil(m1), that are inside the scissor.
struct MajorSpan
{
    MajorSpan(const Rect& s, const LineAxes& l)
        : first(std::max(CeilIndex(l.m0), l.xMajor ? s.left : s.top)),
          last(std::min(CeilIndex(l.m1), l.xMajor ? s.right : s.bottom))
    {
    }

    int first, last;
};

// Calls plot(x, y, t) for every pixel the line lights inside the scissor, t being the position
// along the line from its first end: for each major coordinate c of its span, the minor
// coordinate floor(n(c) + 0.5).
template <typename Plot>
void Walk(const Rect& s, const LineAxes& l, Plot plot)
{
    const auto [first, last] = MajorSpan(s, l);
    const int low = l.xMajor ? s.top : s.left, high = l.xMajor ? s.bottom : s.right;
    const float length = l.m1 - l.m0;
    for (int c = first; c < last; ++c) {
        const float t = (static_cast<float>(c) - l.m0) / length;
        const int other = FloorInRange(l.n0 + (l.n1 - l.n0) * t + 0.5f);
        if (other < low || other >= high)
            continue;
        if (l.xMajor)
            plot(c, other, t);
        else
            plot(other, c, t);
    }
}

// The target's pixels as one array, for lines that jump between rows.
struct TargetPixels
{
    explicit TargetPixels(Surface& s) : base(reinterpret_cast<uint32_t*>(s.Row(0))), stride(s.Pitch() / 4) {}
    uint32_t* At(int x, int y) const { return base + static_cast<ptrdiff_t>(y) * stride + x; }

    uint32_t* base;
    ptrdiff_t stride;
};

// A flat line's colour after texture stage 0, and whether it simply replaces what is below.
struct FlatColor
{
    uint32_t diffuse = 0, specular = 0;
    uint32_t color = 0;
    bool replaces = false;
};

template <BlendKind K>
FlatColor Resolve(const Pipeline& p, uint32_t diffuse, uint32_t specular)
{
    FlatColor f{diffuse, specular, Combine(p, 0xFFFFFFFFu, diffuse, specular)};
    const uint32_t alpha = f.color >> 24;
    // An opaque colour replaces the pixels: no need to read them.
    f.replaces = (K == BlendKind::Off || (K == BlendKind::Alpha && alpha == 255)) &&
                 (!p.alphaTest || Passes<int>(p.alphaFunc, static_cast<int>(alpha), p.alphaRef));
    return f;
}

template <BlendKind K>
inline void Put(const Pipeline& p, uint32_t* pixel, const FlatColor& f)
{
    if (f.replaces)
        *pixel = f.color;
    else
        Write<K>(p, pixel, f.color);
}

// Sets n >= 1 pixels in a row. Text strokes are a few pixels of lengths the branch predictor
// cannot follow, so a loop per pixel would mispredict its exit on most lines: overlapping stores of
// four pixels (three for shorter runs) leave a loop only for runs longer than eight.
inline void Fill(uint32_t* pixels, int n, uint32_t color)
{
    if (n < 4) {
        pixels[0] = pixels[n / 2] = pixels[n - 1] = color;
        return;
    }
    const uint64_t two = static_cast<uint64_t>(color) << 32 | color;
    const uint64_t four[2] = {two, two};
    for (int i = 4; i < n - 4; i += 4)
        std::memcpy(pixels + i, four, sizeof four);
    std::memcpy(pixels, four, sizeof four);
    std::memcpy(pixels + n - 4, four, sizeof four);
}

// Pixels first .. last - 1 along the major axis of a line that stays at `other` on the minor one
// (horizontal and vertical text strokes).
template <BlendKind K>
void UniformRun(const Pipeline& p, const TargetPixels& target, const LineAxes& l, const FlatColor& f)
{
    const Rect& s = p.scissor;
    const int other = FloorInRange(l.n0 + 0.5f);
    if (other < (l.xMajor ? s.top : s.left) || other >= (l.xMajor ? s.bottom : s.right))
        return;
    const auto [first, last] = MajorSpan(s, l);
    if (first >= last)
        return;
    uint32_t* pixel = l.xMajor ? target.At(first, other) : target.At(other, first);
    if (l.xMajor && f.replaces) {
        Fill(pixel, last - first, f.color);
        return;
    }
    const ptrdiff_t step = l.xMajor ? 1 : target.stride;
    for (int c = first; c < last; ++c, pixel += step)
        Put<K>(p, pixel, f);
}

template <BlendKind K>
void FlatLines(const Pipeline& p, const FlatLine* lines, int count)
{
    const TargetPixels target(*p.target);
    // Text draws run after run in one colour: combine it again only when it changes.
    FlatColor f = Resolve<K>(p, lines[0].diffuse, lines[0].specular);
    for (const FlatLine* line = lines; line != lines + count; ++line) {
        LineAxes l;
        if (!Orient(line->x0, line->y0, line->x1, line->y1, l))
            continue;
        if (line->diffuse != f.diffuse || line->specular != f.specular)
            f = Resolve<K>(p, line->diffuse, line->specular);
        if (l.n0 == l.n1)
            UniformRun<K>(p, target, l, f);
        else
            Walk(p.scissor, l, [&](int x, int y, float) { Put<K>(p, target.At(x, y), f); });
    }
}

template <BlendKind K>
void ShadedLine(const Pipeline& p, const LineAxes& l, const Vertex& s, const Vertex& e)
{
    float as[kAttrCount], ae[kAttrCount];
    Attributes(s, false, as);
    Attributes(e, false, ae);
    const float flatSpec[4] = {s.specular[0], s.specular[1], s.specular[2], 0};
    const uint32_t flatDiffuse = Pack(s.color), flatSpecular = Pack(flatSpec);
    Walk(p.scissor, l, [&](int x, int y, float t) {
        float attrs[kAttrCount];
        for (int k = 0; k < kAttrCount; ++k)
            attrs[k] = as[k] + (ae[k] - as[k]) * t;
        ShadePixel<K>(p, x, y, attrs, false, flatDiffuse, flatSpecular);
    });
}

}  // namespace

void DrawLine(const Pipeline& p, const Vertex& a, const Vertex& b)
{
    LineAxes l;
    if (!Orient(a.x, a.y, b.x, b.y, l))
        return;
    const Vertex& s = l.reversed ? b : a;
    const Vertex& e = l.reversed ? a : b;
    switch (KindOf(p)) {
    case BlendKind::Off: ShadedLine<BlendKind::Off>(p, l, s, e); break;
    case BlendKind::Alpha: ShadedLine<BlendKind::Alpha>(p, l, s, e); break;
    case BlendKind::Generic: ShadedLine<BlendKind::Generic>(p, l, s, e); break;
    }
}

void DrawFlatLines(const Pipeline& p, const FlatLine* lines, int count)
{
    if (count <= 0)
        return;
    switch (KindOf(p)) {
    case BlendKind::Off: FlatLines<BlendKind::Off>(p, lines, count); break;
    case BlendKind::Alpha: FlatLines<BlendKind::Alpha>(p, lines, count); break;
    case BlendKind::Generic: FlatLines<BlendKind::Generic>(p, lines, count); break;
    }
}

}  // namespace gfx::raster
