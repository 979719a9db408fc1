// mvecfont: writes a TrueType or OpenType font as an "MVC4" vector font.
//
//   mvecfont [--ranges 32-126,160-255] [--inc] input.ttf output
//
// Outlines are read unscaled through FreeType; quadratic segments are kept as curves, cubic ones
// are split into lines. One em becomes 32 font units (4096 in the file's 1/128 units), y grows
// downward. With --inc the output is the image as a comma-separated byte list for the engine's
// built-in font.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kFileUnitsPerEm = 32 * 128;
constexpr int kCubicSteps = 6;

struct Range
{
    uint32_t first, last;
};

struct Glyph
{
    uint32_t code;
    int16_t xMin, xMax, yMin, yMax, advance;
    std::vector<uint8_t> path;
};

// Path writer fed by FreeType's outline walk, in FreeType's units.
struct PathBuilder
{
    double scale;
    std::vector<uint8_t> bytes;
    double lastX = 0, lastY = 0;

    int16_t X(double v) const { return static_cast<int16_t>(std::lround(v * scale)); }
    int16_t Y(double v) const { return static_cast<int16_t>(std::lround(-v * scale)); }
    void Put16(int16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    void Point(uint8_t command, double x, double y)
    {
        bytes.push_back(command);
        Put16(X(x));
        Put16(Y(y));
        lastX = x;
        lastY = y;
    }
};

PathBuilder& Builder(void* user) { return *static_cast<PathBuilder*>(user); }

int MoveTo(const FT_Vector* to, void* user)
{
    Builder(user).Point(4, to->x, to->y);
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    Builder(user).Point(5, to->x, to->y);
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    PathBuilder& b = Builder(user);
    b.bytes.push_back(6);
    b.Put16(b.X(control->x));
    b.Put16(b.Y(control->y));
    b.Put16(b.X(to->x));
    b.Put16(b.Y(to->y));
    b.lastX = to->x;
    b.lastY = to->y;
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    PathBuilder& b = Builder(user);
    const double x0 = b.lastX, y0 = b.lastY;
    for (int i = 1; i <= kCubicSteps; ++i) {
        const double t = static_cast<double>(i) / kCubicSteps, u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        b.Point(5, w0 * x0 + w1 * c1->x + w2 * c2->x + w3 * to->x, w0 * y0 + w1 * c1->y + w2 * c2->y + w3 * to->y);
    }
    return 0;
}

bool ReadGlyph(FT_Face face, uint32_t code, Glyph& glyph)
{
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    PathBuilder b{kFileUnitsPerEm / face->units_per_EM, {}};
    b.bytes = {2, 1};
    static const FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &b) != 0)
        return false;
    b.bytes.push_back(8);
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const bool empty = slot->outline.n_points == 0;
    glyph = {code,
             empty ? int16_t(0) : b.X(box.xMin),
             empty ? int16_t(0) : b.X(box.xMax),
             empty ? int16_t(0) : b.Y(box.yMax),
             empty ? int16_t(0) : b.Y(box.yMin),
             b.X(slot->metrics.horiAdvance),
             std::move(b.bytes)};
    return true;
}

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> BuildImage(const std::vector<Glyph>& glyphs)
{
    std::vector<uint8_t> out = {'M', 'V', 'C', '4'};
    Put(out, static_cast<uint32_t>(glyphs.size()), 2);
    Put(out, 0, 6);
    uint32_t offset = 12 + 18 * static_cast<uint32_t>(glyphs.size());
    for (const Glyph& g : glyphs) {
        Put(out, g.code, 4);
        for (int16_t v : {g.xMin, g.xMax, g.yMin, g.yMax, g.advance})
            Put(out, static_cast<uint16_t>(v), 2);
        Put(out, offset, 4);
        offset += static_cast<uint32_t>(g.path.size());
    }
    for (const Glyph& g : glyphs)
        out.insert(out.end(), g.path.begin(), g.path.end());
    return out;
}

bool ParseRanges(const char* text, std::vector<Range>& ranges)
{
    ranges.clear();
    for (const char* p = text; *p;) {
        char* end;
        const unsigned long first = std::strtoul(p, &end, 0);
        unsigned long last = first;
        if (end == p)
            return false;
        if (*end == '-') {
            p = end + 1;
            last = std::strtoul(p, &end, 0);
            if (end == p || last < first)
                return false;
        }
        ranges.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(last)});
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',')
            return false;
    }
    return !ranges.empty();
}

bool Write(const char* name, const std::vector<uint8_t>& image, bool inc)
{
    FILE* f = std::fopen(name, "wb");
    if (!f)
        return false;
    bool ok = true;
    if (inc) {
        for (size_t i = 0; i < image.size(); ++i)
            ok = ok && std::fprintf(f, "%u,%s", image[i], i % 24 == 23 ? "\n" : "") > 0;
        ok = ok && std::fputc('\n', f) != EOF;
    } else {
        ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    }
    return std::fclose(f) == 0 && ok;
}

int Usage()
{
    std::fprintf(stderr, "usage: mvecfont [--ranges 32-126,160-255] [--inc] input.ttf output\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Range> ranges = {{32, 126}};
    bool inc = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--inc") == 0)
            inc = true;
        else if (std::strcmp(argv[i], "--ranges") == 0 && i + 1 < argc && ParseRanges(argv[i + 1], ranges))
            ++i;
        else
            return Usage();
    }
    if (argc - i != 2)
        return Usage();
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[i], 0, &face) != 0) {
        std::fprintf(stderr, "mvecfont: cannot read %s\n", argv[i]);
        return 1;
    }
    std::vector<Glyph> glyphs;
    for (const Range& r : ranges) {
        for (uint32_t code = r.first; code <= r.last && glyphs.size() < 0xFFFF; ++code) {
            Glyph g;
            if (ReadGlyph(face, code, g))
                glyphs.push_back(std::move(g));
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    std::sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
    if (!Write(argv[i + 1], BuildImage(glyphs), inc)) {
        std::fprintf(stderr, "mvecfont: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    return 0;
}
