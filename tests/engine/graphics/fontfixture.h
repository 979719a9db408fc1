#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/vectorfont.h"

// Builds small "MVC4" images by hand: each glyph a filled box given in font units.
struct TestFontBuilder
{
    struct Glyph
    {
        uint32_t code;
        int xMin, xMax, yMin, yMax, advance;  // font units (1/128 in the file)
    };
    std::vector<Glyph> glyphs;

    TestFontBuilder& Add(uint32_t code, int xMin, int xMax, int yMin, int yMax, int advance)
    {
        glyphs.push_back({code, xMin, xMax, yMin, yMax, advance});
        return *this;
    }

    std::vector<uint8_t> Image() const
    {
        std::vector<uint8_t> out = {'M', 'V', 'C', '4'};
        Put(out, glyphs.size(), 2);
        Put(out, 0, 6);
        std::vector<uint8_t> paths;
        const size_t pathBase = 12 + 18 * glyphs.size();
        for (const Glyph& g : glyphs) {
            Put(out, g.code, 4);
            for (int v : {g.xMin, g.xMax, g.yMin, g.yMax, g.advance})
                Put(out, static_cast<uint16_t>(v * 128), 2);
            Put(out, pathBase + paths.size(), 4);
            AppendBox(paths, g);
        }
        out.insert(out.end(), paths.begin(), paths.end());
        return out;
    }

    std::unique_ptr<TVectorFont> Font() const
    {
        const std::vector<uint8_t> image = Image();
        auto data = std::make_unique<uint8_t[]>(image.size());
        std::copy(image.begin(), image.end(), data.get());
        return std::make_unique<TVectorFont>(std::move(data), static_cast<int>(image.size()));
    }

    static void Put(std::vector<uint8_t>& out, uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    static void AppendBox(std::vector<uint8_t>& path, const Glyph& g)
    {
        path.insert(path.end(), {2, 1});
        const int corners[5][2] = {{g.xMin, g.yMin}, {g.xMax, g.yMin}, {g.xMax, g.yMax}, {g.xMin, g.yMax}, {g.xMin, g.yMin}};
        for (int i = 0; i < 5; ++i) {
            path.push_back(i == 0 ? 4 : 5);
            Put(path, static_cast<uint16_t>(corners[i][0] * 128), 2);
            Put(path, static_cast<uint16_t>(corners[i][1] * 128), 2);
        }
        path.push_back(8);
    }
};

// A box font: 'W' and 'A'-'Z' as 8-unit-wide boxes from 10 units above the baseline to it, the
// blank as an empty advance, descent 2 from 'g'. Ascent 10, descent 2: at size S a unit is
// 0.8 * 4 * S / 12 quarter pixels.
inline TestFontBuilder BoxFont()
{
    TestFontBuilder b;
    b.Add(' ', 0, 0, 0, 0, 5);
    for (uint32_t c = 'A'; c <= 'Z'; ++c)
        b.Add(c, 1, 9, -10, 0, 10);
    b.Add('g', 1, 9, -6, 2, 10);
    return b;
}

// A sample font tools/mvecfont made from DejaVu (assets/fonts/make.sh).
inline std::string SampleFontPath(const char* name = "default.mvec")
{
    return std::string(OSTRAND_SOURCE_DIR) + "/assets/fonts/" + name;
}
