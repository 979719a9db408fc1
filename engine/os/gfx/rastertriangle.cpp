#include "engine/os/gfx/rastershade.h"

#include <cstring>
#include <optional>
#include <vector>

namespace gfx::raster {

namespace {

// Spans over a 32-bit texture with clamped addressing, their coordinates (in texels) stepped in
// 16.16 fixed point: the common case of rotated and scaled sprites. What every span of a triangle
// shares (the texture, the steps, the way pixels are written) is settled once, not once a row.
template <BlendKind K>
class ClampedSpans
{
public:
    ClampedSpans(const Pipeline& p, float du, float dv, uint32_t diffuse, uint32_t specular)
        : mP(p), mMoot(AlphaTestIsMoot(p, K)), mRowWise(RowWise(p, K, diffuse, specular)),
          mTexels(TexelsOf(p, mRowWise)), mShift(p.linear ? 0.5f : 0.0f), mDfu(Fixed(du)), mDfv(Fixed(dv)),
          mDiffuse(diffuse), mSpecular(specular), mAlpha(p.identityCombine ? 255 : diffuse >> 24)
    {
    }

    // Pixels left .. right of `row`, the first at texel coordinate (u, v) stepped `skip` times.
    void Draw(uint32_t* row, int64_t left, int64_t right, float u, float v, int64_t skip)
    {
        const uint32_t fu = Fixed(u - mShift) + mDfu * static_cast<uint32_t>(skip);
        const uint32_t fv = Fixed(v - mShift) + mDfv * static_cast<uint32_t>(skip);
        const int n = static_cast<int>(right - left + 1);
        uint32_t* dst = row + left;
        if (mRowWise && K == BlendKind::Alpha) {
            if (mPending == kBatch)
                Flush();
            mBatch[mPending++] = {dst, n, fu, fv};
            return;
        }
        if (mRowWise) {
            constexpr int kChunk = 256;
            uint32_t buffer[kChunk];
            for (int x = 0; x < n; x += kChunk) {
                const int m = std::min(kChunk, n - x);
                SampleRow(mTexels, fu + mDfu * static_cast<uint32_t>(x), fv + mDfv * static_cast<uint32_t>(x), mDfu,
                          mDfv, m, buffer);
                std::memcpy(dst + x, buffer, static_cast<size_t>(m) * 4);
            }
            return;
        }
        for (int x = 0; x < n; ++x) {
            const uint32_t texel = ClampedTexel(mTexels, static_cast<int32_t>(fu + mDfu * static_cast<uint32_t>(x)),
                                                static_cast<int32_t>(fv + mDfv * static_cast<uint32_t>(x)));
            const uint32_t color = Combine(mP, texel, mDiffuse, mSpecular);
            if (mMoot)
                BlendInto<K>(mP, dst + x, color);
            else
                Write<K>(mP, dst + x, color);
        }
    }

    // Draws the spans Draw has kept back: call before anything else draws.
    void Flush()
    {
        SampleBlendSpans(mTexels, mBatch, mPending, mDfu, mDfv, mAlpha);
        mPending = 0;
    }

private:
    // The quads only for the row kernels, which alone read them.
    static ClampedTexels TexelsOf(const Pipeline& p, bool rowWise)
    {
        const Surface& t = *p.texture;
        const uint32_t orMask = t.GetFormat() == Format::X8R8G8B8 ? 0xFF000000u : 0;
        return {reinterpret_cast<const uint32_t*>(t.Row(0)), t.Pitch() / 4, t.Width(), t.Height(), orMask, p.linear,
                rowWise && p.linear && WideRows() ? QuadsOf(t, orMask) : nullptr};
    }
    static uint32_t Fixed(float f)
    {
        return static_cast<uint32_t>(static_cast<int32_t>(std::clamp(f, -30000.0f, 30000.0f) * 65536.0f));
    }

    const Pipeline& mP;
    const bool mMoot, mRowWise;
    const ClampedTexels mTexels;
    const float mShift;
    const uint32_t mDfu, mDfv, mDiffuse, mSpecular, mAlpha;
    // Blended spans are kept back and drawn together, so that the kernel settles what they share
    // once for many rows.
    static constexpr int kBatch = 64;
    SampledSpan mBatch[kBatch];
    int mPending = 0;
};

// floor(p / d) for p = p0, p0 + step, p0 + 2 step, ... (d > 0) with one division up front: the
// remainder is carried from row to row.
struct EdgeWalk
{
    int64_t q = 0, r = 0, stepQ = 0, stepR = 0, d = 1;

    void Start(int64_t p0, int64_t step, int64_t divisor)
    {
        d = divisor;
        q = FloorDiv(p0, d);
        r = p0 - q * d;
        stepQ = FloorDiv(step, d);
        stepR = step - stepQ * d;
    }
    void Next()
    {
        r += stepR;
        // Without a branch: on a sloped edge the carry comes as often as not. q takes its step
        // and the carry at once: stepped alike, q and r are paired by the compiler in a vector
        // that goes through memory from row to row.
        const int64_t carry = r >= d;
        q += stepQ + carry;
        r -= d & -carry;
    }
};

// The pixels of a triangle row by row: edge i runs from vertex i to vertex i+1 and
// E(P) = A Px + B Py + C is positive inside; M is 1 on edges that own no pixel centres on them.
struct TriangleRows
{
    int64_t minY, maxY;

    // Each row's span within [left, right].
    TriangleRows(const int64_t A[3], const int64_t B[3], const int64_t C[3], const int64_t M[3], int64_t top,
                 int64_t bottom, int64_t left, int64_t right)
        : minY(top), maxY(bottom)
    {
        // A level edge bounds the rows alone: B y 256 + C >= M above or below it.
        for (int i = 0; i < 3; ++i) {
            if (A[i] == 0 && B[i] > 0)
                minY = std::max(minY, CeilDiv(M[i] - C[i], B[i] * 256));
            else if (A[i] == 0)
                maxY = std::min(maxY, FloorDiv(C[i] - M[i], -B[i] * 256));
        }
        if (minY > maxY)
            return;
        // Sloped edges bound each row at floor((B y 256 + C - M) / (|A| 256)): from the left when A is
        // positive (negated), from the right when negative. The A of the three edges add up to
        // zero, so one side has one edge and the other one or two.
        EdgeWalk lefts[2], rights[2];
        int leftCount = 0, rightCount = 0;
        for (int i = 0; i < 3; ++i) {
            if (A[i] == 0)
                continue;
            EdgeWalk& w = A[i] > 0 ? lefts[leftCount++] : rights[rightCount++];
            w.Start(B[i] * minY * 256 + C[i] - M[i], B[i] * 256, (A[i] > 0 ? A[i] : -A[i]) * 256);
        }
        sLefts.resize(static_cast<size_t>(maxY - minY + 1));
        sRights.resize(sLefts.size());
        if (leftCount == 2)
            Walk<2, 1>(lefts[0], lefts[1], rights[0], rights[1], left, right);
        else if (rightCount == 2)
            Walk<1, 2>(lefts[0], lefts[1], rights[0], rights[1], left, right);
        else
            Walk<1, 1>(lefts[0], lefts[1], rights[0], rights[1], left, right);
    }

    int64_t Left(int64_t y) const { return sLefts[static_cast<size_t>(y - minY)]; }
    int64_t Right(int64_t y) const { return sRights[static_cast<size_t>(y - minY)]; }

private:
    // The rows' bounds from L left and R right edges (the second of a side unused when that side
    // has one), walked side by side so that their carries overlap, each walk a value of its own
    // that stays in registers.
    template <int L, int R>
    static void Walk(EdgeWalk l0, EdgeWalk l1, EdgeWalk r0, EdgeWalk r1, int64_t left, int64_t right)
    {
        // Through plain pointers: the stores could otherwise alias the vectors' own fields.
        int64_t* const froms = sLefts.data();
        int64_t* const tos = sRights.data();
        const size_t rows = sLefts.size();
        for (size_t k = 0; k < rows; ++k) {
            int64_t from = std::max(left, -l0.q), to = std::min(right, r0.q);
            l0.Next();
            r0.Next();
            if constexpr (L == 2) {
                from = std::max(from, -l1.q);
                l1.Next();
            }
            if constexpr (R == 2) {
                to = std::min(to, r1.q);
                r1.Next();
            }
            froms[k] = from;
            tos[k] = to;
        }
    }

    // Kept from triangle to triangle: most are a few dozen rows and should not allocate.
    static thread_local inline std::vector<int64_t> sLefts, sRights;
};

template <BlendKind K>
void FillTriangle(const Pipeline& p, const Vertex* v[3])
{
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = Snap(v[i]->x);
        Y[i] = Snap(v[i]->y);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    int64_t A[3], B[3], C[3], M[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        A[i] = -(Y[j] - Y[i]);
        B[i] = X[j] - X[i];
        C[i] = -B[i] * Y[i] - A[i] * X[i];
        const bool topLeft = A[i] > 0 || (A[i] == 0 && B[i] > 0);
        M[i] = topLeft ? 0 : 1;
    }
    const Rect& s = p.scissor;
    const Rect& lim = p.limit;
    TriangleRows rows(A, B, C, M,
                      std::max<int64_t>({s.top, lim.top, CeilDiv(std::min({Y[0], Y[1], Y[2]}), 256)}),
                      std::min<int64_t>({s.bottom - 1, lim.bottom - 1, FloorDiv(std::max({Y[0], Y[1], Y[2]}), 256)}),
                      s.left, s.right - 1);

    const bool perspective = v[0]->rhw != v[1]->rhw || v[0]->rhw != v[2]->rhw;
    Setup setup{X[0] / kSnap, Y[0] / kSnap, X[1] / kSnap, Y[1] / kSnap, X[2] / kSnap, Y[2] / kSnap, 0};
    setup.area = static_cast<float>(static_cast<double>(area) / (kSnap * kSnap));
    auto sameColors = [](const Vertex& a, const Vertex& b) {
        return std::equal(a.color, a.color + 4, b.color) && std::equal(a.specular, a.specular + 3, b.specular);
    };
    const bool plain = !perspective && !p.z && sameColors(*v[0], *v[1]) && sameColors(*v[0], *v[2]);
    float a0[kAttrCount], a1[kAttrCount], a2[kAttrCount];
    Attributes(*v[0], perspective, a0);
    Attributes(*v[1], perspective, a1);
    Attributes(*v[2], perspective, a2);
    // A plain triangle's pixels need the texture coordinates' planes alone.
    Plane planes[kAttrCount];
    for (int k = 0; k < kAttrCount; ++k)
        if (!plain || k == kU || k == kV)
            planes[k] = setup.Make(a0[k], a1[k], a2[k]);
    const uint32_t flatDiffuse = Pack(v[0]->color);
    const float flatSpec[4] = {v[0]->specular[0], v[0]->specular[1], v[0]->specular[2], 0};
    const uint32_t flatSpecular = Pack(flatSpec);
    const float tw = p.texture ? static_cast<float>(p.texture->Width()) : 0.0f;
    const float th = p.texture ? static_cast<float>(p.texture->Height()) : 0.0f;
    const float du = planes[kU].dx * tw, dv = planes[kV].dx * th;
    std::optional<ClampedSpans<K>> spans;
    if (plain && p.texture && BytesPerPixel(p.texture->GetFormat()) == 4 && p.addressU == Address::Clamp &&
        p.addressV == Address::Clamp)
        spans.emplace(p, du, dv, flatDiffuse, flatSpecular);

    for (int64_t y = rows.minY; y <= rows.maxY; ++y) {
        const int64_t left = rows.Left(y), right = rows.Right(y);
        // The attributes start at the span's own left and are stepped to the limit's, so that
        // each pixel gets the sums it gets unlimited.
        const int64_t from = std::max<int64_t>(left, lim.left), to = std::min<int64_t>(right, lim.right - 1);
        if (from > to)
            continue;
        if (plain) {
            // Only the texture coordinates vary: walk them alone.
            const float fx = static_cast<float>(left), fyy = static_cast<float>(y);
            float u = planes[kU].At(fx, fyy, setup.x0, setup.y0) * tw;
            float v = planes[kV].At(fx, fyy, setup.x0, setup.y0) * th;
            uint32_t* row = reinterpret_cast<uint32_t*>(p.target->Row(static_cast<int>(y)));
            if (spans) {
                spans->Draw(row, from, to, u, v, from - left);
                continue;
            }
            for (int64_t x = left; x < from; ++x)
                u += du, v += dv;
            for (int64_t x = from; x <= to; ++x, u += du, v += dv) {
                const uint32_t texel = p.texture ? Sample(p, u, v) : 0xFFFFFFFFu;
                Write<K>(p, row + x, Combine(p, texel, flatDiffuse, flatSpecular));
            }
            continue;
        }
        float attrs[kAttrCount];
        const float fy = static_cast<float>(y);
        for (int k = 0; k < kAttrCount; ++k)
            attrs[k] = planes[k].At(static_cast<float>(left), fy, setup.x0, setup.y0);
        for (int64_t x = left; x < from; ++x)
            for (int k = 0; k < kAttrCount; ++k)
                attrs[k] += planes[k].dx;
        for (int64_t x = from; x <= to; ++x) {
            ShadePixel<K>(p, static_cast<int>(x), static_cast<int>(y), attrs, perspective, flatDiffuse, flatSpecular);
            for (int k = 0; k < kAttrCount; ++k)
                attrs[k] += planes[k].dx;
        }
    }
    if (spans)
        spans->Flush();
}

}  // namespace

void DrawTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c)
{
    if (!InRange(a) || !InRange(b) || !InRange(c) || FadedOut(p, {&a, &b, &c}))
        return;
    const Vertex* v[3] = {&a, &b, &c};
    switch (KindOf(p)) {
    case BlendKind::Off: FillTriangle<BlendKind::Off>(p, v); break;
    case BlendKind::Alpha: FillTriangle<BlendKind::Alpha>(p, v); break;
    case BlendKind::Generic: FillTriangle<BlendKind::Generic>(p, v); break;
    }
}

}  // namespace gfx::raster
