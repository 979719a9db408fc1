/*
 * Tests for TAnimatedTexture, on the AnimationTest fixture: animations under user:anim are read
 * either from XML or from the binary .anm format, checked for their parsed fields, frame counts,
 * registration points and anchors, then drawn so the back buffer can be measured. DrawAt sets a
 * frame and draws it at (100, 100), and Extent then scans the square around that point for one
 * colour, so each Extent check must follow a draw. The binary reader is also fed truncated and
 * patched copies of walk.anm, each of which must be refused.
 */
#include <cstring>
#include <vector>

#include "engine/graphics/animatedtexture.h"
#include "tests/engine/graphics/animation_fixture.h"

namespace {

// Copies each character of the file's text as one byte, so a binary .anm can be cut or patched in
// memory.
std::vector<uint8_t> Bytes(const std::filesystem::path& path)
{
    const std::string text = ostrand::test::ReadFileText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Writes the four raw bytes of `value` in the machine's byte order; the caller must keep `at + 4`
// within the vector.
void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(&bytes[at], &value, 4); }

class AnimatedTextureTest : public AnimationTest
{
protected:
    // Always passes the same empty image and mask names, so two calls with one name meet the same
    // cache entry.
    std::shared_ptr<TAnimatedTexture> Get(const char* name) { return TAnimatedTexture::Get(name, "", ""); }

    // Draws frame `frame` at (100, 100) with the params given.
    void DrawAt(TAnimatedTexture& texture, int frame, TDrawParams params)
    {
        // The frame is set on the texture itself, so it stays current after the draw.
        texture.SetCurrentFrame(frame);
        // Row 2 of the transform holds the translation; this overrides any position the caller put
        // in `params`.
        params.transform[2] = TVec3(100, 100, 1);
        DrawFrame(kBlack, [&] { texture.Draw(params); });
    }

    // The drawn rectangle of one colour around (100, 100): left, top, right, bottom (exclusive).
    TRect Extent(uint32_t colour)
    {
        // Starts inverted, so a colour that is never found leaves (1000, 1000, -1, -1), which
        // tests compare against to show nothing was drawn.
        TRect r(1000, 1000, -1, -1);
        // Only x and y from 80 to 119 are scanned; for example, red pixels from (98, 97) to (105,
        // 104) give TRect(98, 97, 106, 105).
        for (int y = 80; y < 120; ++y)
            for (int x = 80; x < 120; ++x)
                if (Back().GetArgb(x, y) == colour)
                    r = TRect(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1));
        return r;
    }
};

TEST_F(AnimatedTextureTest, XmlFileWinsAndBinaryFileIsReadAlone)
{
    std::shared_ptr<TAnimatedTexture> both = Get("user:anim/walk");
    ASSERT_TRUE(both);
    EXPECT_STREQ("walk from xml", both->GetAnimation().sequenceName.CStr());
    EXPECT_EQ(2, both->GetFrameCount());
    EXPECT_EQ(both, Get("user:anim/walk"));  // cached under name:image:mask

    // A copy with no XML beside it leaves the binary reader as the only source for that name.
    std::filesystem::copy_file(UserFile("anim/walk.anm"), UserFile("anim/solo.anm"));
    std::shared_ptr<TAnimatedTexture> binary = TAnimatedTexture::Get("user:anim/solo", "strip.png", "");
    ASSERT_TRUE(binary);
    const TAnimationData& data = binary->GetAnimation();
    EXPECT_STREQ("walk", data.sequenceName.CStr());
    // The folder keeps the name up to and including its last slash: user:anim/solo gives
    // user:anim/.
    EXPECT_STREQ("user:anim/", data.folder.CStr());
    // TRect only bundles registration x, y, image width and height into one comparison.
    EXPECT_EQ(TRect(1, 2, 32, 8), TRect(data.imageRegX, data.imageRegY, data.imageWidth, data.imageHeight));
    EXPECT_EQ(3, binary->GetFrameCount());
    EXPECT_EQ(8, binary->GetWidth());
    // No "SCRP" chunk: the default script for three frames.
    EXPECT_STREQ("function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n", binary->GetScript().CStr());

    // A name with neither kind of file gives a null pointer.
    EXPECT_FALSE(Get("user:anim/nothing"));
}

TEST_F(AnimatedTextureTest, RegistrationPointsAndAnchors)
{
    // Both the bare name and the explicit .anm name must give the same points and anchors.
    for (const char* name : {"user:anim/steps", "user:anim/walk.anm"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<TAnimatedTexture> t = Get(name);
        ASSERT_TRUE(t);
        // The second frame names none and inherits the first's.
        EXPECT_EQ(TPoint(2, 3), t->GetRegistrationPoint(0));
        EXPECT_EQ(TPoint(2, 3), t->GetRegistrationPoint(1));
        EXPECT_EQ(TPoint(7, 1), t->GetRegistrationPoint(2));
        struct Case { int frame; const char* anchor; bool found; int x, y; };
        const Case cases[] = {{0, "hand", true, 5, 6}, {2, "hand", true, 1, 1}, {2, "foot", true, 4, 7},
                              {1, "hand", false, 0, 0}, {0, "Hand", false, 0, 0}, {3, "hand", false, 0, 0},
                              {-1, "hand", false, 0, 0}};
        for (const Case& c : cases) {
            int x = 0, y = 0;
            // Anchor names match case by case; a frame without the anchor, or out of range,
            // returns false and leaves x and y at 0.
            EXPECT_EQ(c.found, t->GetAnchor(c.frame, c.anchor, &x, &y)) << c.frame << c.anchor;
            EXPECT_EQ(TPoint(c.x, c.y), TPoint(x, y));
        }
        int y = 0;
        // A null x pointer is accepted.
        EXPECT_TRUE(t->GetAnchor(2, "foot", nullptr, &y));  // only the coordinates asked for
        EXPECT_EQ(7, y);
    }
}

TEST_F(AnimatedTextureTest, VersionOneHasNoFrameAlpha)
{
    std::shared_ptr<TAnimatedTexture> v1 = Get("user:anim/fade1.anm"), v2 = Get("user:anim/fade2.anm");
    ASSERT_TRUE(v1 && v2);
    for (const auto& t : {v1, v2}) {
        const TAnimationFrame& second = t->GetAnimation().frames[1];
        EXPECT_EQ(24, second.x);
        EXPECT_FLOAT_EQ(2.0f, second.transform[0]);
        EXPECT_FLOAT_EQ(4.0f, second.transform[5]);
        // Neither file gives the first frame a transform; only the second frame's values are
        // compared above.
        EXPECT_FALSE(t->GetAnimation().frames[0].HasTransform());
    }
    // Version one files leave every frame at the default alpha of 1.
    EXPECT_FLOAT_EQ(1.0f, v1->GetAnimation().frames[0].alpha);
    EXPECT_FLOAT_EQ(1.0f, v1->GetAnimation().frames[1].alpha);
    EXPECT_FLOAT_EQ(0.5f, v2->GetAnimation().frames[0].alpha);
    EXPECT_FLOAT_EQ(0.25f, v2->GetAnimation().frames[1].alpha);
}

TEST_F(AnimatedTextureTest, DamagedBinaryFilesAreRefused)
{
    const std::vector<uint8_t> good = Bytes(UserFile("anim/walk.anm"));
    TAnimationData data;
    // The untouched file must parse, so each failure below comes from the cut or patched bytes
    // alone.
    ASSERT_TRUE(ReadAnimationAnm(good.data(), good.size(), "walk", data));
    // Every shorter file ends inside a record.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ReadAnimationAnm(good.data(), n, "walk", data)) << n;

    // Offsets in walk.anm: the name's length at 12, the frame count at 81, the first frame's name
    // length at 137 and its anchor count at 144.
    struct Case { size_t at; int32_t value; };
    // Each case patches a fresh copy, so only one field is wrong at a time; 4 at offset 81 asks
    // for one frame more than walk.anm's three.
    const Case cases[] = {{12, 0x7FFFFFFF}, {12, 400}, {81, -1}, {81, 4}, {81, 0x7FFFFFFF},
                          {137, 1000}, {144, -3}, {144, 0x10000000}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        PutInt(bad, c.at, c.value);
        EXPECT_FALSE(ReadAnimationAnm(bad.data(), bad.size(), "walk", data)) << c.at << " " << c.value;
    }

    // Through the finder: refused, with a line naming the file.
    std::vector<uint8_t> bad = good;
    // 0x40000000 is 1073741824, the count the expected log line quotes.
    PutInt(bad, 81, 0x40000000);
    ostrand::test::WriteFileText(UserFile("anim/bad.anm"), std::string(bad.begin(), bad.end()));
    EXPECT_FALSE(Get("user:anim/bad"));
    EXPECT_TRUE(Logged("Animation user:anim/bad is refused: the frame count 1073741824 does not fit the file"));
}

TEST_F(AnimatedTextureTest, XmlReportsWhatIsMissing)
{
    struct Case { const char* xml; const char* line; };
    // Each document fails a different check; a framelist whose children are not frame elements
    // counts as having no frames.
    const Case cases[] = {
        {"<nothing/>", "Animation user:anim/x does not contain a sequence node"},
        {"<sequence><framelist><frame w=\"8\" h=\"8\"/></framelist></sequence>",
         "Animation user:anim/x does not contain an img node"},
        {"<sequence><img name=\"strip.png\"/></sequence>", "Animation user:anim/x does not contain a framelist node"},
        {"<sequence><img name=\"strip.png\"/><framelist><other/></framelist></sequence>",
         "Animation user:anim/x does not contain any frames!"},
    };
    for (const Case& c : cases) {
        // x.xml is rewritten on each pass and read through ReadAnimationXml directly, so no cached
        // texture is involved.
        ostrand::test::WriteFileText(UserFile("anim/x.xml"), c.xml);
        TAnimationData data;
        EXPECT_FALSE(ReadAnimationXml("user:anim/x.xml", "user:anim/x", data)) << c.xml;
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
}

TEST_F(AnimatedTextureTest, FramesDrawAtTheirRegistrationPoint)
{
    std::shared_ptr<TAnimatedTexture> t = Get("user:anim/walk.anm");
    ASSERT_TRUE(t);
    struct Case { int frame; int flags; bool callerPivot; uint32_t colour; TRect extent; };
    const Case cases[] = {
        {0, 0, false, kRed, TRect(98, 97, 106, 105)},              // registration (2, 3)
        {0, kDrawMirrorX, false, kRed, TRect(94, 97, 102, 105)},   // x becomes 8 - 2
        {0, kDrawMirrorY, false, kRed, TRect(98, 95, 106, 103)},   // y becomes 8 - 3
        {2, 0, false, kBlue, TRect(93, 99, 101, 107)},             // registration (7, 1)
        {2, kDrawMirrorX, true, kBlue, TRect(100, 100, 108, 108)}, // the caller's pivot (0, 0) holds
        {0, kDrawMirrorX | kDrawMirrorY, true, kRed, TRect(100, 100, 108, 108)},
    };
    for (const Case& c : cases) {
        TDrawParams params;
        // With kDrawPivot the pivot in `params` (here 0, 0) is used instead of the registration
        // point, so the 8 by 8 frame starts at (100, 100) however it is mirrored.
        params.flags = c.flags | (c.callerPivot ? kDrawPivot : 0);
        DrawAt(*t, c.frame, params);
        EXPECT_EQ(c.extent, Extent(c.colour)) << c.frame << " " << c.flags;
    }
    // A source rectangle is frame-relative and cut to the frame.
    TDrawParams part;
    part.flags = kDrawSourceRect;
    // The rectangle is cut to the 8-pixel-wide frame, leaving columns 4 to 7; with registration
    // (2, 3) they land from x 98 to 102.
    part.sourceRect = TRect(4, 0, 20, 8);
    DrawAt(*t, 0, part);
    EXPECT_EQ(TRect(98, 97, 102, 105), Extent(kRed));
    // No green pixel appears, so the cut kept the source inside frame 0.
    EXPECT_EQ(TRect(1000, 1000, -1, -1), Extent(kGreen));

    // -1 hides; the frame count is out of range and ignored.
    t->SetCurrentFrame(-1);
    // With frame -1 the texture reports a width of 0.
    EXPECT_EQ(0, t->GetWidth());
    DrawFrame(kBlack, [&] { t->Draw(TDrawParams(TVec2(100, 100), 1, 1, 0)); });
    EXPECT_EQ(kBlack, Back().GetArgb(100, 100));
    // 3 equals the frame count, so it is out of range and -1 stays current.
    t->SetCurrentFrame(3);
    EXPECT_EQ(-1, t->GetCurrentFrame());
}

TEST_F(AnimatedTextureTest, FrameAlphaAndTransform)
{
    std::shared_ptr<TAnimatedTexture> t = Get("user:anim/fade2.anm");
    ASSERT_TRUE(t);
    DrawAt(*t, 1, TDrawParams());
    // White at a quarter over black, doubled in size about the pivot and moved by (3, 4): the
    // pivot (4, 4) inherited from the first frame.
    const uint32_t quarter = Back().GetArgb(100 + 3, 100 + 4);
    // The low byte is the blue channel of A8R8G8B8; white at a quarter over black gives about
    // 0x40.
    EXPECT_NEAR(0x40, static_cast<int>(quarter & 0xFF), 2);
    // Left is 100 + 3 - 2 × 4 = 95 and top 100 + 4 - 2 × 4 = 96; the doubled 8-pixel frame spans
    // 16, giving 111 and 112.
    EXPECT_EQ(TRect(95, 96, 111, 112), Extent(quarter));
}

}  // namespace
