#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/os/gfx/device.h"
#include "engine/os/gfx/driver.h"
#include "engine/os/gfx/rowkernels.h"

namespace gfx::raster {

// The set's name in test listings and messages.
const char* SetName(InstructionSet set)
{
    switch (set) {
    case InstructionSet::Baseline: return "Baseline";
    case InstructionSet::Avx2: return "Avx2";
    case InstructionSet::Avx512: return "Avx512";
    }
    return "?";
}

void PrintTo(InstructionSet set, std::ostream* out) { *out << SetName(set); }

}  // namespace gfx::raster

namespace {

using namespace gfx;

struct RowLit
{
    float x, y, z;
    uint32_t reserved, diffuse, specular;
    float u, v;
};

std::shared_ptr<Surface> MakeRowSurface(int w, int h, Format f)
{
    std::shared_ptr<Surface> s;
    EXPECT_EQ(Driver::Get().CreateSurface(w, h, f, false, s), Result::Ok);
    return s;
}

// A texture whose every texel differs from its neighbours, alpha included (fully clear and fully
// opaque runs too, so the blend's shortcuts run).
std::shared_ptr<Surface> Pattern(int w, int h, Format f)
{
    auto s = MakeRowSurface(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = (x / 9 + y) % 4 == 0 ? 0 : (x / 9 + y) % 4 == 1 ? 255 : (x * 37 + y * 91) & 0xFF;
            s->SetArgb(x, y, a << 24 | ((x * 53 + y * 7) & 0xFF) << 16 | ((x * 11 + y * 29) & 0xFF) << 8 | ((x ^ y) * 5 & 0xFF));
        }
    return s;
}

// A device drawing 2-D into `target` in its pixels, unlit, culling nothing.
std::unique_ptr<Device> PixelDevice(const std::shared_ptr<Surface>& target)
{
    auto device = std::make_unique<Device>(target);
    device->SetTransform(Transform::Projection,
                         Matrix::OrthoOffCenterLH(0, static_cast<float>(target->Width()),
                                                  static_cast<float>(target->Height()), 0, 0, 1));
    device->states.lighting = false;
    device->states.cull = Cull::None;
    return device;
}

// A fresh target, a texture and a device drawing the one into the other, its scene begun.
struct Textured
{
    std::shared_ptr<Surface> target, texture;
    std::unique_ptr<Device> device;
};

Textured MakeTextured(int w, int h, int textureW, int textureH, Format textureFormat)
{
    Driver::Get().Reset();
    Textured t{MakeRowSurface(w, h, Format::A8R8G8B8), MakeRowSurface(textureW, textureH, textureFormat), nullptr};
    t.device = PixelDevice(t.target);
    t.device->SetTexture(t.texture.get());
    EXPECT_EQ(t.device->BeginScene(), Result::Ok);
    return t;
}

// Texture pixels written through a lock, as textures are loaded: texel(x, y) for each.
template <typename Texel>
void WriteLocked(Surface& texture, Texel texel)
{
    uint8_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_EQ(texture.Lock(pixels, pitch), Result::Ok);
    for (int y = 0; y < texture.Height(); ++y)
        for (int x = 0; x < texture.Width(); ++x)
            reinterpret_cast<uint32_t*>(pixels + y * pitch)[x] = texel(x, y);
    texture.Unlock();
}

void BlendBySourceAlpha(Device& device)
{
    device.states.alphaBlend = true;
    device.states.srcBlend = Blend::SrcAlpha;
    device.states.dstBlend = Blend::InvSrcAlpha;
}

// Draws sprites of every kind the row kernels serve, clipped at the target's edges, and returns the
// target's pixels.
std::vector<uint32_t> DrawScene()
{
    Driver::Get().Reset();
    auto target = MakeRowSurface(67, 53, Format::A8R8G8B8);
    for (int y = 0; y < 53; ++y)
        for (int x = 0; x < 67; ++x)
            target->SetArgb(x, y, 0xC0000000u | (x * 3) << 16 | (y * 4) << 8 | 0x5A);
    const auto owner = PixelDevice(target);
    Device& device = *owner;
    BlendBySourceAlpha(device);
    device.stage.alphaOp = Op::Modulate;
    device.stage.addressU = device.stage.addressV = Address::Clamp;
    EXPECT_EQ(device.BeginScene(), Result::Ok);

    // A quad centred on (cx, cy), `w` by `h`, turned by `angle`, with texture coordinates 0..`uv`.
    auto quad = [&](float cx, float cy, float w, float h, float angle, uint32_t diffuse, float uv) {
        const float c = std::cos(angle), s = std::sin(angle);
        const float corners[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
        const float uvs[4][2] = {{0, 0}, {uv, 0}, {uv, uv}, {0, uv}};
        RowLit q[4];
        for (int i = 0; i < 4; ++i)
            q[i] = {cx + corners[i][0] * c - corners[i][1] * s, cy + corners[i][0] * s + corners[i][1] * c, 0, 0,
                    diffuse, 0, uvs[i][0], uvs[i][1]};
        EXPECT_EQ(device.DrawPrimitive(6, kFvfLit, q, 4), Result::Ok);
    };
    const auto sprite = Pattern(45, 21, Format::A8R8G8B8);
    const auto wide = Pattern(70, 9, Format::A8R8G8B8);
    const auto opaque = Pattern(19, 19, Format::X8R8G8B8);
    const auto column = Pattern(1, 16, Format::A8R8G8B8);
    const auto large = Pattern(48, 40, Format::A8R8G8B8);
    const auto larger = Pattern(130, 70, Format::A8R8G8B8);  // too large for a copy kept for filtering
    for (Filter filter : {Filter::Point, Filter::Linear}) {
        device.stage.magFilter = filter;
        device.SetTexture(sprite.get());
        for (uint32_t diffuse : {0xFFFFFFFFu, 0x80FFFFFFu}) {
            quad(22.5f, 10.5f, 45, 21, 0, diffuse, 1);          // one texel a pixel: blended rows
            quad(60.5f, 45.5f, 45, 21, 0, diffuse, 1);          // the same, cut by the right and bottom edges
            quad(30.2f, 30.7f, 40, 18, 0.7f, diffuse, 1.3f);    // turned, and reading past the edge (clamped)
            quad(8.0f, 40.0f, 30, 30, -2.1f, diffuse, 0.6f);    // turned and magnified
        }
        device.SetTexture(large.get());
        quad(33.0f, 26.0f, 48, 40, 1.1f, 0xFFFFFFFFu, 0.8f);  // turned over every edge of the target
        device.SetTexture(larger.get());
        quad(30.0f, 24.0f, 60, 44, -0.4f, 0x90FFFFFFu, 1.1f);
        device.SetTexture(wide.get());
        quad(35.0f, 47.5f, 70, 9, 0, 0xC0FFFFFFu, 1);  // rows of the widest steps, cut by the right edge
        device.SetTexture(sprite.get());
        device.SetTexture(opaque.get());
        quad(50.5f, 9.5f, 19, 19, 0, 0xFFFFFFFFu, 1);  // an opaque copy, 19 pixels a row
        quad(40.0f, 25.0f, 23, 23, 0.3f, 0xFFFFFFFFu, 1);
        device.SetTexture(column.get());
        quad(15.0f, 15.0f, 20, 20, 1.1f, 0xFFFFFFFFu, 1);  // one texel wide
        device.states.alphaBlend = false;
        device.SetTexture(sprite.get());
        quad(45.0f, 30.0f, 30, 14, 2.6f, 0xFFFFFFFFu, 1.1f);  // turned, replacing the pixels
        device.states.alphaBlend = true;
    }
    EXPECT_EQ(device.EndScene(), Result::Ok);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 53; ++y)
        for (int x = 0; x < 67; ++x)
            pixels.push_back(target->GetArgb(x, y));
    return pixels;
}

// A test run once for each instruction set, its kernels chosen; a set this processor lacks is
// reported as skipped, not passed.
class InstructionSetTest : public ::testing::TestWithParam<raster::InstructionSet>
{
protected:
    void SetUp() override
    {
        if (raster::LimitInstructionSet(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor lacks the instruction set " << raster::SetName(GetParam());
    }
    void TearDown() override { raster::LimitInstructionSet(raster::InstructionSet::Avx512); }

public:
    static std::string Name(const ::testing::TestParamInfo<raster::InstructionSet>& info) { return raster::SetName(info.param); }
};

class GfxRowKernelsAgainstBaseline : public InstructionSetTest {};
class GfxRowKernelsOnEachSet : public InstructionSetTest {};

INSTANTIATE_TEST_SUITE_P(Wide, GfxRowKernelsAgainstBaseline,
                         ::testing::Values(raster::InstructionSet::Avx2, raster::InstructionSet::Avx512),
                         InstructionSetTest::Name);
INSTANTIATE_TEST_SUITE_P(Every, GfxRowKernelsOnEachSet,
                         ::testing::Values(raster::InstructionSet::Baseline, raster::InstructionSet::Avx2,
                                           raster::InstructionSet::Avx512),
                         InstructionSetTest::Name);

TEST_P(GfxRowKernelsAgainstBaseline, DrawTheSamePixels)
{
    raster::LimitInstructionSet(raster::InstructionSet::Baseline);
    const std::vector<uint32_t> baseline = DrawScene();
    raster::LimitInstructionSet(GetParam());
    EXPECT_EQ(DrawScene(), baseline);
}

TEST(GfxRowKernels, BilinearSamplingFollowsChangesToTheTexture)
{
    auto [target, texture, owner] = MakeTextured(16, 16, 8, 8, Format::A8R8G8B8);
    Device& device = *owner;
    device.stage.magFilter = Filter::Linear;
    device.stage.alphaOp = Op::Modulate;
    device.stage.addressU = device.stage.addressV = Address::Clamp;
    // A turned quad over the whole target: the sampler's path.
    auto draw = [&] {
        const RowLit q[4] = {{8, -4, 0, 0, 0xFFFFFFFFu, 0, 0, 0}, {20, 8, 0, 0, 0xFFFFFFFFu, 0, 1, 0},
                          {8, 20, 0, 0, 0xFFFFFFFFu, 0, 1, 1}, {-4, 8, 0, 0, 0xFFFFFFFFu, 0, 0, 1}};
        EXPECT_EQ(device.DrawPrimitive(6, kFvfLit, q, 4), Result::Ok);
        return target->GetArgb(8, 8);
    };
    texture->Fill(nullptr, 0xFFFF0000u);
    EXPECT_EQ(draw(), 0xFFFF0000u);
    texture->Fill(nullptr, 0xFF0000FFu);
    EXPECT_EQ(draw(), 0xFF0000FFu);
    WriteLocked(*texture, [](int, int) { return 0xFF00FF00u; });
    EXPECT_EQ(draw(), 0xFF00FF00u);
}

TEST(GfxRowKernels, OpaqueTexturesArriveOpaqueWhateverTheirUnusedBytesHold)
{
    auto [target, texture, owner] = MakeTextured(8, 8, 8, 8, Format::X8R8G8B8);
    Device& device = *owner;
    auto draw = [&] {
        const RowLit q[4] = {{-0.5f, -0.5f, 0, 0, 0xFFFFFFFFu, 0, 0, 0}, {7.5f, -0.5f, 0, 0, 0xFFFFFFFFu, 0, 1, 0},
                          {7.5f, 7.5f, 0, 0, 0xFFFFFFFFu, 0, 1, 1}, {-0.5f, 7.5f, 0, 0, 0xFFFFFFFFu, 0, 0, 1}};
        target->Fill(nullptr, 0);
        EXPECT_EQ(device.DrawPrimitive(6, kFvfLit, q, 4), Result::Ok);
    };
    // Written through a lock, as textures are loaded: every unused byte set, then one cleared.
    auto write = [&](uint32_t corner) {
        WriteLocked(*texture, [corner](int x, int y) {
            return x == 0 && y == 0 ? corner : 0xFF000000u | (x * 30) << 16 | (y * 30);
        });
    };
    write(0xFF123456u);
    draw();
    EXPECT_EQ(target->GetArgb(0, 0), 0xFF123456u);
    EXPECT_EQ(target->GetArgb(7, 7), 0xFF000000u | 210 << 16 | 210);
    write(0x00123456u);
    draw();
    EXPECT_EQ(target->GetArgb(0, 0), 0xFF123456u);
    EXPECT_EQ(target->GetArgb(7, 7), 0xFF000000u | 210 << 16 | 210);
}

// Source-alpha blending of one texel, the texel's alpha scaled by `alpha`, worked out per channel.
uint32_t BlendReference(uint32_t s, uint32_t d, uint32_t alpha)
{
    auto div255 = [](uint32_t v) { return ((v + 128) * 257) >> 16; };
    const uint32_t a = div255((s >> 24) * alpha);
    uint32_t out = div255(a * a + (d >> 24) * (255 - a)) << 24;
    for (int shift : {0, 8, 16})
        out |= div255((s >> shift & 0xFF) * a + (d >> shift & 0xFF) * (255 - a)) << shift;
    return out;
}

TEST_P(GfxRowKernelsOnEachSet, UnscaledBlendingSkipsClearStretchesAndCopiesOpaqueOnesExactly)
{
    auto [target, texture, owner] = MakeTextured(300, 6, 260, 4, Format::A8R8G8B8);
    Device& device = *owner;
    BlendBySourceAlpha(device);
    device.stage.alphaOp = Op::Modulate;
    // Each texture row a different cut of long clear, opaque and part-clear stretches; `flip` swaps
    // clear and opaque, written through a lock as textures are loaded.
    auto write = [&](bool flip) {
        WriteLocked(*texture, [flip](int x, int y) {
            const int run = (x + y * 7) / 80 % 3;
            const uint32_t a = run == 2 ? (x * 41 + 3) & 0xFF : (run == 0) != flip ? 0 : 255;
            return a << 24 | (x & 0xFF) << 16 | (y * 50) << 8 | 0x77u;
        });
    };
    struct Case { bool flip; uint32_t diffuse; float left; };
    const Case cases[] = {
        {false, 0xFFFFFFFFu, 0},     // whole rows
        {false, 0x80FFFFFFu, 0},     // faded: opaque stretches blend too
        {true, 0xFFFFFFFFu, 0},      // the same texture changed after drawing
        {true, 0xFFFFFFFFu, -13},    // cut by the left edge mid-stretch
        {false, 0xC0FFFFFFu, 27},    // cut by the right edge mid-stretch
    };
    for (const Case& c : cases) {
        write(c.flip);
        std::vector<uint32_t> before;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 300; ++x) {
                target->SetArgb(x, y, 0x90000000u | (x & 0xFF) << 16 | (y * 40) << 8 | 0x31);
                before.push_back(target->GetArgb(x, y));
            }
        const float l = c.left - 0.5f, r = l + 260, t = 0.5f, b = 4.5f;
        const RowLit q[4] = {{l, t, 0, 0, c.diffuse, 0, 0, 0}, {r, t, 0, 0, c.diffuse, 0, 1, 0},
                          {r, b, 0, 0, c.diffuse, 0, 1, 1}, {l, b, 0, 0, c.diffuse, 0, 0, 1}};
        ASSERT_EQ(device.DrawPrimitive(6, kFvfLit, q, 4), Result::Ok);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 300; ++x) {
                const int u = x - static_cast<int>(c.left);
                const uint32_t old = before[y * 300 + x];
                const bool inside = y >= 1 && y <= 4 && u >= 0 && u < 260;
                const uint32_t want = inside ? BlendReference(texture->GetArgb(u, y - 1), old, c.diffuse >> 24) : old;
                ASSERT_EQ(target->GetArgb(x, y), want)
                    << "left " << c.left << " flip " << c.flip << " at " << x << "," << y;
            }
    }
}

TEST_P(GfxRowKernelsOnEachSet, RowsStretchedOrShrunkBlendTheirOwnTexels)
{
    auto [target, texture, owner] = MakeTextured(40, 48, 37, 21, Format::A8R8G8B8);
    Device& device = *owner;
    BlendBySourceAlpha(device);
    device.stage.alphaOp = Op::Modulate;
    // Each row clear at both ends and opaque in between, at widths that differ from row to row.
    WriteLocked(*texture, [](int x, int y) {
        const int margin = (y * 5) % 17, edge = std::abs(2 * x - 36) - (36 - 2 * margin);
        const uint32_t a = edge > 0 ? 0 : edge > -6 ? 40 * (6 + edge) : 255;
        return a << 24 | (x * 6) << 16 | (y * 12) << 8 | 0x3Cu;
    });
    // Drawn one texel a pixel across, `height` pixels down from row 2: texture row `row(k)` in
    // the drawing's row k.
    struct Case { int height; int (*row)(int); uint32_t diffuse; };
    const Case cases[] = {
        {42, [](int k) { return k / 2; }, 0xFFFFFFFFu},      // each texture row twice
        {7, [](int k) { return 3 * k + 1; }, 0xFFFFFFFFu},   // every third
        {42, [](int k) { return k / 2; }, 0xA0FFFFFFu},
    };
    for (const Case& c : cases) {
        target->Fill(nullptr, 0xFF204060u);
        const float l = 1.5f, r = l + 37, t = 1.5f, b = t + static_cast<float>(c.height);
        const RowLit q[4] = {{l, t, 0, 0, c.diffuse, 0, 0, 0}, {r, t, 0, 0, c.diffuse, 0, 1, 0},
                          {r, b, 0, 0, c.diffuse, 0, 1, 1}, {l, b, 0, 0, c.diffuse, 0, 0, 1}};
        ASSERT_EQ(device.DrawPrimitive(6, kFvfLit, q, 4), Result::Ok);
        for (int k = 0; k < c.height; ++k)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(target->GetArgb(x + 2, k + 2),
                          BlendReference(texture->GetArgb(x, c.row(k)), 0xFF204060u, c.diffuse >> 24))
                    << "height " << c.height << " at " << x << "," << k;
    }
}

}  // namespace
