#include "engine/os/gfx/device.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <xmmintrin.h>
#endif

#include "engine/os/gfx/driver.h"
#include "engine/os/gfx/raster.h"

namespace gfx {

namespace {

using raster::Vertex;

// A vertex before the viewport mapping: clip-space position plus its attributes.
struct ClipVertex
{
    float p[4];
    Vertex attrs;
};

float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF); }

void SetColors(Vertex& v, uint32_t diffuse, uint32_t specular)
{
    v.color[0] = Channel(diffuse, 16);
    v.color[1] = Channel(diffuse, 8);
    v.color[2] = Channel(diffuse, 0);
    v.color[3] = Channel(diffuse, 24);
    v.specular[0] = Channel(specular, 16);
    v.specular[1] = Channel(specular, 8);
    v.specular[2] = Channel(specular, 0);
}

// The colour the fixed-function lighting gives a vertex lit by the ambient light only.
uint32_t LitColor(const Material& m, uint32_t ambient)
{
    auto channel = [&](int i, int shift) {
        float v = m.emissive[i] + m.ambient[i] * Channel(ambient, shift) / 255.0f;
        v = std::clamp(v, 0.0f, 1.0f);
        return static_cast<uint32_t>(v * 255.0f + 0.5f);
    };
    uint32_t a = static_cast<uint32_t>(std::clamp(m.diffuse[3], 0.0f, 1.0f) * 255.0f + 0.5f);
    return a << 24 | channel(0, 16) << 16 | channel(1, 8) << 8 | channel(2, 0);
}

// One vertex as the caller gave it: its position in clip space (in pixels for screen vertices),
// its colours as ARGB and its texture coordinates.
struct InputVertex
{
    float p[4];
    uint32_t diffuse, specular;
    float u, v;
};

// Reads the vertices of one draw call.
struct VertexReader
{
    const uint8_t* bytes;
    uint32_t fvf;
    Matrix wvp;
    uint32_t unlit;  // the diffuse colour of vertices that carry none

    const uint8_t* At(int i) const { return bytes + static_cast<size_t>(i) * 32; }

    void Position(int i, float p[4]) const
    {
        float f[4];
        std::memcpy(f, At(i), sizeof f);
        if (fvf == kFvfScreen) {
            std::copy(f, f + 4, p);
            return;
        }
        ToClip(wvp.m, f[0], f[1], f[2], p);
    }

    // Clip-space position of one vertex (F = float) or of one per lane (F = __m128, with the
    // matrix's entries repeated in every lane).
    template <typename F>
    static void ToClip(const F (&m)[4][4], F x, F y, F z, F p[4])
    {
        for (int c = 0; c < 4; ++c)
            p[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c];
    }

    uint32_t Diffuse(int i) const { return fvf == kFvfNormal ? unlit : Field(i, 16); }
    uint32_t Specular(int i) const { return fvf == kFvfNormal ? 0 : Field(i, 20); }

    InputVertex operator[](int i) const
    {
        InputVertex out;
        Position(i, out.p);
        out.diffuse = Diffuse(i);
        out.specular = Specular(i);
        float uv[2];
        std::memcpy(uv, At(i) + 24, sizeof uv);
        out.u = uv[0], out.v = uv[1];
        return out;
    }

    bool AllWhite(int count) const
    {
        for (int i = 0; i < count; ++i)
            if (Diffuse(i) != 0xFFFFFFFFu)
                return false;
        return true;
    }

private:
    uint32_t Field(int i, int offset) const
    {
        uint32_t value;
        std::memcpy(&value, At(i) + offset, 4);
        return value;
    }
};

// The attributes the rasteriser interpolates, without the position.
Vertex Attributes(const InputVertex& in)
{
    Vertex v{};
    SetColors(v, in.diffuse, in.specular);
    v.u = in.u, v.v = in.v;
    return v;
}

// Maps clip-space positions to target pixels; screen vertices are there already.
class Projection
{
public:
    Projection(bool screen, const Viewport& vp)
        : mScreen(screen), mX(static_cast<float>(vp.x)), mY(static_cast<float>(vp.y)),
          mWidth(static_cast<float>(vp.width)), mHeight(static_cast<float>(vp.height)), mMinZ(vp.minZ),
          mDepth(vp.maxZ - vp.minZ)
    {
    }

    // x, y, z and 1 / w of a vertex in the target.
    struct Point
    {
        float x, y, z, rhw;
    };

    Point operator()(const float c[4]) const
    {
        if (mScreen)
            return {c[0], c[1], c[2], c[3]};
        const float rhw = 1.0f / c[3];
        return {X(c[0], rhw), Y(c[1], rhw), mMinZ + c[2] * rhw * mDepth, rhw};
    }

    // The formulas take one vertex (F = float) or one per lane (F = __m128) alike.
    template <typename F>
    static auto InDepthRange(F z, F w)
    {
        return (z >= 0.0f) & (z <= w) & (w > 0.0f);
    }
    template <typename F>
    F X(F clipX, F rhw) const
    {
        return mX + (clipX * rhw + 1.0f) * mWidth * 0.5f;
    }
    template <typename F>
    F Y(F clipY, F rhw) const
    {
        return mY + (1.0f - clipY * rhw) * mHeight * 0.5f;
    }

    bool Screen() const { return mScreen; }
    bool Inside(const float c[4]) const { return mScreen || InDepthRange(c[2], c[3]); }

    // The vertex with its attributes, in the target.
    Vertex operator()(const float c[4], Vertex v) const
    {
        const Point at = (*this)(c);
        v.x = at.x, v.y = at.y, v.z = at.z, v.rhw = at.rhw;
        return v;
    }

private:
    bool mScreen;
    float mX, mY, mWidth, mHeight, mMinZ, mDepth;
};

bool IdentityCombine(const raster::Pipeline& p, bool allWhite) { return p.standardModulate && allWhite && !p.specular; }

// Where the ends of a line of a line list land in the target, and whether both are inside the
// depth range.
struct LineLanding
{
    float ends[4];  // x0, y0, x1, y1
    bool inside;
};

// Line `line`, for any kind of vertex.
LineLanding Land(const VertexReader& in, const Projection& project, int line)
{
    float a[4], b[4];
    in.Position(2 * line, a);
    in.Position(2 * line + 1, b);
    const Projection::Point pa = project(a), pb = project(b);
    return {{pa.x, pa.y, pb.x, pb.y}, project.Inside(a) && project.Inside(b)};
}

#ifdef __SSE2__
// Lines `line` and `line` + 1 of vertices that are not screen vertices, one vertex per lane. Every
// lane rounds as the scalar code does (same operations in the same order), so the pixels do not
// depend on which of the two ran.
void LandTwo(const VertexReader& in, const __m128 (&wvp)[4][4], const Projection& project, int line,
             LineLanding out[2])
{
    const int i = 2 * line;
    __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(in.At(i)));
    __m128 y = _mm_loadu_ps(reinterpret_cast<const float*>(in.At(i + 1)));
    __m128 z = _mm_loadu_ps(reinterpret_cast<const float*>(in.At(i + 2)));
    __m128 unused = _mm_loadu_ps(reinterpret_cast<const float*>(in.At(i + 3)));
    _MM_TRANSPOSE4_PS(x, y, z, unused);
    __m128 c[4];
    VertexReader::ToClip(wvp, x, y, z, c);
    const __m128 rhw = _mm_div_ps(_mm_set1_ps(1.0f), c[3]);
    const __m128 screenX = project.X(c[0], rhw), screenY = project.Y(c[1], rhw);
    _mm_storeu_ps(out[0].ends, _mm_unpacklo_ps(screenX, screenY));
    _mm_storeu_ps(out[1].ends, _mm_unpackhi_ps(screenX, screenY));
    const int inside = _mm_movemask_ps(reinterpret_cast<__m128>(Projection::InDepthRange(c[2], c[3])));
    out[0].inside = (inside & 3) == 3;
    out[1].inside = (inside & 12) == 12;
}
#endif

// Each vertex of a line list belongs to one line, so it is read and projected once, in a pass of
// its own (four vertices at a time with SSE2). Lines of one colour without texture or depth (text)
// need neither their colours as floats nor per-line state: they go to the rasteriser in batches,
// flushed before any other line to keep the drawing order.
void DrawLineList(raster::Pipeline& p, const VertexReader& in, int count, const Projection& project)
{
    static thread_local std::vector<LineLanding> landings;
    static thread_local std::vector<raster::FlatLine> batch;
    const int lines = count / 2;
    landings.resize(static_cast<size_t>(lines));
    batch.resize(static_cast<size_t>(lines));
    int line = 0;
#ifdef __SSE2__
    if (!project.Screen()) {
        __m128 wvp[4][4];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                wvp[r][c] = _mm_set1_ps(in.wvp.m[r][c]);
        for (; line + 2 <= lines; line += 2)
            LandTwo(in, wvp, project, line, &landings[line]);
    }
#endif
    for (; line < lines; ++line)
        landings[line] = Land(in, project, line);

    raster::FlatLine* const flat = batch.data();
    int flatCount = 0;
    const bool flatPossible = !p.texture && !p.z;
    bool identityKnown = false;
    for (line = 0; line < lines; ++line) {
        const LineLanding& l = landings[line];
        if (!l.inside)
            continue;
        const int i = 2 * line;
        const uint32_t diffuse = in.Diffuse(i), specular = in.Specular(i) & 0xFFFFFF;
        if (flatPossible && diffuse == in.Diffuse(i + 1) && specular == (in.Specular(i + 1) & 0xFFFFFF)) {
            flat[flatCount++] = {l.ends[0], l.ends[1], l.ends[2], l.ends[3], diffuse, specular};
            continue;
        }
        raster::DrawFlatLines(p, flat, flatCount);
        flatCount = 0;
        if (!identityKnown) {
            p.identityCombine = IdentityCombine(p, in.AllWhite(count));
            identityKnown = true;
        }
        const InputVertex va = in[i], vb = in[i + 1];
        raster::DrawLine(p, project(va.p, Attributes(va)), project(vb.p, Attributes(vb)));
    }
    raster::DrawFlatLines(p, flat, flatCount);
}

ClipVertex Interpolate(const ClipVertex& a, const ClipVertex& b, float t)
{
    ClipVertex out = a;
    for (int i = 0; i < 4; ++i)
        out.p[i] = a.p[i] + (b.p[i] - a.p[i]) * t;
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    for (int i = 0; i < 4; ++i)
        out.attrs.color[i] = mix(a.attrs.color[i], b.attrs.color[i]);
    for (int i = 0; i < 3; ++i)
        out.attrs.specular[i] = mix(a.attrs.specular[i], b.attrs.specular[i]);
    out.attrs.u = mix(a.attrs.u, b.attrs.u);
    out.attrs.v = mix(a.attrs.v, b.attrs.v);
    return out;
}

// Clips a polygon against the near (z >= 0) and far (z <= w) planes.
std::vector<ClipVertex> ClipDepth(std::vector<ClipVertex> poly)
{
    auto near = [](const ClipVertex& v) { return v.p[2]; };
    auto far = [](const ClipVertex& v) { return v.p[3] - v.p[2]; };
    for (auto distance : {+near, +far}) {
        std::vector<ClipVertex> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % poly.size()];
            const float da = distance(a), db = distance(b);
            if (da >= 0)
                out.push_back(a);
            if ((da >= 0) != (db >= 0))
                out.push_back(Interpolate(a, b, da / (da - db)));
        }
        poly = std::move(out);
    }
    return poly;
}

}  // namespace

Device::Device(std::shared_ptr<Surface> target)
{
    SetRenderTarget(std::move(target));
}

Result Device::SetRenderTarget(std::shared_ptr<Surface> target)
{
    if (!target || BytesPerPixel(target->GetFormat()) != 4)
        return Result::InvalidParams;
    mTarget = std::move(target);
    mZ = {};
    mZUniform = true;
    mZValue = 1.0f;
    mViewport = {0, 0, mTarget->Width(), mTarget->Height(), 0, 1};
    return Result::Ok;
}

Result Device::BeginScene()
{
    if (Driver::Take(Driver::Get().faults.beginSceneLost) || mTarget->IsLost())
        return Result::SurfaceLost;
    mInScene = true;
    return Result::Ok;
}

Result Device::EndScene()
{
    if (!mInScene)
        return Result::NoScene;
    mInScene = false;
    return Result::Ok;
}

Result Device::SetViewport(const Viewport& viewport)
{
    if (Driver::Take(Driver::Get().faults.refuseViewport))
        return Result::InvalidParams;
    if (viewport.x < 0 || viewport.y < 0 || viewport.width < 0 || viewport.height < 0 ||
        viewport.x + viewport.width > mTarget->Width() || viewport.y + viewport.height > mTarget->Height())
        return Result::InvalidParams;
    mViewport = viewport;
    return Result::Ok;
}

Result Device::ClearZ(float z)
{
    // Most frames draw nothing with depth: a buffer already clear to this depth stays as it is.
    if (mZUniform && mZValue == z)
        return Result::Ok;
    const bool whole = mViewport.x == 0 && mViewport.y == 0 && mViewport.width == mTarget->Width() &&
                       mViewport.height == mTarget->Height();
    if (whole && mZ.empty()) {
        mZValue = z;
        return Result::Ok;
    }
    Depths();
    mZUniform = whole;
    mZValue = z;
    for (int y = mViewport.y; y < mViewport.y + mViewport.height; ++y)
        std::fill_n(mZ.begin() + static_cast<ptrdiff_t>(y) * mTarget->Width() + mViewport.x, mViewport.width, z);
    return Result::Ok;
}

void Device::SetTransform(Transform which, const Matrix& matrix)
{
    mTransforms[static_cast<int>(which)] = matrix;
    mWorldViewProjection = mTransforms[0] * mTransforms[1] * mTransforms[2];
}

float* Device::Depths()
{
    if (mZ.empty())
        mZ.assign(static_cast<size_t>(mTarget->Width()) * mTarget->Height(), mZValue);
    return mZ.data();
}

const Matrix& Device::GetTransform(Transform which) const
{
    return mTransforms[static_cast<int>(which)];
}

Result Device::DrawPrimitive(int type, uint32_t fvf, const void* vertices, int count)
{
    if (Driver::Take(Driver::Get().faults.drawOutOfVideoMemory))
        return Result::OutOfVideoMemory;
    if (!mInScene)
        return Result::NoScene;
    if (mTarget->IsLost())
        return Result::SurfaceLost;
    if (fvf != kFvfLit && fvf != kFvfScreen && fvf != kFvfNormal)
        return Result::InvalidParams;
    if (type != static_cast<int>(Primitive::LineList) && type != static_cast<int>(Primitive::TriangleList) &&
        type != static_cast<int>(Primitive::TriangleFan))
        return Result::InvalidParams;
    if (!vertices || count <= 0)
        return Result::Ok;
    if (mRecording) {
        Record(type, fvf, vertices, count);
        return Result::Ok;
    }
    Rasterise(CurrentState(), type, fvf, vertices, count, mTarget->Bounds());
    return Result::Ok;
}

Device::DrawState Device::CurrentState() const
{
    return {states, stage, mViewport, mWorldViewProjection,
            states.lighting ? LitColor(mMaterial, states.ambient) : 0xFFFFFFFFu,
            mTexture && !mTexture->IsLost() ? mTexture : nullptr};
}

void Device::Rasterise(const DrawState& d, int type, uint32_t fvf, const void* vertices, int count, const Rect& limit)
{
    const RenderStates& states = d.states;
    const StageStates& stage = d.stage;
    const Viewport& mViewport = d.viewport;
    raster::Pipeline p;
    p.target = mTarget.get();
    p.scissor = Intersect({mViewport.x, mViewport.y, mViewport.x + mViewport.width, mViewport.y + mViewport.height},
                          mTarget->Bounds());
    // Depth is tested and written only with the z-buffer enabled, as on the real device.
    if (states.zEnable) {
        p.z = Depths();
        p.zStride = mTarget->Width();
        p.zTest = true;
        p.zWrite = states.zWrite;
        if (p.zWrite)
            mZUniform = false;
    }
    p.zFunc = states.zFunc;
    p.texture = d.texture;
    p.limit = limit;
    p.linear = stage.magFilter == Filter::Linear;
    p.addressU = stage.addressU;
    p.addressV = stage.addressV;
    p.stage = stage;
    p.gouraud = states.shade == Shade::Gouraud;
    p.specular = states.specular && fvf != kFvfNormal;
    p.alphaTest = states.alphaTest;
    p.alphaFunc = states.alphaFunc;
    p.alphaRef = states.alphaRef;
    p.blend = states.alphaBlend;
    p.srcBlend = states.srcBlend;
    p.dstBlend = states.dstBlend;

    const StageStates& s = stage;
    p.standardModulate = s.colorOp == Op::Modulate && s.alphaOp == Op::Modulate &&
                        s.colorArg1.source == Source::Texture && !s.colorArg1.alphaReplicate &&
                        s.colorArg2.source == Source::Current && !s.colorArg2.alphaReplicate &&
                        s.alphaArg1.source == Source::Texture && !s.alphaArg1.alphaReplicate &&
                        s.alphaArg2.source == Source::Current && !s.alphaArg2.alphaReplicate;

    const VertexReader in{static_cast<const uint8_t*>(vertices), fvf, d.wvp, d.unlit};
    const Projection projection(fvf == kFvfScreen, mViewport);
    if (type == static_cast<int>(Primitive::LineList)) {
        // A line's pixels do not depend on where it is cut off.
        p.scissor = Intersect(p.scissor, limit);
        DrawLineList(p, in, count, projection);
        return;
    }

    // Reused between calls: most draws are a few vertices and should not allocate.
    static thread_local std::vector<ClipVertex> clip;
    clip.resize(count);
    bool allWhite = true;
    for (int i = 0; i < count; ++i) {
        const InputVertex v = in[i];
        std::copy(v.p, v.p + 4, clip[i].p);
        clip[i].attrs = Attributes(v);
        allWhite = allWhite && v.diffuse == 0xFFFFFFFFu;
    }
    p.identityCombine = IdentityCombine(p, allWhite);

    auto project = [&](const ClipVertex& c) { return projection(c.p, c.attrs); };
    auto inside = [&](const ClipVertex& c) { return projection.Inside(c.p); };

    auto triangle = [&](const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
        // Clipping against two planes adds at most two corners.
        Vertex v[5];
        size_t n = 0;
        if (inside(a) && inside(b) && inside(c)) {
            v[0] = project(a), v[1] = project(b), v[2] = project(c);
            n = 3;
        } else {
            for (const ClipVertex& cv : ClipDepth({a, b, c}))
                v[n++] = project(cv);
        }
        if (n < 3)
            return;
        const float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        // With y growing downward a positive area is clockwise on screen.
        if ((states.cull == Cull::Clockwise && area > 0) || (states.cull == Cull::CounterClockwise && area < 0))
            return;
        for (size_t i = 1; i + 1 < n; ++i)
            raster::DrawTriangle(p, v[0], v[i], v[i + 1]);
    };

    switch (static_cast<Primitive>(type)) {
    case Primitive::LineList:  // drawn above
        break;
    case Primitive::TriangleList:
        for (int i = 0; i + 2 < count; i += 3)
            triangle(clip[i], clip[i + 1], clip[i + 2]);
        break;
    case Primitive::TriangleFan:
        if (count == 4 && states.cull == Cull::None && inside(clip[0]) && inside(clip[1]) && inside(clip[2]) &&
            inside(clip[3])) {
            // A sprite: projected once, filled as a rectangle when it is one, else as its two triangles.
            const Vertex quad[4] = {project(clip[0]), project(clip[1]), project(clip[2]), project(clip[3])};
            if (!raster::DrawRect(p, quad)) {
                raster::DrawTriangle(p, quad[0], quad[1], quad[2]);
                raster::DrawTriangle(p, quad[0], quad[2], quad[3]);
            }
            break;
        }
        for (int i = 1; i + 1 < count; ++i)
            triangle(clip[0], clip[i], clip[i + 1]);
        break;
    }
}

}  // namespace gfx

// ---- frames drawn in parts --------------------------------------------------------------------

namespace gfx {

namespace {

// A 64-bit digest of runs of 32 bytes (a vertex), in four lanes whose multiplications overlap; the
// lanes and the length are folded together only at the end.
class Digest
{
public:
    // `size` is a multiple of 32.
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        auto step = [](uint64_t lane, const uint8_t* at) {
            uint64_t word;
            std::memcpy(&word, at, 8);
            return std::rotl(lane ^ word, 23) * 0x9E3779B97F4A7C15ull;
        };
        for (size_t i = 0; i + 32 <= size; i += 32) {
            mLanes[0] = step(mLanes[0], bytes + i);
            mLanes[1] = step(mLanes[1], bytes + i + 8);
            mLanes[2] = step(mLanes[2], bytes + i + 16);
            mLanes[3] = step(mLanes[3], bytes + i + 24);
        }
        mSize += size;
    }
    uint64_t Value() const
    {
        uint64_t hash = 0xCBF29CE484222325ull;
        for (uint64_t word : {mLanes[0], mLanes[1], mLanes[2], mLanes[3], uint64_t{mSize}}) {
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        return hash ^ (hash >> 29);
    }

private:
    uint64_t mLanes[4] = {0xCBF29CE484222325ull, 0xCBF29CE484222324ull, 0xCBF29CE484222327ull, 0xCBF29CE484222326ull};
    size_t mSize = 0;
};

uint64_t ArgBits(const Arg& a) { return static_cast<uint64_t>(a.source) << 1 | a.alphaReplicate; }

uint64_t Pair(int high, int low) { return static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | static_cast<uint32_t>(low); }

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Everything of a draw but its vertices that decides its pixels, a word at a time: field by field,
// as the structures have padding, whose bytes mean nothing.
struct DrawWords
{
    uint64_t words[20];  // a multiple of four, as the digest takes them

    DrawWords(int type, uint32_t fvf, const RenderStates& s, const StageStates& t, const Viewport& vp,
              const Rect& scissor, const Matrix& wvp, uint32_t unlit, const Surface* texture)
    {
        words[0] = static_cast<uint64_t>(type) << 32 | fvf;
        words[1] = uint64_t{s.alphaBlend} | uint64_t{s.alphaTest} << 1 | uint64_t{s.zEnable} << 2 |
                   uint64_t{s.zWrite} << 3 | uint64_t{s.lighting} << 4 | uint64_t{s.specular} << 5 |
                   static_cast<uint64_t>(s.srcBlend) << 8 | static_cast<uint64_t>(s.dstBlend) << 16 |
                   static_cast<uint64_t>(s.alphaFunc) << 24 | static_cast<uint64_t>(s.zFunc) << 32 |
                   static_cast<uint64_t>(s.cull) << 40 | static_cast<uint64_t>(s.shade) << 48 |
                   static_cast<uint64_t>(s.alphaRef) << 56;
        words[2] = ArgBits(t.colorArg1) | ArgBits(t.colorArg2) << 16 | ArgBits(t.alphaArg1) << 32 |
                   ArgBits(t.alphaArg2) << 48;
        words[3] = static_cast<uint64_t>(t.colorOp) | static_cast<uint64_t>(t.alphaOp) << 8 |
                   static_cast<uint64_t>(t.minFilter) << 16 | static_cast<uint64_t>(t.magFilter) << 24 |
                   static_cast<uint64_t>(t.addressU) << 32 | static_cast<uint64_t>(t.addressV) << 40 |
                   uint64_t{texture != nullptr} << 48;
        words[4] = uint64_t{t.textureFactor} << 32 | unlit;
        words[5] = Pair(scissor.left, scissor.top);
        words[6] = Pair(scissor.right, scissor.bottom);
        // The viewport's mapping as well as its extent.
        words[7] = Pair(vp.x, vp.y);
        words[8] = Pair(vp.width, vp.height);
        words[9] = uint64_t{FloatBits(vp.minZ)} << 32 | FloatBits(vp.maxZ);
        // Screen vertices are in pixels already: the transform means nothing to them.
        if (fvf == kFvfScreen)
            std::fill_n(words + 10, 8, 0);
        else
            std::memcpy(words + 10, &wvp.m[0][0], sizeof wvp.m);
        words[18] = texture ? texture->Serial() : 0;
        words[19] = texture ? texture->Version() : 0;
    }
};

// The target pixels a draw can touch: its vertices' box, a pixel wider all round, within the
// scissor; the whole scissor when a vertex is behind the eye or outside the depth range.
Rect Reach(const VertexReader& in, int count, const Viewport& vp, const Rect& scissor)
{
    const Projection project(in.fvf == kFvfScreen, vp);
    const float(&m)[4][4] = in.wvp.m;
    float lowX = 1e30f, lowY = 1e30f, highX = -1e30f, highY = -1e30f;
    auto extend = [&](float x, float y) {
        lowX = std::min(lowX, x), highX = std::max(highX, x);
        lowY = std::min(lowY, y), highY = std::max(highY, y);
    };
    // A flat transform (what 2-D drawing uses: x and y from x and y alone, w = 1, depth from z
    // alone) maps the box of the vertices onto the box of its corners' images.
    const bool screen = in.fvf == kFvfScreen;
    const bool flat = screen || (m[0][3] == 0 && m[1][3] == 0 && m[2][3] == 0 && m[3][3] == 1 && m[2][0] == 0 &&
                                 m[2][1] == 0 && m[0][2] == 0 && m[1][2] == 0);
    if (flat) {
        float lowZ = 1e30f, highZ = -1e30f;
        for (int i = 0; i < count; ++i) {
            float f[3];
            std::memcpy(f, in.At(i), sizeof f);
            extend(f[0], f[1]);
            lowZ = std::min(lowZ, f[2]), highZ = std::max(highZ, f[2]);
        }
        if (!screen) {
            for (float z : {lowZ, highZ})
                if (!Projection::InDepthRange(z * m[2][2] + m[3][2], 1.0f))
                    return scissor;
            const float corners[4][2] = {{lowX, lowY}, {highX, lowY}, {lowX, highY}, {highX, highY}};
            lowX = lowY = 1e30f, highX = highY = -1e30f;
            for (const auto& c : corners)
                extend(project.X(c[0] * m[0][0] + c[1] * m[1][0] + m[3][0], 1.0f),
                       project.Y(c[0] * m[0][1] + c[1] * m[1][1] + m[3][1], 1.0f));
        }
    } else {
        for (int i = 0; i < count; ++i) {
            float c[4];
            in.Position(i, c);
            if (!project.Inside(c))
                return scissor;
            const Projection::Point at = project(c);
            extend(at.x, at.y);
        }
    }
    if (!(std::fabs(lowX) < 1e7f && std::fabs(lowY) < 1e7f && std::fabs(highX) < 1e7f && std::fabs(highY) < 1e7f))
        return scissor;
    // Truncation and the margins stand in for floor and ceil: a pixel more makes no difference.
    const Rect box{static_cast<int>(lowX) - 2, static_cast<int>(lowY) - 2, static_cast<int>(highX) + 3,
                   static_cast<int>(highY) + 3};
    return Intersect(box, scissor);
}

}  // namespace

void Device::Record(int type, uint32_t fvf, const void* vertices, int count)
{
    const DrawState state = CurrentState();
    const Rect scissor = Intersect({state.viewport.x, state.viewport.y, state.viewport.x + state.viewport.width,
                                    state.viewport.y + state.viewport.height},
                                   mTarget->Bounds());
    const VertexReader in{static_cast<const uint8_t*>(vertices), fvf, state.wvp, state.unlit};
    const Rect rect = Reach(in, count, state.viewport, scissor);

    Digest d;
    d.Add(vertices, static_cast<size_t>(count) * 32);
    const DrawWords words(type, fvf, state.states, state.stage, state.viewport, scissor, state.wvp, state.unlit,
                          state.texture);
    d.Add(words.words, sizeof words.words);
    mDigests.push_back({d.Value(), rect});
    // A frame that changes everything is drawn as it comes: only its digests are kept.
    if (mDrawThrough) {
        Rasterise(state, type, fvf, vertices, count, mTarget->Bounds());
        return;
    }
    // A texture held already stays where it is: no other can take its place in the meantime.
    if (state.texture && (mRecordedTextures.empty() || mRecordedTextures.back().get() != state.texture))
        mRecordedTextures.push_back(state.texture->weak_from_this().lock());
    mRecorded.push_back({state, type, fvf, count, mRecordedVertices.size(), rect});
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    mRecordedVertices.insert(mRecordedVertices.end(), bytes, bytes + static_cast<size_t>(count) * 32);
}

void Device::BeginFrame()
{
    mRecorded.clear();
    mRecordedTextures.clear();
    mRecordedVertices.clear();
    mDigests.clear();
    mDiff.SetSize(mTarget->Width(), mTarget->Height());
    // Written by someone who did not say where: nothing of the last frame can be trusted.
    if (mTarget->Version() != mSettledVersion)
        mDiff.Forget();
    mDrawThrough = mDiff.ChangesEverything();
    mRecording = true;
}

void Device::EndFrame(std::vector<Rect>& changed)
{
    changed.clear();
    if (!mRecording)
        return;
    mRecording = false;
    mDiff.Compare(mDigests, changed);
    Rect all{};
    for (const Rect& part : changed)
        all = all.IsEmpty() ? part : Rect{std::min(all.left, part.left), std::min(all.top, part.top),
                                          std::max(all.right, part.right), std::max(all.bottom, part.bottom)};
    auto meet = [](const Rect& a, const Rect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (const Recorded& r : mRecorded) {
        if (!meet(r.rect, all))
            continue;
        for (const Rect& part : changed)
            if (meet(part, r.rect))
                Rasterise(r.state, r.type, r.fvf, mRecordedVertices.data() + r.offset, r.count, part);
    }
    mRecorded.clear();
    mRecordedTextures.clear();
    mRecordedVertices.clear();
    mDigests.clear();
    Settle();
}

void Device::Invalidate(const Rect& rect)
{
    mDiff.SetSize(mTarget->Width(), mTarget->Height());
    mDiff.Invalidate(rect);
    Settle();
}

}  // namespace gfx
