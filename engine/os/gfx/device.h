#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/os/gfx/framediff.h"
#include "engine/os/gfx/matrix.h"
#include "engine/os/gfx/surface.h"

namespace gfx {

// Vertex formats the device draws (flexible vertex format codes).
constexpr uint32_t kFvfLit = 0x1E2;     // x y z, reserved, diffuse, specular, u v
constexpr uint32_t kFvfScreen = 0x1C4;  // x y z rhw, diffuse, specular, u v (already in pixels)
constexpr uint32_t kFvfNormal = 0x112;  // x y z, normal, u v (coloured by the material)

enum class Primitive : int { LineList = 2, TriangleList = 4, TriangleFan = 6 };

enum class Blend : uint8_t
{
    Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestColor, InvDestColor, DestAlpha,
    InvDestAlpha,
};
enum class Cull : uint8_t { None, Clockwise, CounterClockwise };
enum class Compare : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Filter : uint8_t { Point, Linear };
enum class Address : uint8_t { Wrap, Mirror, Clamp };
enum class Shade : uint8_t { Flat, Gouraud };
enum class Source : uint8_t { Texture, Diffuse, Current, TextureFactor };
enum class Op : uint8_t { Disable, SelectArg1, SelectArg2, Modulate };

// An argument of texture stage 0; `alphaReplicate` copies its alpha into red, green and blue.
struct Arg
{
    Source source = Source::Texture;
    bool alphaReplicate = false;
};

struct RenderStates
{
    bool alphaBlend = false;
    Blend srcBlend = Blend::One;
    Blend dstBlend = Blend::Zero;
    bool alphaTest = false;
    uint8_t alphaRef = 0;
    Compare alphaFunc = Compare::Always;
    bool zEnable = false;
    bool zWrite = false;
    Compare zFunc = Compare::LessEqual;
    Cull cull = Cull::CounterClockwise;
    Shade shade = Shade::Gouraud;
    bool lighting = true;
    bool specular = false;
    bool clipping = true;
    bool antialias = false;  // accepted; the rasteriser draws aliased edges
    uint32_t ambient = 0;    // ARGB
};

// Texture stage 0: how the texel, the vertex colour and the texture factor combine.
struct StageStates
{
    Arg colorArg1{Source::Texture};
    Arg colorArg2{Source::Current};
    Op colorOp = Op::Modulate;
    Arg alphaArg1{Source::Texture};
    Arg alphaArg2{Source::Current};
    Op alphaOp = Op::SelectArg1;
    uint32_t textureFactor = 0xFFFFFFFF;
    Filter minFilter = Filter::Point;
    Filter magFilter = Filter::Point;
    Filter mipFilter = Filter::Point;  // accepted; textures have one level here
    Address addressU = Address::Wrap;
    Address addressV = Address::Wrap;
};

struct Viewport
{
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
};

// Colours as r, g, b, a in 0..1.
struct Material
{
    float diffuse[4] = {};
    float ambient[4] = {};
    float specular[4] = {};
    float emissive[4] = {};
    float power = 0;
};

enum class Transform { World, View, Projection };

// The rasteriser. Geometry and sampling rules, which the engine's calibrations rely on:
// - Pixel (x, y) of a surface is sampled at the point (x, y) itself: pixel centres lie on integer
//   coordinates, and a pixel covers x - 0.5 .. x + 0.5. A triangle lights the pixels whose centres
//   lie inside it; a centre exactly on an edge belongs to it only on a top or left edge, so
//   triangles sharing an edge never draw a pixel twice. Positions are snapped to 1/256 pixel.
// - Texel (i, j) of a w x h texture has its centre at texture coordinates ((i + 0.5) / w,
//   (j + 0.5) / h). Point sampling takes the texel containing (u w, v h); bilinear sampling
//   weighs the four texels around (u w - 0.5, v h - 0.5). Hence a quad whose corners sit half a
//   pixel up and left of whole numbers maps texels to pixels one to one.
// - Lines: a line whose x extent is at least its y extent is x-major. It lights, for every column
//   c with ceil(x0) <= c < ceil(x1) (ends ordered so x0 <= x1), the row floor(y(c) + 0.5), y(c)
//   being the line's height at x = c; y-major lines swap the roles of rows and columns. The far
//   end is not lit, so joined segments light their shared pixel once.
// - Everything is clipped to the viewport (the scissor) and to the render target. Untransformed
//   vertices are clipped against the near and far planes.
class Device
{
public:
    explicit Device(std::shared_ptr<Surface> target);

    Result SetRenderTarget(std::shared_ptr<Surface> target);
    Surface* GetRenderTarget() const { return mTarget.get(); }

    Result BeginScene();
    Result EndScene();
    bool InScene() const { return mInScene; }

    Result SetViewport(const Viewport& viewport);
    const Viewport& GetViewport() const { return mViewport; }
    // Sets the depth of every pixel of the viewport.
    Result ClearZ(float z);

    // Not owned: the caller keeps the surface alive while it is bound. Null reads as opaque white.
    void SetTexture(Surface* texture) { mTexture = texture; }
    Surface* GetTexture() const { return mTexture; }
    void SetTransform(Transform which, const Matrix& matrix);
    const Matrix& GetTransform(Transform which) const;
    void SetMaterial(const Material& material) { mMaterial = material; }

    Result DrawPrimitive(int type, uint32_t fvf, const void* vertices, int count);

    // A frame drawn in parts. Between BeginFrame and EndFrame draws are kept, not drawn; EndFrame
    // compares them with the last frame's, draws only where the two differ (each pixel there
    // exactly as drawing everything would make it) and lists those rectangles of the target.
    // Any other write to the target must be reported (Invalidate) or the next frame is whole.
    void BeginFrame();
    void EndFrame(std::vector<Rect>& changed);
    bool IsRecording() const { return mRecording; }
    // The target was written inside `rect` outside a frame: the next frame draws it again.
    void Invalidate(const Rect& rect);
    // The target's pixels are again what the last frame left (a cursor drawn and taken out).
    void Settle() { mSettledVersion = mTarget->Version(); }

    RenderStates states;
    StageStates stage;

private:
    // What decides a draw's pixels besides its vertices.
    struct DrawState
    {
        RenderStates states;
        StageStates stage;
        Viewport viewport;
        Matrix wvp;
        uint32_t unlit;  // the colour of vertices that carry none
        Surface* texture;
    };
    struct Recorded
    {
        DrawState state;
        int type;
        uint32_t fvf;
        int count;
        size_t offset;  // of the vertices in mRecordedVertices
        Rect rect;
    };

    DrawState CurrentState() const;
    void Rasterise(const DrawState& s, int type, uint32_t fvf, const void* vertices, int count, const Rect& limit);
    void Record(int type, uint32_t fvf, const void* vertices, int count);

    // The depth buffer, made on first use: a 2-D game never needs one.
    float* Depths();

    std::shared_ptr<Surface> mTarget;
    std::vector<float> mZ;  // empty while unused, every depth then being mZValue
    bool mZUniform = true;  // every depth equals mZValue
    float mZValue = 1.0f;
    Surface* mTexture = nullptr;
    Viewport mViewport;
    Matrix mTransforms[3];
    Matrix mWorldViewProjection;  // their product, kept between changes for every draw
    Material mMaterial;
    bool mInScene = false;

    bool mRecording = false;
    bool mDrawThrough = false;  // this frame changes everything
    std::vector<Recorded> mRecorded;
    // The recorded draws' textures, kept alive until drawn: each once for a run of draws with it.
    std::vector<std::shared_ptr<const Surface>> mRecordedTextures;
    std::vector<uint8_t> mRecordedVertices;
    std::vector<DrawDigest> mDigests;
    FrameDiff mDiff;
    uint64_t mSettledVersion = 0;
};

}  // namespace gfx
