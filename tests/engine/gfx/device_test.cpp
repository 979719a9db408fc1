/*
 * Tests for a software graphics layer: pixel format packing, surface fill, blit and loss, driver
 * video-memory accounting and one-shot injected faults, triangle, line and depth rasterization,
 * and the presenter that shows a frame in an SDL window. `Driver::Get()` is one shared driver, so
 * each test resets it first. This clears memory counts and fault counters left by earlier tests.
 * Most device tests draw the same picture twice, once as a four-corner fan and once as the same
 * two triangles in a list, and require identical pixels. The fan can take a rectangle path, the
 * list goes triangle by triangle, and any difference between them shows up as a failure.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/os/gfx/device.h"
#include "engine/os/gfx/driver.h"
#include "engine/os/gfx/presenter.h"
#include "tests/engine/gfx/surfacepixels.h"

namespace {

using namespace gfx;

// Vertex passed with `kFvfLit`: a position, an unused word, diffuse and specular ARGB colours, and
// one texture coordinate pair. The field order is what the device reads for that format.
struct Lit
{
    float x, y, z;
    uint32_t reserved, diffuse, specular;
    float u, v;
};

// Makes a system-memory surface (the `false` argument; the driver test shows these are not charged
// to video memory) and fills all of it with `argb` converted to the surface's format. The default
// is opaque black.
std::shared_ptr<Surface> MakeSurface(int w, int h, Format f, uint32_t argb = 0xFF000000u)
{
    std::shared_ptr<Surface> s;
    EXPECT_EQ(Driver::Get().CreateSurface(w, h, f, false, s), Result::Ok);
    s->Fill(nullptr, PackArgb(f, argb));
    return s;
}

// A device drawing 2-D in target pixels: identity transforms except an orthographic projection
// that maps vertex (x, y) to pixel position (x, y).
class DeviceTest : public ::testing::Test
{
protected:
    // The reset comes first so memory limits and fault counters set by another test cannot fail
    // this one.
    void SetUp() override
    {
        Driver::Get().Reset();
        target = MakeSurface(32, 32, Format::A8R8G8B8);
        device = std::make_unique<Device>(target);
        // Left 0, right 32, bottom 32, top 0: y grows downward, so a vertex at (x, y) lands on
        // target pixel position (x, y). Pixel centres sit on whole numbers: a quad from 1.5 to 5.5
        // covers pixels 2 to 5.
        device->SetTransform(Transform::Projection, Matrix::OrthoOffCenterLH(0, 32, 32, 0, 0, 1));
        device->states.lighting = false;
        device->states.cull = Cull::None;
        // Clamping keeps texture coordinates of exactly 1 on the last texel instead of wrapping to
        // the first.
        device->stage.addressU = device->stage.addressV = Address::Clamp;
        ASSERT_EQ(device->BeginScene(), Result::Ok);
    }

    // Quad corners clockwise from the top-left, as a triangle fan.
    void Quad(float l, float t, float r, float b, uint32_t diffuse = 0xFFFFFFFFu, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1, int type = 6)
    {
        // Corners go top-left, top-right, bottom-right, bottom-left. (u0, v0) sits at the top-left
        // and (u1, v1) at the bottom-right. Type 6 is a fan, type 4 a list and type 2 a line list,
        // as the tests use them.
        const Lit q[4] = {{l, t, 0, 0, diffuse, 0, u0, v0}, {r, t, 0, 0, diffuse, 0, u1, v0},
                          {r, b, 0, 0, diffuse, 0, u1, v1}, {l, b, 0, 0, diffuse, 0, u0, v1}};
        if (type == 4) {  // the same quad as a triangle list
            // Splits along the same top-left to bottom-right diagonal as the fan, so both types
            // draw identical triangles. Any pixel difference between them comes from the drawing
            // path, not the geometry.
            const Lit list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            ASSERT_EQ(device->DrawPrimitive(4, kFvfLit, list, 6), Result::Ok);
            return;
        }
        ASSERT_EQ(device->DrawPrimitive(6, kFvfLit, q, 4), Result::Ok);
    }

    // An 8 x 8 quad in one colour at one depth.
    void DepthQuad(float z, uint32_t color)
    {
        // Edges at 0 and 8 cover pixels 0 to 7 in both directions, so pixel (4, 4) is well inside.
        // Colour comes from the vertices alone, because no texture is bound in the tests that use
        // it.
        const Lit q[4] = {{0, 0, z, 0, color, 0, 0, 0}, {8, 0, z, 0, color, 0, 0, 0}, {8, 8, z, 0, color, 0, 0, 0},
                          {0, 8, z, 0, color, 0, 0, 0}};
        ASSERT_EQ(device->DrawPrimitive(6, kFvfLit, q, 4), Result::Ok);
    }

    // A copy of every target pixel as ARGB. The tests index it as y * 32 + x and compare whole
    // pictures with it.
    std::vector<uint32_t> Pixels() const { return SurfacePixels(*target); }

    // Tests may replace the target. The device must then be rebuilt after it, as the
    // mirrored-columns test does, so that it draws to the new surface.
    std::shared_ptr<Surface> target;
    std::unique_ptr<Device> device;
};

TEST(GfxFormat, PackAndUnpackKeepWhiteBlackAndTopBits)
{
    for (Format f : {Format::A8R8G8B8, Format::X8R8G8B8, Format::R5G6B5, Format::A4R4G4B4}) {
        EXPECT_EQ(UnpackArgb(f, PackArgb(f, 0xFFFFFFFFu)), 0xFFFFFFFFu);
        EXPECT_EQ(UnpackArgb(f, PackArgb(f, 0xFF000000u)), 0xFF000000u);
    }
    // Each channel keeps its top bits: red 0xFF >> 3 = 31, green 0x80 >> 2 = 32, blue 0x40 >> 3 =
    // 8. Packed in order 5, 6 and 5 bits wide, that gives 0xFC08.
    EXPECT_EQ(PackArgb(Format::R5G6B5, 0xFFFF8040u), 0xFC08u);  // 11111 100000 01000
    // Red 31 expands back to 0xFF. A format with no alpha reports opaque.
    EXPECT_EQ(UnpackArgb(Format::R5G6B5, 0xF800u), 0xFFFF0000u);
    // Each 4-bit field repeats into both halves of its byte: alpha 8 becomes 0x88, red F becomes
    // 0xFF.
    EXPECT_EQ(UnpackArgb(Format::A4R4G4B4, 0x8F00u), 0x88FF0000u);
    // Whatever the unused top byte of X8R8G8B8 holds, reading gives alpha 0xFF.
    EXPECT_EQ(UnpackArgb(Format::X8R8G8B8, 0x00123456u), 0xFF123456u);
}

TEST(GfxSurface, LockFillBlitStretchAndLoss)
{
    Driver::Get().Reset();
    auto s = MakeSurface(10, 4, Format::R5G6B5, 0xFF000000u);
    uint8_t* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(s->Lock(bits, pitch), Result::Ok);
    // 10 pixels of 2 bytes each need at least 20 bytes a row. The pitch may be larger, so code
    // that walks locked bits must step by `pitch`, not by width times 2.
    EXPECT_GE(pitch, 20);
    s->Unlock();

    // Rect is left, top, right, bottom, with right and bottom exclusive. After clipping, only
    // pixels 0 to 2 of row 1 are filled.
    Rect r{-5, 1, 3, 2};  // clipped to the surface
    ASSERT_EQ(s->Fill(&r, PackArgb(Format::R5G6B5, 0xFFFFFFFFu)), Result::Ok);
    EXPECT_EQ(s->GetArgb(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(s->GetArgb(2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(s->GetArgb(3, 1), 0xFF000000u);
    EXPECT_EQ(s->GetArgb(0, 0), 0xFF000000u);

    // Unscaled blit with format conversion, partly outside the target.
    auto dst = MakeSurface(4, 4, Format::A8R8G8B8, 0);
    // Both rectangles are 4 wide, so no scaling. Clipping the target's x = -1 column drops source
    // x 0. Target x 0 to 2 then take source x 1 to 3, and target x 3 is never written, so it keeps
    // its fill of 0.
    Rect to{-1, 1, 3, 2};
    Rect from{0, 1, 4, 2};
    ASSERT_EQ(dst->Blit(&to, *s, &from), Result::Ok);
    EXPECT_EQ(dst->GetArgb(0, 1), 0xFFFFFFFFu);  // source x 1
    EXPECT_EQ(dst->GetArgb(1, 1), 0xFFFFFFFFu);  // source x 2
    EXPECT_EQ(dst->GetArgb(2, 1), 0xFF000000u);  // source x 3
    EXPECT_EQ(dst->GetArgb(3, 1), 0u);

    // Stretch 2x: each source pixel covers two target pixels.
    auto small = MakeSurface(2, 1, Format::A8R8G8B8, 0);
    small->SetArgb(1, 0, 0xFF00FF00u);
    auto big = MakeSurface(4, 2, Format::A8R8G8B8, 0);
    // Null rectangles mean whole surfaces. Going from 2 x 1 to 4 x 2 doubles both ways: target x 0
    // and 1 come from source x 0, and x 2 and 3 from source x 1, in both rows.
    ASSERT_EQ(big->Blit(nullptr, *small, nullptr), Result::Ok);
    EXPECT_EQ(big->GetArgb(1, 1), 0u);
    EXPECT_EQ(big->GetArgb(2, 1), 0xFF00FF00u);
    EXPECT_EQ(big->GetArgb(3, 0), 0xFF00FF00u);

    // A lost surface refuses lock, fill and being blitted to, each with SurfaceLost, until the
    // driver restores it.
    big->SetLost(true);
    EXPECT_EQ(big->Lock(bits, pitch), Result::SurfaceLost);
    EXPECT_EQ(big->Fill(nullptr, 0), Result::SurfaceLost);
    EXPECT_EQ(big->Blit(nullptr, *small, nullptr), Result::SurfaceLost);
    Driver::Get().RestoreAllSurfaces();
    EXPECT_FALSE(big->IsLost());
    EXPECT_EQ(big->GetArgb(2, 1), 0xFF00FF00u);  // pixels kept across the loss
}

TEST(GfxDriver, VideoMemoryRunsOutAndFaultsFire)
{
    Driver& d = Driver::Get();
    d.Reset();
    // Exactly one 64 x 64 ARGB surface fits (16384 bytes). Any further video surface, even 1 x 1,
    // is refused.
    d.caps.videoMemory = 64 * 64 * 4;
    std::shared_ptr<Surface> a, b;
    EXPECT_EQ(d.CreateSurface(64, 64, Format::A8R8G8B8, true, a), Result::Ok);
    EXPECT_EQ(d.CreateSurface(1, 1, Format::A8R8G8B8, true, b), Result::OutOfVideoMemory);
    EXPECT_EQ(d.CreateSurface(1, 1, Format::A8R8G8B8, false, b), Result::Ok);  // system memory is not counted
    a.reset();
    // Freeing the last reference to a video surface gives its bytes back. The remaining 1 x 1
    // surface is in system memory, so the whole budget is free again.
    EXPECT_EQ(d.VideoMemoryFree(), 64u * 64 * 4);
    // A fault counter of 1 fails exactly the next matching call, as the following two creations
    // show.
    d.faults.outOfVideoMemory = 1;
    EXPECT_EQ(d.CreateSurface(1, 1, Format::A8R8G8B8, true, a), Result::OutOfVideoMemory);
    EXPECT_EQ(d.CreateSurface(1, 1, Format::A8R8G8B8, true, a), Result::Ok);
    d.LoseAllSurfaces();
    // Losing all surfaces reaches system-memory surfaces too, since `b` was created outside video
    // memory.
    EXPECT_TRUE(a->IsLost() && b->IsLost());
}

TEST_F(DeviceTest, HalfPixelQuadMapsTexelsOneToOneOnBothPaths)
{
    // Each texel has its own colour: red is x * 60 and blue is y * 60, so a wrong or blended texel
    // changes the result.
    auto texture = MakeSurface(4, 4, Format::A8R8G8B8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetArgb(x, y, 0xFF000000u | (x * 60) << 16 | (y * 60));
    device->SetTexture(texture.get());
    for (Filter filter : {Filter::Point, Filter::Linear}) {
        for (int type : {6, 4}) {
            target->Fill(nullptr, 0);
            device->stage.magFilter = filter;
            // The quad is 4 pixels wide for 4 texels. Pixel 2's centre is half a pixel inside the
            // left edge, which gives u = 0.5 / 4 = 0.125, the centre of texel 0. Because every
            // sample falls on a texel centre, linear filtering must return exact texels as point
            // filtering does.
            Quad(1.5f, 2.5f, 5.5f, 6.5f, 0xFFFFFFFFu, 0, 0, 1, 1, type);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(target->GetArgb(2 + x, 3 + y), texture->GetArgb(x, y))
                        << "filter " << int(filter) << " type " << type << " at " << x << "," << y;
            // One pixel beyond each edge must stay at the cleared 0, so the quad covers no more
            // than 4 x 4.
            EXPECT_EQ(target->GetArgb(1, 3), 0u);
            EXPECT_EQ(target->GetArgb(6, 3), 0u);
            EXPECT_EQ(target->GetArgb(2, 2), 0u);
            EXPECT_EQ(target->GetArgb(2, 7), 0u);
        }
    }
}

TEST_F(DeviceTest, RotatedQuadSamplesTheRotatedTexture)
{
    // A quarter turn: pixel (2 + i, 3 + j) shows texel (j, 3 - i).
    for (Format format : {Format::A8R8G8B8, Format::R5G6B5}) {
        // In R5G6B5 the channel values are quantised on write. The expected colours are read back
        // from the texture, so they are already quantised the same way.
        auto texture = MakeSurface(4, 4, format);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texture->SetArgb(x, y, 0xFF000000u | (x * 0x40) << 16 | (y * 0x40));
        device->SetTexture(texture.get());
        for (Filter filter : {Filter::Point, Filter::Linear}) {
            device->stage.magFilter = filter;
            target->Fill(nullptr, 0);
            // u follows the screen downward (0 at the top, 1 at the bottom) and v runs against the
            // screen rightward (1 at the left, 0 at the right). That makes pixel (2 + i, 3 + j)
            // read texel u = j, v = 3 - i.
            const Lit tl{1.5f, 2.5f, 0, 0, 0xFFFFFFFFu, 0, 0, 1}, tr{5.5f, 2.5f, 0, 0, 0xFFFFFFFFu, 0, 0, 0},
                br{5.5f, 6.5f, 0, 0, 0xFFFFFFFFu, 0, 1, 0}, bl{1.5f, 6.5f, 0, 0, 0xFFFFFFFFu, 0, 1, 1};
            const Lit list[6] = {tl, tr, br, tl, br, bl};
            ASSERT_EQ(device->DrawPrimitive(4, kFvfLit, list, 6), Result::Ok);
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(target->GetArgb(2 + i, 3 + j), texture->GetArgb(j, 3 - i))
                        << "format " << int(format) << " filter " << int(filter) << " at " << i << "," << j;
        }
    }
}

TEST_F(DeviceTest, RectangleFastPathEqualsTriangles)
{
    for (Format format : {Format::R5G6B5, Format::A8R8G8B8}) {
        auto texture = MakeSurface(8, 8, format);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                texture->SetArgb(x, y, (0xFF - x * 9) << 24 | (x * 31) << 16 | (y * 31) << 8 | 0x40);
        device->SetTexture(texture.get());
        device->states.alphaBlend = true;
        device->states.srcBlend = Blend::SrcAlpha;
        device->states.dstBlend = Blend::InvSrcAlpha;
        for (Filter filter : {Filter::Point, Filter::Linear}) {
            device->stage.magFilter = filter;
            target->Fill(nullptr, 0xFF102030u);
            // Edges off pixel centres and texture coordinates that do not span the texture give a
            // non-integer scale both ways. The 0x80 diffuse alpha halves the texel alpha before
            // blending.
            Quad(0.3f, 1.7f, 20.9f, 13.2f, 0x80FF8040u, 0.1f, 0.05f, 0.9f, 1.0f, 6);
            const auto fan = Pixels();
            target->Fill(nullptr, 0xFF102030u);
            Quad(0.3f, 1.7f, 20.9f, 13.2f, 0x80FF8040u, 0.1f, 0.05f, 0.9f, 1.0f, 4);
            EXPECT_EQ(Pixels(), fan) << "format " << int(format) << " filter " << int(filter);
        }
    }
}

TEST_F(DeviceTest, MirroredColumnsThatSkipATexelEqualTriangles)
{
    // A 64-texel row stretched a little over 62 pixels under mirroring: the first and last columns
    // read are 63 apart, as in a one-to-one copy, but texels are skipped and repeated in between.
    target = MakeSurface(160, 4, Format::A8R8G8B8);
    // The device is rebuilt for the 160-wide target, and the fixture's states are set again on it.
    // Only u is given an address mode here.
    device = std::make_unique<Device>(target);
    device->SetTransform(Transform::Projection, Matrix::OrthoOffCenterLH(0, 160, 4, 0, 0, 1));
    device->states.lighting = false;
    device->states.cull = Cull::None;
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    auto texture = MakeSurface(64, 1, Format::A8R8G8B8);
    for (int x = 0; x < 64; ++x)
        texture->SetArgb(x, 0, 0xFF000000u | (x * 4) << 16);
    device->SetTexture(texture.get());
    device->stage.addressU = Address::Mirror;
    device->stage.magFilter = device->stage.minFilter = Filter::Point;
    // The quad spans 62 pixels. u ends just past 1, so the last columns read mirrored texels back
    // from the end of the row.
    Quad(84.5f, 0.5f, 146.5f, 2.5f, 0xFFFFFFFFu, 0, 0, 1.049393f, 1, 6);
    const auto fan = Pixels();
    target->Fill(nullptr, 0xFF000000u);
    Quad(84.5f, 0.5f, 146.5f, 2.5f, 0xFFFFFFFFu, 0, 0, 1.049393f, 1, 4);
    EXPECT_EQ(Pixels(), fan);
}

TEST_F(DeviceTest, UnscaledBlendedRowsEqualThePixelByPixelPath)
{
    // 23 texels a row: the wide, the narrow and the one-by-one steps of the row blend all run.
    auto texture = MakeSurface(23, 5, Format::A8R8G8B8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 23; ++x) {
            // Alpha is 0 wherever (x * 37 + y * 11) is a multiple of 5, 255 in the first 8 texels
            // of row 2, and a scattered byte elsewhere. Each row therefore meets fully clear,
            // fully opaque and partial texels.
            const uint32_t alpha = (x * 37 + y * 11) % 5 == 0 ? 0 : (x < 8 && y == 2) ? 255 : (x * 53 + y * 7) & 0xFF;
            texture->SetArgb(x, y, alpha << 24 | (x * 11) << 16 | (y * 40) << 8 | 0x9C);
        }
    device->SetTexture(texture.get());
    device->states.alphaBlend = true;
    device->states.srcBlend = Blend::SrcAlpha;
    device->stage.alphaOp = Op::Modulate;
    device->states.alphaFunc = Compare::GreaterEqual;
    // With GreaterEqual against 1, the alpha test drops only pixels whose final alpha is 0.
    device->states.alphaRef = 1;
    // Over the target and added to it (glows), plain and tinted, with and without the test that
    // drops clear pixels.
    for (Blend dst : {Blend::InvSrcAlpha, Blend::One})
        for (bool alphaTest : {false, true})
            for (uint32_t diffuse : {0xFFFFFFFFu, 0x80FFFFFFu, 0xC0FF8040u}) {
                device->states.dstBlend = dst;
                device->states.alphaTest = alphaTest;
                auto background = [&] {
                    for (int y = 0; y < 32; ++y)
                        for (int x = 0; x < 32; ++x)
                            target->SetArgb(x, y, 0xC0000000u | (x * 8) << 16 | (y * 8) << 8 | 0x33);
                };
                background();
                // 23 texels over 23 pixels and 5 over 5, with pixel centres on texel centres, so
                // each pixel reads one texel unscaled.
                Quad(2.5f, 3.5f, 25.5f, 8.5f, diffuse, 0, 0, 1, 1, 6);
                const auto rows = Pixels();
                background();
                Quad(2.5f, 3.5f, 25.5f, 8.5f, diffuse, 0, 0, 1, 1, 4);
                EXPECT_EQ(Pixels(), rows) << "blend " << int(dst) << " test " << alphaTest << " " << std::hex << diffuse;
            }
}

TEST_F(DeviceTest, AFadedOutQuadDrawsOnlyWhereTheAlphaTestLetsAlphaZeroPass)
{
    // The texture is opaque red, and the diffuse alpha of 0 is multiplied in by Modulate. Every
    // drawn pixel therefore has alpha 0, and only the alpha test decides whether it is written.
    auto texture = MakeSurface(4, 4, Format::A8R8G8B8, 0xFFFF0000u);
    device->SetTexture(texture.get());
    device->stage.alphaOp = Op::Modulate;
    device->states.alphaTest = true;
    struct Case
    {
        Compare func;
        uint8_t ref;
        uint32_t expected;
    };
    const Case cases[] = {
        {Compare::GreaterEqual, 1, 0xFF102030u},
        {Compare::Greater, 0, 0xFF102030u},
        {Compare::LessEqual, 0, 0x00FF0000u},
        {Compare::Always, 0, 0x00FF0000u},
    };
    for (const Case& c : cases) {
        device->states.alphaFunc = c.func;
        device->states.alphaRef = c.ref;
        for (int type : {4, 6}) {
            target->Fill(nullptr, 0xFF102030u);
            Quad(2, 2, 6, 6, 0x00FFFFFFu, 0, 0, 1, 1, type);
            EXPECT_EQ(target->GetArgb(3, 3), c.expected) << "func " << int(c.func) << " type " << type;
        }
    }
}

TEST_F(DeviceTest, SpritesAtTheirOwnSizeEqualTrianglesWhereverTheyLand)
{
    // A 16 x 8 texture drawn 16 x 8 pixels: the rectangle copies whole rows of texels when they map
    // one to one, and must give what the two triangles give wherever the quad lands.
    auto texture = MakeSurface(16, 8, Format::A8R8G8B8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Alpha is 0 on every fourth diagonal (x + y a multiple of 4) and a scattered byte
            // elsewhere.
            const uint32_t alpha = (x + y) % 4 == 0 ? 0 : (x * 29 + y * 53) & 0xFF;
            texture->SetArgb(x, y, alpha << 24 | (x * 15) << 16 | (y * 30) << 8 | 0x5A);
        }
    device->SetTexture(texture.get());
    device->stage.alphaOp = Op::Modulate;
    device->states.srcBlend = Blend::SrcAlpha;
    device->states.dstBlend = Blend::InvSrcAlpha;
    struct Case
    {
        const char* what;
        float x, y, u0, v0, u1, v1;
        Address address;
        Viewport viewport;
    };
    // Viewport fields are x, y, width, height and the depth range. The projection set below
    // matches the width and height, so quad coordinates are relative to the viewport's corner.
    const Viewport whole{0, 0, 32, 32, 0, 1};
    const Case cases[] = {
        {"pixel centres on texel centres", 2.5f, 3.5f, 0, 0, 1, 1, Address::Clamp, whole},
        {"corners on pixel corners", 2, 3, 0, 0, 1, 1, Address::Clamp, whole},
        {"a quarter pixel off", 2.25f, 3.75f, 0, 0, 1, 1, Address::Clamp, whole},
        {"a quarter pixel off both ways", 2.25f, 3.25f, 0, 0, 1, 1, Address::Clamp, whole},
        {"a 256th past the centres", 2.5f + 1 / 256.0f, 3.5f, 0, 0, 1, 1, Address::Clamp, whole},
        {"cut by the viewport", 0.5f, 0.5f, 0, 0, 1, 1, Address::Clamp, {5, 6, 9, 4, 0, 1}},
        {"off the top left", -6.5f, -2.5f, 0, 0, 1, 1, Address::Clamp, whole},
        {"off the bottom right", 24.5f, 27.5f, 0, 0, 1, 1, Address::Clamp, whole},
        {"flipped both ways", 2.5f, 3.5f, 1, 1, 0, 0, Address::Clamp, whole},
        {"a texel along, clamped", 2.5f, 3.5f, 1 / 16.0f, 1 / 8.0f, 1 + 1 / 16.0f, 1 + 1 / 8.0f, Address::Clamp, whole},
        {"half the texture along, wrapped", 2.5f, 3.5f, 0.5f, 0, 1.5f, 1, Address::Wrap, whole},
        {"a fraction of a texel along", 2.5f, 3.5f, 0.3f / 16, 0, 1 + 0.3f / 16, 1, Address::Clamp, whole},
    };
    auto background = [&] {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                target->SetArgb(x, y, 0xC0000000u | (x * 8) << 16 | (y * 8) << 8 | 0x33);
    };
    for (const Case& c : cases) {
        // The viewport is set before the projection, and every case resets both, so no case
        // inherits the last one's cut.
        ASSERT_EQ(device->SetViewport(c.viewport), Result::Ok);
        const float w = static_cast<float>(c.viewport.width), h = static_cast<float>(c.viewport.height);
        device->SetTransform(Transform::Projection, Matrix::OrthoOffCenterLH(0, w, h, 0, 0, 1));
        device->stage.addressU = device->stage.addressV = c.address;
        for (Filter filter : {Filter::Point, Filter::Linear})
            for (bool blend : {false, true})
                for (uint32_t diffuse : {0xFFFFFFFFu, 0x80FFFFFFu}) {
                    device->stage.magFilter = filter;
                    device->states.alphaBlend = blend;
                    background();
                    Quad(c.x, c.y, c.x + 16, c.y + 8, diffuse, c.u0, c.v0, c.u1, c.v1, 6);
                    const auto rect = Pixels();
                    background();
                    Quad(c.x, c.y, c.x + 16, c.y + 8, diffuse, c.u0, c.v0, c.u1, c.v1, 4);
                    EXPECT_EQ(Pixels(), rect) << c.what << ", filter " << int(filter) << ", blend " << blend
                                              << ", diffuse " << std::hex << diffuse;
                }
    }
}

TEST_F(DeviceTest, LevelEdgesOwnTheRowOnTopAndNotTheRowBelow)
{
    // Additive blending counts how often each pixel is drawn. Edges through pixel centres: rows 3
    // to 6 and columns 2 to 9 are in, once each, whichever way round the triangles are given and
    // whether or not the viewport cuts the top off.
    device->states.alphaBlend = true;
    device->states.srcBlend = Blend::One;
    device->states.dstBlend = Blend::One;
    // Additive blending with One and One adds 1 to each channel per draw, so the low byte of a
    // pixel counts how many times it was covered.
    const uint32_t one = 0xFF010101u;
    const Lit tl{2, 3, 0, 0, one, 0, 0, 0}, tr{10, 3, 0, 0, one, 0, 0, 0}, br{10, 7, 0, 0, one, 0, 0, 0},
        bl{2, 7, 0, 0, one, 0, 0, 0};
    for (int top : {0, 4})
        for (bool clockwise : {true, false}) {
            // With `top` 4, the viewport starts at row 4 and is 28 rows high. The vertices are
            // moved up by 4 to land on the same target rows, and row 3 then lies outside the
            // viewport.
            ASSERT_EQ(device->SetViewport({0, top, 32, 32 - top, 0, 1}), Result::Ok);
            device->SetTransform(Transform::Projection,
                                 Matrix::OrthoOffCenterLH(0, 32, static_cast<float>(32 - top), 0, 0, 1));
            Lit list[6] = {tl, tr, br, tl, br, bl};
            for (Lit& v : list)
                v.y -= static_cast<float>(top);
            // Swapping the second and third corner of each triangle reverses its winding. Culling
            // is off, so both windings must cover the same pixels.
            if (!clockwise) {
                std::swap(list[1], list[2]);
                std::swap(list[4], list[5]);
            }
            target->Fill(nullptr, 0);
            ASSERT_EQ(device->DrawPrimitive(4, kFvfLit, list, 6), Result::Ok);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    // Top and left edges through pixel centres are included, bottom and right ones
                    // are not.
                    const bool in = x >= 2 && x < 10 && y >= std::max(3, top) && y < 7;
                    EXPECT_EQ(target->GetArgb(x, y) & 0xFF, in ? 1u : 0u)
                        << x << "," << y << " top " << top << " clockwise " << clockwise;
                }
        }
}

TEST_F(DeviceTest, RotatedFanEqualsTheSameTwoTrianglesAsAList)
{
    // The fan's corners are projected once for the rectangle test and reused for its triangles.
    auto texture = MakeSurface(8, 8, Format::A8R8G8B8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texture->SetArgb(x, y, (0x40 + x * 24) << 24 | (x * 31) << 16 | (y * 31) << 8 | 0x80);
    device->SetTexture(texture.get());
    device->stage.magFilter = Filter::Linear;
    device->states.alphaBlend = true;
    device->states.srcBlend = Blend::SrcAlpha;
    device->states.dstBlend = Blend::InvSrcAlpha;
    ASSERT_EQ(device->SetViewport({3, 2, 24, 26, 0, 1}), Result::Ok);
    device->SetTransform(Transform::Projection, Matrix::OrthoOffCenterLH(0, 24, 26, 0, 0, 1));
    for (float angle : {0.4f, 2.0f, -1.1f}) {
        Lit q[4];
        for (int i = 0; i < 4; ++i) {
            const bool right = i == 1 || i == 2, bottom = i >= 2;
            // The corners of an 18 x 14 rectangle about its centre are rotated by `angle` around
            // (12.3, 13.1) in viewport coordinates.
            const float cx = right ? 9.0f : -9.0f, cy = bottom ? 7.0f : -7.0f;
            const float c = std::cos(angle), s = std::sin(angle);
            q[i] = {12.3f + cx * c - cy * s, 13.1f + cx * s + cy * c, 0, 0, 0xFFFFFFFFu, 0, right ? 1.0f : 0.0f,
                    bottom ? 1.0f : 0.0f};
        }
        target->Fill(nullptr, 0xFF204060u);
        ASSERT_EQ(device->DrawPrimitive(6, kFvfLit, q, 4), Result::Ok);
        const auto fan = Pixels();
        target->Fill(nullptr, 0xFF204060u);
        const Lit list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
        ASSERT_EQ(device->DrawPrimitive(4, kFvfLit, list, 6), Result::Ok);
        EXPECT_EQ(Pixels(), fan) << "angle " << angle;
        // Pixel (15, 13) lies about 2.1 pixels from the quad's centre, which is at (15.3, 15.1) on
        // the target once the viewport's origin is added. Every half-extent is at least 7, so this
        // pixel is covered at every angle. The check fails if neither path drew.
        EXPECT_NE(fan[13 * 32 + 15], 0xFF204060u);
    }
}

TEST_F(DeviceTest, SharedEdgesAreDrawnOnceAndUnboundTextureIsWhite)
{
    // Additive blending counts how often each pixel is drawn.
    device->states.alphaBlend = true;
    device->states.srcBlend = Blend::One;
    device->states.dstBlend = Blend::One;
    // Two triangles share the edge from (20.6, 4.1) to (9.3, 19.8), with vertices off pixel
    // centres. A pixel on that edge counted twice would read 2.
    Lit tri[6] = {{2.2f, 2.7f, 0, 0, 0xFF010101u, 0, 0, 0}, {20.6f, 4.1f, 0, 0, 0xFF010101u, 0, 0, 0},
                  {9.3f, 19.8f, 0, 0, 0xFF010101u, 0, 0, 0}, {20.6f, 4.1f, 0, 0, 0xFF010101u, 0, 0, 0},
                  {25.0f, 22.5f, 0, 0, 0xFF010101u, 0, 0, 0}, {9.3f, 19.8f, 0, 0, 0xFF010101u, 0, 0, 0}};
    target->Fill(nullptr, 0);
    ASSERT_EQ(device->DrawPrimitive(4, kFvfLit, tri, 6), Result::Ok);
    int drawn = 0;
    for (uint32_t p : Pixels()) {
        EXPECT_LE(p & 0xFF, 1u);
        drawn += p & 0xFF;
    }
    // Guards against passing trivially by drawing nothing.
    EXPECT_GT(drawn, 100);

    // No texture bound: the texel is opaque white, so modulate gives the vertex colour.
    device->states.alphaBlend = false;
    // Covers pixels 1 and 2 both ways. No texture is bound in this test.
    Quad(0.5f, 0.5f, 2.5f, 2.5f, 0xFF336699u);
    EXPECT_EQ(target->GetArgb(1, 1), 0xFF336699u);
}

TEST_F(DeviceTest, LinesFollowTheDocumentedRule)
{
    struct Case
    {
        float x0, y0, x1, y1;
        std::vector<std::pair<int, int>> lit;
    };
    const Case cases[] = {
        // A text span at y = 5 from x = 3 to 7 in the engine's half-pixel-shifted space.
        {2.5f, 4.5f, 6.5f, 4.5f, {{3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        // Reversed ends light the same pixels.
        {6.5f, 4.5f, 2.5f, 4.5f, {{3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        // Whole-number ends: the far end is not lit.
        {1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
        // y-major diagonal-ish line: one pixel per row.
        {2, 1, 4, 5, {{2, 1}, {3, 2}, {3, 3}, {4, 4}}},
        // Shorter than a pixel: nothing.
        {3.2f, 3, 3.8f, 3, {}},
    };
    for (const Case& c : cases) {
        target->Fill(nullptr, 0);
        Lit line[2] = {{c.x0, c.y0, 0, 0, 0xFFFFFFFFu, 0, 0, 0}, {c.x1, c.y1, 0, 0, 0xFFFFFFFFu, 0, 0, 0}};
        ASSERT_EQ(device->DrawPrimitive(2, kFvfLit, line, 2), Result::Ok);
        // Pixels are collected row by row, left to right, so each expected list is written in that
        // order.
        std::vector<std::pair<int, int>> lit;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (target->GetArgb(x, y))
                    lit.push_back({x, y});
        EXPECT_EQ(lit, c.lit) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    }
}

// Lines of one colour without texture or depth are batched on a path of their own; with a depth
// test that always passes, the same lines are shaded pixel by pixel. Both must give the same
// picture whatever the blending, clipping, direction and order of the lines.
TEST_F(DeviceTest, FlatLinesMatchShadedLines)
{
    // A background that blending shows through.
    auto background = [](int x, int y) {
        // An opaque gradient, with red x * 8 and blue y * 8, so every blended pixel shows which
        // background it mixed with.
        return 0xFF000000u | static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 8);
    };
    const uint32_t opaque = 0xFFC08040u, translucent = 0x80FF2020u;
    std::vector<Lit> lines;
    // Each call adds two vertices. In a line list, every pair is a separate line.
    auto add = [&](float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1, uint32_t specular = 0) {
        lines.push_back({x0, y0, 0, 0, c0, specular, 0, 0});
        lines.push_back({x1, y1, 0, 0, c1, specular, 0, 0});
    };
    // Horizontal runs of 1 to 12 pixels at quarter-pixel offsets, then the same reversed.
    for (int n = 1; n <= 12; ++n) {
        // x starts at 0.5, 0.75, 1.0 or 1.25 depending on n % 4. Every third run (n % 3 == 0) is
        // translucent.
        const float x = 0.5f + 0.25f * static_cast<float>(n % 4), y = static_cast<float>(n) + 0.3f;
        add(x, y, x + static_cast<float>(n), y, n % 3 ? opaque : translucent, n % 3 ? opaque : translucent);
        // The same lengths drawn right to left, 12 rows lower and 3 columns further right, so they
        // do not overlap the first set.
        add(x + static_cast<float>(n) + 3, y + 12, x + 3, y + 12, opaque, opaque);
    }
    // Vertical, diagonal (both majors, both directions) and lines leaving the target or the viewport.
    add(26.5f, -3, 26.5f, 40, opaque, opaque);
    add(28.2f, 30.6f, 28.2f, 4.1f, translucent, translucent);
    add(-4, 2.5f, 40, 20.5f, opaque, opaque);
    add(30.3f, 1.2f, 18.7f, 31.4f, translucent, translucent);
    // Alpha 0x40 is below the 0x90 alpha reference, so wherever the alpha test is on, this line is
    // dropped entirely.
    add(2.5f, 29.5f, 31.5f, 29.5f, 0x40FFFFFFu, 0x40FFFFFFu, 0x00203040u);
    // Lines in two colours cross the ones above, so a batch drawn out of order would show.
    add(0, 0, 31, 31, 0xFF00FF00u, 0x4000FFFFu);
    add(3.5f, 5.5f, 24.5f, 5.5f, translucent, translucent);
    add(31, 3, 1, 12, 0x80000000u, 0xFFFFFFFFu);
    add(1.5f, 6.5f, 20.5f, 6.5f, opaque, opaque, 0x00101010u);

    struct Variant
    {
        bool blend;
        Blend src, dst;
        bool alphaTest, specular;
        Viewport viewport;
    };
    const Viewport whole{0, 0, 32, 32, 0, 1}, inner{3, 2, 24, 26, 0, 1};
    const Variant variants[] = {
        {false, Blend::One, Blend::Zero, false, false, whole},
        {true, Blend::SrcAlpha, Blend::InvSrcAlpha, false, false, whole},
        {true, Blend::SrcAlpha, Blend::InvSrcAlpha, false, true, inner},
        {true, Blend::One, Blend::One, false, false, inner},
        {true, Blend::SrcAlpha, Blend::InvSrcAlpha, true, false, whole},
        {false, Blend::One, Blend::Zero, true, true, inner},
    };
    device->stage.alphaOp = Op::Modulate;
    device->states.alphaFunc = Compare::GreaterEqual;
    // With GreaterEqual against 0x90, the alpha test keeps the opaque lines (0xFF) and drops the
    // translucent ones (0x80).
    device->states.alphaRef = 0x90;
    device->states.zFunc = Compare::Always;
    for (const Variant& v : variants) {
        device->states.alphaBlend = v.blend;
        device->states.srcBlend = v.src;
        device->states.dstBlend = v.dst;
        device->states.alphaTest = v.alphaTest;
        device->states.specular = v.specular;
        ASSERT_EQ(device->SetViewport(v.viewport), Result::Ok);
        // The projection spans the viewport's own target coordinates, so the line coordinates stay
        // in target pixels for both viewports. Lines outside the inner viewport are cut.
        device->SetTransform(Transform::Projection,
                             Matrix::OrthoOffCenterLH(static_cast<float>(v.viewport.x),
                                                      static_cast<float>(v.viewport.x + v.viewport.width),
                                                      static_cast<float>(v.viewport.y + v.viewport.height),
                                                      static_cast<float>(v.viewport.y), 0, 1));
        std::vector<uint32_t> pictures[2];
        for (bool shaded : {false, true}) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    target->SetArgb(x, y, background(x, y));
            // With depth on and the compare always passing, the lines take the pixel-by-pixel
            // path. Without depth, they take the one-colour path. `pictures[shaded]` stores them
            // at index 0 and 1.
            device->states.zEnable = shaded;
            ASSERT_EQ(device->DrawPrimitive(2, kFvfLit, lines.data(), static_cast<int>(lines.size())), Result::Ok);
            pictures[shaded] = Pixels();
        }
        EXPECT_EQ(pictures[0], pictures[1]) << "blend " << v.blend << " alpha test " << v.alphaTest;
        // Guards against both paths agreeing because neither drew anything.
        EXPECT_NE(pictures[0][5 * 32 + 4], background(4, 5));  // something was drawn
    }
}

TEST_F(DeviceTest, AlphaTestViewportAndRefusedViewport)
{
    device->states.alphaTest = true;
    device->states.alphaRef = 1;
    device->states.alphaFunc = Compare::GreaterEqual;
    device->stage.alphaOp = Op::Modulate;
    target->Fill(nullptr, 0xFF0000FFu);
    // No texture, so the diffuse alpha of 0 reaches the alpha test and fails against 1. Pixels 1
    // to 4 stay blue.
    Quad(0.5f, 0.5f, 4.5f, 4.5f, 0x00FFFFFFu);
    EXPECT_EQ(target->GetArgb(2, 2), 0xFF0000FFu);  // alpha 0 fails the test

    // This viewport covers target pixels 2 to 4 both ways. The oversized quad fills exactly that
    // square and nothing outside it.
    ASSERT_EQ(device->SetViewport({2, 2, 3, 3, 0, 1}), Result::Ok);
    device->SetTransform(Transform::Projection, Matrix::OrthoOffCenterLH(0, 3, 3, 0, 0, 1));
    Quad(-10, -10, 40, 40, 0xFFFF0000u);
    EXPECT_EQ(target->GetArgb(2, 2), 0xFFFF0000u);
    EXPECT_EQ(target->GetArgb(4, 4), 0xFFFF0000u);
    EXPECT_EQ(target->GetArgb(5, 5), 0xFF0000FFu);
    EXPECT_EQ(target->GetArgb(1, 2), 0xFF0000FFu);

    // One refusal is injected. The viewport must stay as it was, which the following check on x
    // shows.
    Driver::Get().faults.refuseViewport = 1;
    EXPECT_EQ(device->SetViewport({0, 0, 1, 1, 0, 1}), Result::InvalidParams);
    EXPECT_EQ(device->GetViewport().x, 2);
    // The fault is spent, so this refusal comes from the width of 33 exceeding the 32-wide target.
    EXPECT_EQ(device->SetViewport({0, 0, 33, 1, 0, 1}), Result::InvalidParams);
}

TEST_F(DeviceTest, ZBufferKeepsTheNearerTriangleInEitherOrder)
{
    device->states.zEnable = device->states.zWrite = true;
    for (bool nearFirst : {true, false}) {
        target->Fill(nullptr, 0);
        // Clearing to 1.0 puts every pixel at the far end before each order.
        device->ClearZ(1.0f);
        if (nearFirst) {
            DepthQuad(0.2f, 0xFF00FF00u);
            DepthQuad(0.7f, 0xFFFF0000u);
        } else {
            DepthQuad(0.7f, 0xFFFF0000u);
            DepthQuad(0.2f, 0xFF00FF00u);
        }
        // Green at depth 0.2 wins whether it is drawn first or last, so the depth compare keeps
        // the smaller z.
        EXPECT_EQ(target->GetArgb(4, 4), 0xFF00FF00u);
    }
}

TEST_F(DeviceTest, DepthClearedBeforeAnythingUsesItHolds)
{
    // The clear happens before depth testing is turned on, and its value of 0.5 must still apply
    // to the draws that follow.
    device->ClearZ(0.5f);
    device->states.zEnable = device->states.zWrite = true;
    DepthQuad(0.7f, 0xFFFF0000u);
    // 0.7 fails against 0.5, so the target keeps the opaque black it was made with.
    EXPECT_EQ(target->GetArgb(4, 4), 0xFF000000u);
    DepthQuad(0.3f, 0xFF00FF00u);
    EXPECT_EQ(target->GetArgb(4, 4), 0xFF00FF00u);
}

TEST_F(DeviceTest, ScreenVerticesAndFaults)
{
    struct Screen
    {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float u, v;
    } q[4] = {{9.5f, 9.5f, 0, 1, 0xFF00FF00u, 0, 0, 0}, {11.5f, 9.5f, 0, 1, 0xFF00FF00u, 0, 1, 0},
              {11.5f, 11.5f, 0, 1, 0xFF00FF00u, 0, 1, 1}, {9.5f, 11.5f, 0, 1, 0xFF00FF00u, 0, 0, 1}};
    ASSERT_EQ(device->DrawPrimitive(6, kFvfScreen, q, 4), Result::Ok);
    EXPECT_EQ(target->GetArgb(10, 10), 0xFF00FF00u);
    EXPECT_EQ(target->GetArgb(12, 10), 0xFF000000u);

    Driver::Get().faults.drawOutOfVideoMemory = 1;
    // The injected fault fails this one draw. The next call then fails only because 0x999 is not a
    // vertex format the device accepts.
    EXPECT_EQ(device->DrawPrimitive(6, kFvfScreen, q, 4), Result::OutOfVideoMemory);
    EXPECT_EQ(device->DrawPrimitive(6, 0x999, q, 4), Result::InvalidParams);
    Driver::Get().LoseAllSurfaces();
    // Once the target is lost, drawing returns SurfaceLost, yet ending the open scene still
    // succeeds.
    EXPECT_EQ(device->DrawPrimitive(6, kFvfScreen, q, 4), Result::SurfaceLost);
    ASSERT_EQ(device->EndScene(), Result::Ok);
    // A second EndScene has no scene to end, and BeginScene refuses while the target stays lost.
    EXPECT_EQ(device->EndScene(), Result::NoScene);
    EXPECT_EQ(device->BeginScene(), Result::SurfaceLost);
}

TEST_F(DeviceTest, WildVerticesDrawWhatTheyCanAndNeverFault)
{
    auto texture = MakeSurface(8, 8, Format::A4R4G4B4, 0xFFFFFFFFu);
    device->SetTexture(texture.get());
    // Values include zero, in-range coordinates, ±1e30, NaN and 1e7, so vertices can overflow, be
    // undefined or lie far outside the target.
    const float wild[] = {0.0f, 3.5f, -1e30f, 1e30f, std::nanf(""), 1e7f, -7.25f, 31.9f};
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run draws the same 400 rounds
    // and a failure can be replayed.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 400; ++round) {
        Lit v[6];
        for (Lit& x : v)
            x = {wild[next() % 8], wild[next() % 8], wild[next() % 8] * 0.01f, 0, next(), next(), wild[next() % 8],
                 wild[next() % 8]};
        // Primitive types cycle through line lists, triangle lists and fans. Formats cycle through
        // screen, normal and lit vertices, all read from the same six `Lit` records.
        const int type = (round % 3 == 0) ? 2 : (round % 3 == 1) ? 4 : 6;
        const uint32_t fvf = (round % 5 == 0) ? kFvfScreen : (round % 5 == 1) ? kFvfNormal : kFvfLit;
        device->stage.magFilter = round % 2 ? Filter::Linear : Filter::Point;
        device->stage.addressU = static_cast<Address>(round % 3);
        device->states.zEnable = round % 4 == 0;
        // Every draw must return Ok: bad vertex values are drawn where possible, never reported as
        // errors.
        EXPECT_EQ(device->DrawPrimitive(type, fvf, v, 6), Result::Ok);
    }
}

TEST(GfxPresenter, ShowsTheFrameInAHiddenWindow)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // A hidden 16 x 8 window is enough for presenting and reading back without showing anything on
    // screen.
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 16, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    {
        Driver::Get().Reset();
        auto frame = MakeSurface(16, 8, Format::A8R8G8B8, 0xFF204060u);
        frame->SetArgb(3, 2, 0x00FF0000u);  // the alpha byte is not shown
        // The presenter lives in an inner block so it is destroyed before the window and the video
        // subsystem it uses.
        Presenter presenter(window);
        ASSERT_EQ(presenter.Present(*frame), Result::Ok);
        std::vector<uint32_t> shown(16 * 8);
        // ReadBack may return false when the pixels cannot be read. The content checks then do not
        // run, and only presenting itself is tested.
        if (presenter.ReadBack(shown.data(), 16, 8)) {
            // Only the low 24 bits are compared, since the alpha of a shown pixel is not defined
            // by the frame.
            EXPECT_EQ(shown[0] & 0xFFFFFF, 0x204060u);
            EXPECT_EQ(shown[2 * 16 + 3] & 0xFFFFFF, 0xFF0000u);
        }
        frame->SetLost(true);
        // Presenting a lost frame is refused with SurfaceLost, as it is for other operations on
        // lost surfaces.
        EXPECT_EQ(presenter.Present(*frame), Result::SurfaceLost);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
