#include "engine/os/gfx/rastershade.h"

#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define OSTRAND_GFX_AVX2 1
#endif

namespace gfx::raster {

namespace {

#ifdef OSTRAND_GFX_AVX2
// Every wider instruction set includes AVX2.
bool HasAvx2() { return WideRows() != nullptr; }
#endif

// ---- axis-aligned rectangles ----------------------------------------------------------------

// One axis of a rectangle: pixels first .. first + count - 1 sample texel coordinate
// t(c) = t0 + dt * (c - c0) on a texture `size` texels long.
struct Axis
{
    int first, count;
    float c0, t0, dt;
    int size;
    Address mode;

    float At(int k) const { return t0 + dt * (static_cast<float>(first + k) - c0); }
};

// Per column (or row) of a rectangle: the texel(s) it samples and, for bilinear, the weight.
struct Taps
{
    std::vector<int> i0, i1;
    std::vector<uint32_t> w;
};

#ifdef OSTRAND_GFX_AVX2
// BuildTaps for clamped addressing, eight pixels a step with the same float arithmetic. Steps with
// a coordinate outside the range FloorIndex keeps exact are left to the caller. Returns how many
// pixels it did.
__attribute__((target("avx2"))) int BuildClampedTapsAvx2(Taps& taps, const Axis& a, bool linear)
{
    const __m256 base = _mm256_set1_ps(a.t0), step = _mm256_set1_ps(a.dt), origin = _mm256_set1_ps(a.c0);
    const __m256 half = _mm256_set1_ps(linear ? 0.5f : 0.0f), low = _mm256_set1_ps(-1e9f), high = _mm256_set1_ps(1e9f);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), c256 = _mm256_set1_ps(256.0f);
    const __m256i last = _mm256_set1_epi32(a.size - 1), none = _mm256_setzero_si256(), next = _mm256_set1_epi32(1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int k = 0;
    for (; k + 8 <= a.count; k += 8) {
        const __m256 c = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(a.first + k), lanes));
        const __m256 t = _mm256_add_ps(base, _mm256_mul_ps(step, _mm256_sub_ps(c, origin)));
        const __m256 f = linear ? _mm256_sub_ps(t, half) : t;
        const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(f, low, _CMP_GT_OQ), _mm256_cmp_ps(f, high, _CMP_LE_OQ));
        if (_mm256_movemask_ps(inRange) != 0xFF)
            break;
        __m256i b = _mm256_cvttps_epi32(f);
        const __m256 below = _mm256_cmp_ps(f, _mm256_cvtepi32_ps(b), _CMP_LT_OQ);
        b = _mm256_add_epi32(b, _mm256_castps_si256(below));  // all ones is minus one
        auto clamp = [&](__m256i i) __attribute__((target("avx2"))) { return _mm256_min_epi32(_mm256_max_epi32(i, none), last); };
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(taps.i0.data() + k), clamp(b));
        if (!linear)
            continue;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(taps.i1.data() + k), clamp(_mm256_add_epi32(b, next)));
        const __m256 fraction = _mm256_sub_ps(f, _mm256_cvtepi32_ps(b));
        const __m256 valid = _mm256_and_ps(_mm256_cmp_ps(fraction, zero, _CMP_GE_OQ), _mm256_cmp_ps(fraction, one, _CMP_LT_OQ));
        const __m256i w = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(fraction, c256)), _mm256_castps_si256(valid));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(taps.w.data() + k), w);
    }
    return k;
}
#endif

// The taps of every pixel of an axis; the second texel and the weight only for bilinear filtering.
void BuildTaps(Taps& taps, const Axis& a, bool linear)
{
    taps.i0.resize(a.count);
    if (linear) {
        taps.i1.resize(a.count);
        taps.w.resize(a.count);
    }
    int k = 0;
#ifdef OSTRAND_GFX_AVX2
    if (a.mode == Address::Clamp && HasAvx2())
        k = BuildClampedTapsAvx2(taps, a, linear);
#endif
    for (; k < a.count; ++k) {
        const float t = a.At(k);
        if (!linear) {
            taps.i0[k] = Wrap(FloorIndex(t), a.size, a.mode);
            continue;
        }
        const float f = t - 0.5f;
        const int b = FloorIndex(f);
        taps.i0[k] = Wrap(b, a.size, a.mode);
        taps.i1[k] = Wrap(b + 1, a.size, a.mode);
        taps.w[k] = Weight(f);
    }
}

// The texel of the axis's first pixel when the axis maps one texel to each pixel in order, else -1.
// Decided without building taps: with a step of exactly one and every term a multiple of 1/256 well
// inside float precision, t(first + k) is t(first) + k with no rounding at all, so the indices
// count up by one and weights stay what the first pixel's are. Bilinear filtering reads the texel
// alone when t - 1/2 is whole. Axes this misses take the general route, which finds the rest.
int UnitStart(const Axis& a, bool linear)
{
    // Below 2^14 the sums here keep 8 fraction bits within float's 24-bit significand.
    constexpr float kExact = 1 << 14;
    auto onGrid = [](float f) { return std::fabs(f) < kExact && std::floor(f * 256.0f) == f * 256.0f; };
    if (a.dt != 1.0f || !onGrid(a.c0) || !onGrid(a.t0) || std::abs(a.first) >= kExact ||
        std::abs(a.first + a.count) >= kExact)
        return -1;
    const float f = linear ? a.At(0) - 0.5f : a.At(0);
    if (linear && f != std::floor(f))
        return -1;
    const int start = FloorIndex(f);
    return start >= 0 && start + a.count <= a.size ? start : -1;
}

// True when the first `n` indices count up by one.
bool Consecutive(const std::vector<int>& i, int n)
{
    for (int x = 1; x < n; ++x)
        if (i[x] != i[0] + x)
            return false;
    return true;
}

// The texture row each target row of a rectangle reads: listed in `index`, or when that is null
// `first` and each next one `step` further.
struct RowMap
{
    const int* index;
    int first;
    ptrdiff_t step;
};

// One texel per pixel across, texels col0 onwards of the rows `rows` gives: the unscaled sprite
// case, a row of a 32-bit texture at a time.
template <BlendKind K>
void FillUnscaled(const Pipeline& p, const Rect& r, int col0, const RowMap& rows, uint32_t diffuse, uint32_t specular)
{
    const Surface& t = *p.texture;
    const bool opaqueTexture = t.GetFormat() == Format::X8R8G8B8;
    const bool testMoot = AlphaTestIsMoot(p, K) || (opaqueTexture && p.identityCombine &&
                                                    Passes<int>(p.alphaFunc, 255, p.alphaRef));
    const bool plainCopy = (K == BlendKind::Off || (K == BlendKind::Alpha && opaqueTexture)) && testMoot &&
                           p.identityCombine;
    const bool alphaRow = K == BlendKind::Alpha && testMoot && TintsAlphaOnly(p, diffuse, specular);
    const bool addRow = K == BlendKind::Generic && testMoot && AddsBySourceAlpha(p) &&
                        (p.identityCombine || (p.standardModulate && !(p.specular && (specular & 0xFFFFFF))));
    // Texels whose alpha bytes are all set need none set: copied as they are.
    const uint32_t orMask = opaqueTexture && !t.AlphaBytesOpaque() ? 0xFF000000u : 0;
    const int n = r.Width(), height = r.Height();
    // Rows by pitch from the first: the row calls below could otherwise make the compiler fetch
    // the surfaces' pixel addresses again for every row.
    uint32_t* const target = reinterpret_cast<uint32_t*>(p.target->Row(r.top)) + r.left;
    const uint32_t* const texture = reinterpret_cast<const uint32_t*>(t.Row(0)) + col0;
    const ptrdiff_t targetPitch = p.target->Pitch() / 4, texturePitch = t.Pitch() / 4;
    // Texture rows evenly spaced (one a row, the usual case): the whole block in one call.
    ptrdiff_t step = rows.step;
    bool even = true;
    if (rows.index) {
        step = height > 1 ? rows.index[1] - rows.index[0] : 0;
        for (int k = 2; k < height && even; ++k)
            even = rows.index[k] - rows.index[k - 1] == step;
    }
    auto rowIndex = [&rows, step](int k) { return rows.index ? rows.index[k] : rows.first + static_cast<int>(k * step); };
    const int block = even ? height : 1;
    if (plainCopy || alphaRow) {
        const uint32_t* const runs = alphaRow && !orMask && WideRows() ? RunsOf(t) : nullptr;
        for (int k = 0; k < height; k += block) {
            uint32_t* dst = target + k * targetPitch;
            const uint32_t* src = texture + rowIndex(k) * texturePitch;
            if (plainCopy) {
                CopyRows(dst, targetPitch, src, step * texturePitch, n, block, orMask);
                continue;
            }
            const TexelRuns rowRuns{runs ? runs + 4 * rowIndex(k) : nullptr, step, col0};
            BlendAlphaRows(dst, targetPitch, src, step * texturePitch, n, block, diffuse >> 24, orMask,
                           runs ? &rowRuns : nullptr);
        }
        return;
    }
    for (int k = 0; k < height; ++k) {
        uint32_t* dst = target + k * targetPitch;
        const uint32_t* src = texture + rowIndex(k) * texturePitch;
        if (addRow) {
            AddAlphaRow(dst, src, n, p.identityCombine ? 0xFFFFFFFFu : diffuse, orMask);
            continue;
        }
        for (int x = 0; x < n; ++x)
            Write<K>(p, dst + x, Combine(p, src[x] | orMask, diffuse, specular));
    }
}

// Any rectangle, a pixel at a time through its taps (unused without a texture), which start
// `dx` columns and `dy` rows before the rectangle.
template <BlendKind K>
void FillRect(const Pipeline& p, const Rect& r, const Taps& cols, const Taps& rows, uint32_t diffuse, uint32_t specular,
              int dx = 0, int dy = 0)
{
    const Surface* t = p.texture;
    const int n = r.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(p.target->Row(y)) + r.left;
        const int k = y - r.top + dy;
        if (!t) {
            const uint32_t color = Combine(p, 0xFFFFFFFFu, diffuse, specular);
            for (int x = 0; x < n; ++x)
                Write<K>(p, dst + x, color);
            continue;
        }
        if (!p.linear) {
            for (int x = 0; x < n; ++x)
                Write<K>(p, dst + x, Combine(p, Texel(*t, cols.i0[x + dx], rows.i0[k]), diffuse, specular));
            continue;
        }
        for (int x = 0; x < n; ++x) {
            const int c = x + dx;
            uint32_t texel = Bilinear(*t, cols.i0[c], cols.i1[c], rows.i0[k], rows.i1[k], cols.w[c], rows.w[k]);
            Write<K>(p, dst + x, Combine(p, texel, diffuse, specular));
        }
    }
}

// Calls fill with the pipeline's blend kind as a compile-time constant.
template <typename F>
void WithKind(const Pipeline& p, F&& fill)
{
    switch (KindOf(p)) {
    case BlendKind::Off: fill(std::integral_constant<BlendKind, BlendKind::Off>{}); break;
    case BlendKind::Alpha: fill(std::integral_constant<BlendKind, BlendKind::Alpha>{}); break;
    case BlendKind::Generic: fill(std::integral_constant<BlendKind, BlendKind::Generic>{}); break;
    }
}

// Fills the part `part` of `r` with the texture mapped by the two axes (which span `r`): one
// texel per pixel across when the axes allow it, else through taps for every column and row. The
// way is chosen for the whole of `r`, so a part comes out as it does drawn with the rest.
// False, drawing nothing, when the rectangle is better drawn as its two triangles.
bool FillMapped(const Pipeline& p, const Rect& r, const Rect& part, const Axis& across, const Axis& down,
                uint32_t diffuse, uint32_t specular)
{
    static thread_local Taps cols, rows;
    const int dx = part.left - r.left, dy = part.top - r.top;
    const bool wide = BytesPerPixel(p.texture->GetFormat()) == 4;
    const int col0 = wide ? UnitStart(across, p.linear) : -1;
    // Rows can be scaled under point sampling; bilinear needs them on texel centres too.
    const int row0 = col0 >= 0 ? UnitStart(down, p.linear) : -1;
    if (row0 >= 0 || (col0 >= 0 && !p.linear)) {
        RowMap map{nullptr, row0 + dy, 1};
        if (row0 < 0) {
            BuildTaps(rows, down, false);
            map.index = rows.i0.data() + dy;
        }
        WithKind(p, [&](auto k) { FillUnscaled<decltype(k)::value>(p, part, col0 + dx, map, diffuse, specular); });
        return true;
    }
    BuildTaps(cols, across, p.linear);
    BuildTaps(rows, down, p.linear);
    Pipeline exact = p;
    // Every pixel centre on a texel centre: bilinear sampling is the texel itself.
    auto centred = [](const Taps& t) { return std::all_of(t.w.begin(), t.w.end(), [](uint32_t w) { return w == 0; }); };
    if (p.linear && centred(cols) && centred(rows))
        exact.linear = false;
    if (wide && !exact.linear && Consecutive(cols.i0, r.Width())) {
        const int first = cols.i0[0] + dx;
        const RowMap map{rows.i0.data() + dy, 0, 0};
        WithKind(p, [&](auto k) { FillUnscaled<decltype(k)::value>(p, part, first, map, diffuse, specular); });
        return true;
    }
    // Scaled under bilinear filtering: the row kernels sample the two triangles faster than the
    // taps can be read one pixel at a time.
    if (exact.linear && wide && p.addressU == Address::Clamp && p.addressV == Address::Clamp && WideRows() &&
        RowWise(p, KindOf(p), diffuse, specular))
        return false;
    WithKind(p, [&](auto k) { FillRect<decltype(k)::value>(exact, part, cols, rows, diffuse, specular, dx, dy); });
    return true;
}

bool SameColors(const Vertex v[4])
{
    for (int i = 1; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            if (v[i].color[c] != v[0].color[c] || (c < 3 && v[i].specular[c] != v[0].specular[c]))
                return false;
    return true;
}

}  // namespace

bool DrawRect(const Pipeline& p, const Vertex v[4])
{
    if (FadedOut(p, {&v[0], &v[1], &v[2], &v[3]}))
        return true;
    if (p.z || !SameColors(v))
        return false;
    int64_t X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        if (!InRange(v[i]) || v[i].rhw != v[0].rhw)
            return false;
        X[i] = Snap(v[i].x);
        Y[i] = Snap(v[i].y);
    }
    const bool layoutA = Y[0] == Y[1] && Y[2] == Y[3] && X[0] == X[3] && X[1] == X[2];
    const bool layoutB = X[0] == X[1] && X[2] == X[3] && Y[0] == Y[3] && Y[1] == Y[2];
    if (!layoutA && !layoutB)
        return false;
    const int64_t xl = std::min(X[0], X[2]), xr = std::max(X[0], X[2]);
    const int64_t yt = std::min(Y[0], Y[2]), yb = std::max(Y[0], Y[2]);
    if (xl == xr || yt == yb)
        return true;
    // Texture coordinates must vary along one axis each.
    Setup setup{X[0] / kSnap, Y[0] / kSnap, X[1] / kSnap, Y[1] / kSnap, X[2] / kSnap, Y[2] / kSnap, 0};
    setup.area = static_cast<float>(static_cast<double>((X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0])) /
                                    (kSnap * kSnap));
    const Plane pu = setup.Make(v[0].u, v[1].u, v[2].u), pv = setup.Make(v[0].v, v[1].v, v[2].v);
    if (pu.dy != 0 || pv.dx != 0)
        return false;
    // Left and top edges are in, right and bottom edges out: the same pixels as two triangles.
    Rect r{static_cast<int>(CeilDiv(xl, 256)), static_cast<int>(CeilDiv(yt, 256)),
           static_cast<int>(CeilDiv(xr, 256)), static_cast<int>(CeilDiv(yb, 256))};
    r = Intersect(r, p.scissor);
    const Rect part = Intersect(r, p.limit);
    if (part.IsEmpty())
        return true;
    const uint32_t diffuse = Pack(v[0].color);
    const float specularRgb[4] = {v[0].specular[0], v[0].specular[1], v[0].specular[2], 0};
    const uint32_t specular = Pack(specularRgb);
    if (!p.texture) {
        static const Taps none;
        WithKind(p, [&](auto k) { FillRect<decltype(k)::value>(p, part, none, none, diffuse, specular); });
        return true;
    }
    const int tw = p.texture->Width(), th = p.texture->Height();
    const float w = static_cast<float>(tw), h = static_cast<float>(th);
    const Axis across{r.left, r.Width(), setup.x0, v[0].u * w, pu.dx * w, tw, p.addressU};
    const Axis down{r.top, r.Height(), setup.y0, v[0].v * h, pv.dy * h, th, p.addressV};
    return FillMapped(p, r, part, across, down, diffuse, specular);
}

}  // namespace gfx::raster
