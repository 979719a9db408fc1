#include "engine/os/gfx/device.h"

#include <algorithm>
#include <cstring>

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
    mZ.assign(static_cast<size_t>(mTarget->Width()) * mTarget->Height(), 1.0f);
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
    mZUniform = whole;
    mZValue = z;
    for (int y = mViewport.y; y < mViewport.y + mViewport.height; ++y)
        std::fill_n(mZ.begin() + static_cast<ptrdiff_t>(y) * mTarget->Width() + mViewport.x, mViewport.width, z);
    return Result::Ok;
}

void Device::SetTransform(Transform which, const Matrix& matrix)
{
    mTransforms[static_cast<int>(which)] = matrix;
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

    raster::Pipeline p;
    p.target = mTarget.get();
    p.scissor = Intersect({mViewport.x, mViewport.y, mViewport.x + mViewport.width, mViewport.y + mViewport.height},
                          mTarget->Bounds());
    // Depth is tested and written only with the z-buffer enabled, as on the real device.
    if (states.zEnable) {
        p.z = mZ.data();
        p.zStride = mTarget->Width();
        p.zTest = true;
        p.zWrite = states.zWrite;
        if (p.zWrite)
            mZUniform = false;
    }
    p.zFunc = states.zFunc;
    p.texture = mTexture && !mTexture->IsLost() ? mTexture : nullptr;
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

    // Assemble the vertices in target pixels.
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // Reused between calls: most draws are a few vertices and should not allocate.
    static thread_local std::vector<ClipVertex> clip;
    clip.resize(count);
    const Matrix wvp = mTransforms[0] * mTransforms[1] * mTransforms[2];
    const uint32_t lit = LitColor(mMaterial, states.ambient);
    bool allWhite = true;
    for (int i = 0; i < count; ++i) {
        const uint8_t* v = bytes + static_cast<size_t>(i) * 32;
        float f[8];
        std::memcpy(f, v, sizeof f);
        uint32_t diffuse, specular;
        ClipVertex& out = clip[i];
        if (fvf == kFvfScreen) {
            std::memcpy(&diffuse, v + 16, 4);
            std::memcpy(&specular, v + 20, 4);
            out.p[0] = f[0], out.p[1] = f[1], out.p[2] = f[2], out.p[3] = f[3];
            out.attrs.u = f[6], out.attrs.v = f[7];
        } else {
            const float x = f[0], y = f[1], z = f[2];
            for (int c = 0; c < 4; ++c)
                out.p[c] = x * wvp.m[0][c] + y * wvp.m[1][c] + z * wvp.m[2][c] + wvp.m[3][c];
            if (fvf == kFvfLit) {
                std::memcpy(&diffuse, v + 16, 4);
                std::memcpy(&specular, v + 20, 4);
            } else {
                diffuse = states.lighting ? lit : 0xFFFFFFFFu;
                specular = 0;
            }
            out.attrs.u = f[6], out.attrs.v = f[7];
        }
        SetColors(out.attrs, diffuse, specular);
        allWhite = allWhite && diffuse == 0xFFFFFFFFu;
    }
    const StageStates& s = stage;
    p.standardModulate = s.colorOp == Op::Modulate && s.alphaOp == Op::Modulate &&
                        s.colorArg1.source == Source::Texture && !s.colorArg1.alphaReplicate &&
                        s.colorArg2.source == Source::Current && !s.colorArg2.alphaReplicate &&
                        s.alphaArg1.source == Source::Texture && !s.alphaArg1.alphaReplicate &&
                        s.alphaArg2.source == Source::Current && !s.alphaArg2.alphaReplicate;
    p.identityCombine = p.standardModulate && allWhite && !p.specular;

    const bool screen = fvf == kFvfScreen;
    const Viewport& vp = mViewport;
    auto project = [&](const ClipVertex& c) {
        Vertex v = c.attrs;
        if (screen) {
            v.x = c.p[0], v.y = c.p[1], v.z = c.p[2], v.rhw = c.p[3];
            return v;
        }
        const float rhw = 1.0f / c.p[3];
        v.x = vp.x + (c.p[0] * rhw + 1) * vp.width * 0.5f;
        v.y = vp.y + (1 - c.p[1] * rhw) * vp.height * 0.5f;
        v.z = vp.minZ + c.p[2] * rhw * (vp.maxZ - vp.minZ);
        v.rhw = rhw;
        return v;
    };
    auto inside = [&](const ClipVertex& c) { return screen || (c.p[2] >= 0 && c.p[2] <= c.p[3] && c.p[3] > 0); };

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
    case Primitive::LineList:
        for (int i = 0; i + 1 < count; i += 2)
            if (inside(clip[i]) && inside(clip[i + 1]))
                raster::DrawLine(p, project(clip[i]), project(clip[i + 1]));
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
    return Result::Ok;
}

}  // namespace gfx
