/*
 * Checks how TVectorFont reads a font image held in memory: its metrics and margins, glyph lookup
 * and the fit factor, and how it refuses a damaged image. It also checks the checked-in sample
 * font against what the build's mvecfont tool makes. The FontCacheTest cases then drive TFontCache
 * through the asset index: a name with no file, or with a bad one, still gets a usable font. Each
 * cache test sends the log to its own temporary folder, so the log's text can be checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/files/assetindex.h"
#include "engine/graphics/fontcache.h"
#include "engine/system/log.h"
#include "tests/engine/graphics/fontfixture.h"
#include "tests/support/testenv.h"

namespace {

// TVectorFont takes an owned byte array and its length, so the vector is copied into a fresh array
// that the font then keeps.
std::unique_ptr<TVectorFont> FromBytes(std::vector<uint8_t> image)
{
    auto data = std::make_unique<uint8_t[]>(image.size());
    std::copy(image.begin(), image.end(), data.get());
    return std::make_unique<TVectorFont>(std::move(data), static_cast<int>(image.size()));
}

TEST(VectorFont, ReadsMetricsAndLooksUpGlyphs)
{
    TestFontBuilder b = BoxFont();
    // '~' is 20 tall against an ascent of 10, which is what gives it a fit factor below 1 further
    // down.
    b.Add('~', 0, 4, -20, 0, 4);  // reaches above ascent plus the top margin
    const auto font = b.Font();
    ASSERT_TRUE(font->IsValid());
    EXPECT_EQ(font->GetAscent(), 10.0f);
    EXPECT_EQ(font->GetDescent(), 2.0f);
    // The 12 here is ascent plus descent (10 + 2): the top margin is 0.15 * 12 / 0.8 = 2.25 and
    // the bottom one is 0.05 * 12 / 0.8 = 0.75.
    EXPECT_FLOAT_EQ(font->GetMargin(true), 0.15f * 12 / 0.8f);
    EXPECT_FLOAT_EQ(font->GetMargin(false), 0.05f * 12 / 0.8f);
    const int w = font->Find('W');
    ASSERT_GE(w, 0);
    EXPECT_EQ(font->GetAdvance(w), 10.0f);
    EXPECT_EQ(font->GetXMin(w), 1.0f);
    EXPECT_EQ(font->GetXMax(w), 9.0f);
    EXPECT_EQ(font->GetFitFactor(w), 1.0f);
    // A glyph taller than the ascent plus the top margin is scaled to fit: (10 + 2.25) / 20 =
    // 0.6125.
    EXPECT_FLOAT_EQ(font->GetFitFactor(font->Find('~')), (10 + 0.15f * 12 / 0.8f) / 20);
    // A code the font lacks gives -1: control codes, 'a' (BoxFont has no lower case), DEL and the
    // largest code.
    for (uint32_t code : {0u, 31u, 97u, 0x7Fu, 0xFFFFFFFFu})
        EXPECT_EQ(font->Find(code), -1) << code;
    // Index -1, the result of a failed Find, gives neutral values: no scaling, no advance and no
    // outline. GetCount() is one past the last glyph.
    EXPECT_EQ(font->GetFitFactor(-1), 1.0f);
    EXPECT_EQ(font->GetAdvance(-1), 0.0f);
    EXPECT_EQ(font->GetOutline(-1), nullptr);
    EXPECT_EQ(font->GetOutline(font->GetCount()), nullptr);
    EXPECT_EQ(font->GetOutline(w)[0], 2);
}

// Without 'W' the ascent is the tallest glyph's; '_' never counts toward the descent.
TEST(VectorFont, AscentWithoutWIsTheTallestGlyph)
{
    TestFontBuilder b;
    // 'b' sets both values: it reaches 9 up and 1 down. '_' reaches 5 down, yet the descent stays
    // 1.
    b.Add('_', 0, 8, 0, 5, 8).Add('a', 0, 8, -6, 0, 8).Add('b', 0, 8, -9, 1, 8);
    const auto font = b.Font();
    ASSERT_TRUE(font->IsValid());
    EXPECT_EQ(font->GetAscent(), 9.0f);
    EXPECT_EQ(font->GetDescent(), 1.0f);
}

// A bad image is refused whole: nothing in it is read past its end, and a font without height
// (which would divide by zero when scaled) is no font.
TEST(VectorFont, RefusesMalformedImages)
{
    const std::vector<uint8_t> good = BoxFont().Image();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> image;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> magic = good;
    magic[3] = '3';
    cases.push_back({"wrong magic", magic});
    // Eight bytes is too short for the header.
    cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
    std::vector<uint8_t> count = good;
    // Setting bytes 4 and 5 to 0xFF and 0x7F makes a record count far larger than the image can
    // hold.
    count[4] = 0xFF;
    count[5] = 0x7F;
    cases.push_back({"records past the end", count});
    std::vector<uint8_t> offset = good;
    // 12 + 18 * 3 + 14 + 2 = 82. Writing 0x10 at this byte makes one of the glyphs' path offsets
    // point well beyond the image.
    offset[12 + 18 * 3 + 14 + 2] = 0x10;  // a path offset far outside
    cases.push_back({"path offset outside", offset});
    // Dropping the last byte cuts the final path off before its end.
    cases.push_back({"path without its end", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    TestFontBuilder flat;
    // This single glyph has no extent, so ascent plus descent is 0.
    flat.Add(' ', 0, 0, 0, 0, 4);
    cases.push_back({"no height", flat.Image()});
    for (const Case& c : cases) {
        const auto font = FromBytes(c.image);
        EXPECT_FALSE(font->IsValid()) << c.what;
        EXPECT_EQ(font->Find('W'), -1) << c.what;
    }
    // A null image of length 0 is refused as well.
    EXPECT_FALSE(TVectorFont(nullptr, 0).IsValid());
}

TEST(VectorFont, SampleFontFromDejaVuLoads)
{
    std::ifstream in(SampleFontPath(), std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto font = FromBytes(image);
    ASSERT_TRUE(font->IsValid());
    for (uint32_t code = 32; code < 127; ++code)
        EXPECT_GE(font->Find(code), 0) << code;
    EXPECT_GE(font->Find(0xE9), 0);  // é
    // DejaVu's 'W' is 0.729 em tall at 32 units an em; its descent is 'g' and friends.
    EXPECT_NEAR(font->GetAscent(), 0.729f * 32, 0.1f);
    EXPECT_GT(font->GetDescent(), 4.0f);
    EXPECT_LT(font->GetDescent(), 10.0f);
}

// The checked-in sample font is what tools/mvecfont makes from Debian's DejaVu Sans today.
TEST(VectorFont, SampleFontIsWhatTheToolMakes)
{
    // This needs the built tool under OSTRAND_BIN_DIR and the system's DejaVu Sans. The output
    // must match the checked-in file byte for byte.
    ostrand::test::TempDir tmp;
    const std::string out = tmp / "default.mvec";
    const std::string command = std::string(OSTRAND_BIN_DIR) +
                                "/mvecfont --ranges 32-126,160-255 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ostrand::test::ReadFileText(out), ostrand::test::ReadFileText(SampleFontPath()));
}

class FontCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogInit(tmp.Path().c_str());
        AssetIndexReset();
    }
    void TearDown() override
    {
        AssetIndexReset();
        LogInit(nullptr);
    }
    // Writes the image into the temporary folder under the name's last part, then maps the asset
    // name to that path.
    void AddFile(const char* name, const std::vector<uint8_t>& image)
    {
        const std::string path = tmp / std::filesystem::path(name).filename().string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        AssetIndexSet(name, path.c_str());
    }
    std::string LogText() const { return ostrand::test::ReadFileText(tmp.Path() / "logfile.txt"); }

    ostrand::test::TempDir tmp;
    // cache is declared after tmp, so each test gets a new cache, and it is destroyed before the
    // folder.
    TFontCache cache;
};

TEST_F(FontCacheTest, BuiltInFontServesDefaultAndMissingNames)
{
    // "__DEFAULT" is the built-in font. A second Get returns the same object, so results are
    // cached.
    TVectorFont* builtIn = cache.Get("__DEFAULT");
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(cache.Get("__DEFAULT"), builtIn);
    for (uint32_t code = 32; code < 127; ++code)
        EXPECT_GE(builtIn->Find(code), 0) << code;
    // A name that has no file and no default file falls back to the built-in font, and no "Font
    // not found" line is logged.
    TVectorFont* missing = cache.Get("fonts/none.mvec");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetAscent(), builtIn->GetAscent());
    EXPECT_EQ(missing->Find(0xE9), -1);  // the built-in font is ASCII only
    EXPECT_EQ(cache.Get("fonts/none.mvec"), missing);
    EXPECT_EQ(LogText().find("Font not found"), std::string::npos);
}

TEST_F(FontCacheTest, MissingNameFallsBackToDefaultFileAndKeepsIt)
{
    // With fonts/default.mvec present, a missing name gets that file's font instead, whose ascent
    // is 10.
    AddFile("fonts/default.mvec", BoxFont().Image());
    TVectorFont* font = cache.Get("fonts/other.mvec");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetAscent(), 10.0f);
    TestFontBuilder other;
    other.Add('W', 0, 8, -20, 0, 8);
    AddFile("fonts/other.mvec", other.Image());  // made later: the name keeps its fallback
    EXPECT_EQ(cache.Get("fonts/other.mvec"), font);
    // Clear drops what was cached, so the name's own file is now read, and its 'W' gives an ascent
    // of 20.
    cache.Clear();
    EXPECT_EQ(cache.Get("fonts/other.mvec")->GetAscent(), 20.0f);
}

TEST_F(FontCacheTest, BadFileIsLoggedAndFallsBack)
{
    std::vector<uint8_t> image = BoxFont().Image();
    // The changed first byte breaks the magic, so the file is logged by name and a valid fallback
    // is returned.
    image[0] = 'X';
    AddFile("fonts/bad.mvec", image);
    TVectorFont* font = cache.Get("fonts/bad.mvec");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsValid());
    EXPECT_NE(LogText().find("Bad font file: fonts/bad.mvec"), std::string::npos);
}

}  // namespace
