// Frames drawn in parts: where two frames differ, and that what is drawn again there comes out as
// the whole frame drawn afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/os/gfx/device.h"
#include "engine/os/gfx/driver.h"
#include "engine/os/gfx/framediff.h"
#include "tests/engine/gfx/surfacepixels.h"

namespace {

using gfx::DrawDigest;
using gfx::Rect;

// Half-open test: a point on a rectangle's right or bottom edge counts as outside it.
bool Covers(const std::vector<Rect>& rects, int x, int y)
{
    for (const Rect& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

// Overlapping rectangles count twice here, so an area bound means something only together with the
// overlap check at the end of the first test.
long Area(const std::vector<Rect>& rects)
{
    long area = 0;
    for (const Rect& r : rects)
        area += static_cast<long>(r.Width()) * r.Height();
    return area;
}

TEST(FrameDiff, ChangedDrawsMarkTheirOldAndNewPlacesOnly)
{
    // The four rectangles are disjoint, and b and moved are 40 by 40. A bound of 48 * 48 (2304)
    // per rectangle lets a reported area be up to 8 pixels larger than the draw in each dimension,
    // but it rules out anything like a's 10000 pixels.
    const Rect a{0, 0, 100, 100}, b{200, 200, 240, 240}, c{400, 100, 420, 120}, moved{500, 500, 540, 540};
    // Each case gives the next frame, the rectangles whose pixels must be reported changed, and a
    // bound on the summed changed area.
    struct Case
    {
        const char* what;
        std::vector<DrawDigest> next;
        std::vector<Rect> mustCover;
        long maxArea;
        std::vector<DrawDigest> last = {};  // the frame before, when not `first`
    };
    // Draws are (digest, rectangle) pairs in drawing order, and every case but the last two starts
    // from this frame.
    const std::vector<DrawDigest> first{{1, a}, {2, b}, {3, c}};
    // In the swapped case the digests stay the same but c now comes before b, so b must be
    // redrawn, and the bound also admits c's 20 by 20 (allowed as 32 by 32). In the repeated case
    // the next frame's {1, a} must pair with the last frame's earlier {1, a}, not with {1, moved}.
    // Pairing it wrongly would report a, and its 10000 pixels exceed the 4608 allowed. Digests 1,
    // 17 and 33 agree in their low four bits.
    const Case cases[] = {
        {"the same frame", first, {}, 0},
        {"a draw moved", {{1, a}, {9, moved}, {3, c}}, {b, moved}, 2 * 48 * 48},
        {"a draw added", {{1, a}, {2, b}, {4, moved}, {3, c}}, {moved}, 48 * 48},
        {"a draw removed", {{1, a}, {3, c}}, {b}, 48 * 48},
        {"two draws swapped", {{1, a}, {3, c}, {2, b}}, {b}, 2 * 48 * 48 + 32 * 32},
        // Keys are digests: ones with the same low bits must still be told apart.
        {"a draw added whose key ends as another's", {{1, a}, {17, moved}, {2, b}, {3, c}}, {moved}, 48 * 48},
        // Of equal draws the earliest open one is matched (told apart here by their rectangles alone).
        {"a repeated draw matched in order", {{1, a}, {3, c}}, {b, moved}, 2 * 48 * 48, {{5, b}, {1, a}, {1, moved}, {3, c}}},
        {"a draw moved before one of the same end", {{33, c}, {1, a}}, {a, b}, 112 * 112 + 48 * 48,
         {{1, a}, {17, b}, {33, c}}},
    };
    for (const Case& k : cases) {
        gfx::FrameDiff diff;
        diff.SetSize(800, 600);
        // Each case gets a fresh FrameDiff, so its first Compare has nothing to match against and
        // must report the whole 800 by 600 target as one rectangle.
        std::vector<DrawDigest> frame = k.last.empty() ? first : k.last;
        std::vector<Rect> changed;
        diff.Compare(frame, changed);
        ASSERT_EQ(changed.size(), 1u) << "a first frame is new everywhere";
        EXPECT_EQ(Area(changed), 800L * 600) << k.what;

        frame = k.next;
        // Only this second Compare is under test. Its rectangles must cover each mustCover
        // rectangle (sampled on a 3-pixel grid), stay within maxArea, and not overlap one another.
        diff.Compare(frame, changed);
        for (const Rect& r : k.mustCover)
            for (int y = r.top; y < r.bottom; y += 3)
                for (int x = r.left; x < r.right; x += 3)
                    ASSERT_TRUE(Covers(changed, x, y)) << k.what << " at " << x << "," << y;
        EXPECT_LE(Area(changed), k.maxArea) << k.what;
        for (size_t i = 0; i < changed.size(); ++i)
            for (size_t j = i + 1; j < changed.size(); ++j)
                EXPECT_TRUE(gfx::Intersect(changed[i], changed[j]).IsEmpty()) << k.what << ": rectangles overlap";
    }
}

TEST(FrameDiff, InvalidatedAndForgottenAreasAreDrawnAgain)
{
    gfx::FrameDiff diff;
    diff.SetSize(800, 600);
    std::vector<DrawDigest> frame{{1, {0, 0, 800, 600}}};
    std::vector<Rect> changed;
    // The first Compare reports everything. The next one sees an identical frame and should report
    // only the invalidated 10 by 10 square. The 32 by 32 (1024) bound holds only if Compare
    // replaces what changed holds rather than appending to the full-frame rectangle still in it.
    diff.Compare(frame, changed);
    diff.Invalidate({10, 10, 20, 20});
    frame = {{1, {0, 0, 800, 600}}};
    diff.Compare(frame, changed);
    EXPECT_TRUE(Covers(changed, 10, 10));
    EXPECT_TRUE(Covers(changed, 19, 19));
    EXPECT_LE(Area(changed), 32L * 32);
    // Forget drops the remembered frame, so the same frame is again reported whole.
    diff.Forget();
    frame = {{1, {0, 0, 800, 600}}};
    diff.Compare(frame, changed);
    EXPECT_EQ(Area(changed), 800L * 600);
}

// ---- the device ------------------------------------------------------------------------------

struct Vertex
{
    // Position, a fourth float set to 1 by every vertex here, two colours and texture coordinates,
    // passed to DrawPrimitive with kFvfScreen.
    float x, y, z, reserved;
    uint32_t diffuse, specular;
    float u, v;
};

class PartialDrawTest : public ::testing::Test
{
protected:
    // Resets the driver before creating the 320 by 240 target and the 64 by 32 texture. The
    // texture's alpha grows with x (x * 4, from 0 to 252), so blending varies across each sprite.
    PartialDrawTest()
    {
        gfx::Driver::Get().Reset();
        gfx::Driver& driver = gfx::Driver::Get();
        driver.CreateSurface(320, 240, gfx::Format::A8R8G8B8, true, target);
        driver.CreateSurface(64, 32, gfx::Format::A8R8G8B8, true, texture);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                texture->SetArgb(x, y, static_cast<uint32_t>((x * 4) << 24 | (y * 8) << 16 | (x * 37 % 256) << 8 | 0x40));
        device = std::make_unique<gfx::Device>(target);
        device->states.alphaBlend = true;
        device->states.srcBlend = gfx::Blend::SrcAlpha;
        device->states.dstBlend = gfx::Blend::InvSrcAlpha;
        device->states.cull = gfx::Cull::None;
        device->stage.alphaOp = gfx::Op::Modulate;
        device->stage.minFilter = device->stage.magFilter = gfx::Filter::Linear;
        device->stage.addressU = device->stage.addressV = gfx::Address::Clamp;
    }

    // A frame: an opaque background (as a screen has: a frame drawn whole then covers the last),
    // a sprite rotated by `angle` at `at`, a scaled one, and lines.
    void Draw(float angle, float at)
    {
        device->BeginScene();
        device->BeginFrame();
        device->SetTexture(texture.get());
        // With blending off, the background replaces every pixel. Each frame then depends only on
        // its own draws and not on what the target held before, which is what lets a frame drawn
        // in parts be compared to one drawn whole.
        device->states.alphaBlend = false;
        Quad(0, 0, 320, 240, 0, 0xFFFFFFFFu);
        device->states.alphaBlend = true;
        Quad(at, 60, 64, 32, angle, 0xC0FFFFFFu);
        // This sprite sits at fractional coordinates and moves by at / 10, so its filtered edges
        // fall between pixels.
        Quad(150.3f, 120.7f + at / 10, 100, 45, 0, 0xFFFFFFFFu);
        device->SetTexture(nullptr);
        const Vertex still[2] = {{10.2f, 200.7f, 0, 1, 0xFFFF0000u, 0, 0, 0}, {300.9f, 180.1f, 0, 1, 0xFF00FF00u, 0, 0, 0}};
        const Vertex moving[2] = {{at, 10, 0, 1, 0xFFFFFF00u, 0, 0, 0}, {at + 30, 120, 0, 1, 0xFFFFFF00u, 0, 0, 0}};
        device->DrawPrimitive(static_cast<int>(gfx::Primitive::LineList), gfx::kFvfScreen, still, 2);
        device->DrawPrimitive(static_cast<int>(gfx::Primitive::LineList), gfx::kFvfScreen, moving, 2);
        // EndFrame writes into changed the rectangles this frame redrew, between BeginFrame's
        // draws and EndScene.
        device->EndFrame(changed);
        device->EndScene();
    }

    // Rotates each corner about the centre (x + w / 2, y + h / 2) and maps the corners to texture
    // coordinates 0 to 1. At angle 0, c = 1 and s = 0, so the corners land at (x, y), (x + w, y),
    // (x + w, y + h) and (x, y + h). The four vertices are drawn as a fan.
    void Quad(float x, float y, float w, float h, float angle, uint32_t diffuse)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        Vertex v[4];
        for (int i = 0; i < 4; ++i) {
            const float px = corners[i][0] - w / 2, py = corners[i][1] - h / 2;
            v[i] = {x + w / 2 + px * c - py * s, y + h / 2 + px * s + py * c, 0, 1, diffuse, 0,
                    corners[i][0] / w, corners[i][1] / h};
        }
        device->DrawPrimitive(static_cast<int>(gfx::Primitive::TriangleFan), gfx::kFvfScreen, v, 4);
    }

    std::vector<uint32_t> Pixels() const { return SurfacePixels(*target); }

    // Writing the target behind the device's back: the next frame is drawn whole.
    void Restore(const std::vector<uint32_t>& pixels)
    {
        for (int y = 0; y < target->Height(); ++y)
            for (int x = 0; x < target->Width(); ++x)
                target->SetArgb(x, y, pixels[static_cast<size_t>(y) * target->Width() + x]);
    }

    std::shared_ptr<gfx::Surface> target, texture;
    std::unique_ptr<gfx::Device> device;
    std::vector<Rect> changed;
};

// Sprites rotated and scaled under bilinear filtering (drawn as triangles and as rectangles) and
// lines, cut at the changed rectangles' edges anywhere across them.
TEST_F(PartialDrawTest, AFrameDrawnInPartsEqualsTheFrameDrawnWhole)
{
    // Step 1 goes from angle 0 at 40 to angle 0.13 at 47.3. Each step first draws the previous
    // pose, then the next one in parts, and the changed area must stay under half the target
    // (38400 pixels).
    for (int step = 1; step < 16; ++step) {
        const float angle = 0.13f * static_cast<float>(step), at = 40.0f + 7.3f * static_cast<float>(step);
        Draw(angle - 0.13f, at - 7.3f);
        const std::vector<uint32_t> before = Pixels();
        Draw(angle, at);
        const std::vector<uint32_t> inParts = Pixels();
        EXPECT_LT(Area(changed), 320L * 240 / 2) << step;
        // Putting the starting pixels back gives the whole redraw the same starting point, and the
        // next check requires it to make the device redraw all 76800 pixels.
        Restore(before);
        Draw(angle, at);
        EXPECT_EQ(Area(changed), 320L * 240);
        const std::vector<uint32_t> whole = Pixels();
        int differing = 0;
        // Exact equality: any pixel that comes out differently where a changed rectangle's edge
        // cuts a filtered sprite or a line fails the step.
        for (size_t i = 0; i < whole.size(); ++i)
            differing += whole[i] != inParts[i];
        ASSERT_EQ(differing, 0) << "step " << step;
    }
}

}  // namespace
