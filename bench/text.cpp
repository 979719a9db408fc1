// Lays out and draws a page of markup text per frame: 40 lines of 60 characters in two fonts
// (DejaVu Sans and DejaVu Sans Bold as made by tools/mvecfont), with colours and one link a line.
// The yardstick is FreeType rendering the same glyphs of the same fonts at the same size and
// blending them into an 800 x 600 buffer, in the same run.
//   first pass: a fresh engine object (fonts read, span cache empty), one frame;
//   steady state: the same frame again and again (glyphs replayed from the span cache).
// Target: the steady state costs no more than FreeType's pass.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/files/assetindex.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/fontcache.h"
#include "engine/graphics/qxminivecdraw.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/textlayout.h"
#include "engine/graphics/vectorfont.h"
#include "engine/os/gfx/driver.h"
#include "engine/platform/platform.h"

#include "bench/benchload.h"

namespace {

using Clock = std::chrono::steady_clock;

// With kColumns 60 and 40 lines, every page holds 2400 visible characters, and kSize is both the
// layout size in TimeFrame and the line step in FreeTypePass::Frame.
constexpr int kLines = 40;
constexpr int kColumns = 60;
constexpr int kSize = 14;
const char* const kRegular = "fonts/default.mvec";
const char* const kBold = "fonts/bold.mvec";

// Adds nothing to TPlatform; main only constructs it, once to read font metrics and once per
// round, and asks it for its font cache.
struct BenchEngine : TPlatform
{
};

// One line: a bold coloured word, plain words, a link; exactly 60 visible characters.
struct Piece
{
    std::string text;
    bool bold;
    uint32_t colour;
};

// Worked line i = 0: "Order0" is 6 characters, the plain words run to 44 and are cut to 38, a
// space makes 39, "see table 10!" is 13, so 58 are used and two dots pad the line to 60.
std::vector<std::vector<Piece>> MakePage()
{
    const char* words[] = {"kitchen", "order", "table", "coffee", "waffle", "bread", "guest", "tray", "soup", "plate"};
    std::vector<std::vector<Piece>> page;
    for (int i = 0; i < kLines; ++i) {
        std::vector<Piece> line = {{"Order" + std::to_string(i % 10), true, 0xFF3060u + static_cast<uint32_t>(i) * 0x0405}};
        std::string plain;
        // Starting at word i makes each line open on a different word, and the cut below may end
        // it mid-word.
        for (int w = i; static_cast<int>(plain.size()) < kColumns - 16; ++w)
            plain += std::string(" ") + words[w % 10];
        plain.resize(kColumns - 16 - static_cast<int>(line[0].text.size()));
        line.push_back({plain + " ", false, 0xFFFFFF});
        line.push_back({"see table " + std::to_string(10 + i % 90) + "!", false, 0x40A0FF});
        std::string used;
        for (const Piece& p : line)
            used += p.text;
        // The link number 10 + i % 90 always has two digits for i below 40, so the padding here is
        // always two dots.
        line.back().text += std::string(kColumns - used.size(), '.');
        page.push_back(line);
    }
    return page;
}

// Only the bold piece gets a font tag and colour; the plain piece is written bare, and the link
// colour is fixed at 40A0FF, the same value MakePage stores in the link piece for FreeType.
std::string Markup(const std::vector<std::vector<Piece>>& page)
{
    std::string out;
    char colour[16];
    for (size_t i = 0; i < page.size(); ++i) {
        const auto& line = page[i];
        std::snprintf(colour, sizeof colour, "%06X", line[0].colour & 0xFFFFFF);
        out += std::string("<font face=\"") + kBold + "\" color=\"#" + colour + "\">" + line[0].text + "</font>";
        out += line[1].text;
        out += "<a id=\"l" + std::to_string(i) + "\" color=\"#40A0FF\">" + line[2].text + "</a><br>";
    }
    return out;
}

// Takes a copy and sorts it; with an even count it returns the upper of the two middle values,
// index 5 of 10 or index 50 of 100.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The time covers building and deleting the layout as well as drawing it, so the first pass
// includes reading the fonts.
double TimeFrame(const std::string& text)
{
    TRenderer* renderer = TRenderer::Instance();
    const auto start = Clock::now();
    TTextLayout* layout = TTextLayout::Create(text.c_str(), 800, 600, 0, kRegular, kSize, TColor(1, 1, 1, 1));
    renderer->BeginDraw(false);
    renderer->Begin2d();
    DrawTextInRect(layout, TRect(0, 0, 800, 600), 1.0f, 0, 1.0f, nullptr);
    renderer->End2d();
    renderer->EndDraw(false);
    TTextLayout::Delete(layout);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// FreeType's pass: every glyph loaded, rendered and blended, nothing cached between frames.
struct FreeTypePass
{
    FT_Library library = nullptr;
    FT_Face faces[2] = {};
    // Not cleared between frames, so each frame blends over the pixels of the ones before.
    std::vector<uint32_t> buffer = std::vector<uint32_t>(800 * 600);

    bool Open(const std::string& folder, float emPixels[2])
    {
        const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
        if (FT_Init_FreeType(&library) != 0)
            return false;
        for (int i = 0; i < 2; ++i) {
            // The size is given in 26.6 fixed point, hence the factor 64, and at 72 dpi a point is
            // one pixel; a face opened before a failure is left for the destructor.
            if (FT_New_Face(library, (folder + files[i]).c_str(), 0, &faces[i]) != 0 ||
                FT_Set_Char_Size(faces[i], 0, static_cast<FT_F26Dot6>(emPixels[i] * 64), 72, 72) != 0)
                return false;
        }
        return true;
    }
    void Blend(const FT_Bitmap& bitmap, int left, int top, uint32_t colour)
    {
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            const int row = top + static_cast<int>(y);
            if (row < 0 || row >= 600)
                continue;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                const int column = left + static_cast<int>(x);
                // Reads one coverage byte per pixel, so the rendered bitmap must be 8-bit grey.
                const uint32_t a = bitmap.buffer[y * bitmap.pitch + x];
                if (column < 0 || column >= 800 || a == 0)
                    continue;
                uint32_t& d = buffer[row * 800 + column];
                uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    out |= (((colour >> shift & 0xFF) * a + (d >> shift & 0xFF) * (255 - a)) / 255) << shift;
                d = out;
            }
        }
    }
    double Frame(const std::vector<std::vector<Piece>>& page)
    {
        const auto start = Clock::now();
        // The first baseline is at 14 and each line moves it down 14, so the 40th line sits at 560
        // inside the 600-pixel buffer.
        int baseline = kSize;
        for (const auto& line : page) {
            int pen = 1;
            for (const Piece& piece : line) {
                FT_Face face = faces[piece.bold ? 1 : 0];
                for (unsigned char c : piece.text) {
                    // A character that fails to load is skipped without moving the pen.
                    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
                        continue;
                    Blend(face->glyph->bitmap, pen + face->glyph->bitmap_left, baseline - face->glyph->bitmap_top, piece.colour);
                    // The advance is in 26.6 units; shifting by 6 drops the fraction, so rounding
                    // errors add up along a line.
                    pen += static_cast<int>(face->glyph->advance.x >> 6);
                }
            }
            baseline += kSize;
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    ~FreeTypePass()
    {
        for (FT_Face f : faces)
            if (f)
                FT_Done_Face(f);
        if (library)
            FT_Done_FreeType(library);
    }
};

}  // namespace

int main()
{
    PrintMachineLoad();
    const std::string assets = std::string(OSTRAND_SOURCE_DIR) + "/assets/";
    AssetIndexSet(kRegular, (assets + kRegular).c_str());
    AssetIndexSet(kBold, (assets + kBold).c_str());
    gfx::Driver::Get().Reset();
    TRenderer* renderer = TRenderer::Instance();
    renderer->GetDisplayHandler()->SetDisplay(800, 600, false, true, true, false);

    const auto page = MakePage();
    const std::string text = Markup(page);
    std::vector<double> first, steady, freetype;
    float emPixels[2] = {};
    {
        BenchEngine engine;
        for (int i = 0; i < 2; ++i) {
            TVectorFont* font = engine.GetFontCache().Get(i == 0 ? kRegular : kBold);
            // The FreeType size follows the engine font's ascent plus descent; if these summed to
            // 40, the size would be 0.8 * 14 * 32 / 40 = 8.96 pixels.
            emPixels[i] = 0.8f * kSize * 32 / (font->GetAscent() + font->GetDescent());
        }
    }
    // Opened after the metrics engine above has gone out of scope, so no engine object outlives
    // the size reading.
    FreeTypePass yardstick;
    if (!yardstick.Open("/usr/share/fonts/truetype/dejavu/", emPixels)) {
        std::fprintf(stderr, "bench_text: cannot open the DejaVu fonts\n");
        return 1;
    }
    // Each round starts a fresh engine for one first pass, then takes ten steady frames and ten
    // FreeType frames, giving 10, 100 and 100 samples for the medians.
    for (int round = 0; round < 10; ++round) {
        BenchEngine engine;
        first.push_back(TimeFrame(text));
        for (int i = 0; i < 10; ++i)
            steady.push_back(TimeFrame(text));
        for (int i = 0; i < 10; ++i)
            freetype.push_back(yardstick.Frame(page));
    }
    // Both engine figures are reported as ratios over the FreeType median.
    const double f = Median(first), s = Median(steady), y = Median(freetype);
    std::printf("page: %d lines of %d characters, two fonts, size %d\n", kLines, kColumns, kSize);
    std::printf("freetype pass   %8.3f ms\n", y);
    std::printf("first pass      %8.3f ms   ratio %.2f\n", f, f / y);
    std::printf("steady state    %8.3f ms   ratio %.2f (target <= 1.00)\n", s, s / y);
    TRenderer::DestroyInstance();
    return 0;
}
