// Feeds arbitrary bytes to the vector-font reader as a font file, then rasterises every glyph it
// accepts into a texture with the vector drawer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/base/color.h"
#include "engine/graphics/qxminivecdraw.h"
#include "engine/graphics/vectorfont.h"
#include "fuzz/fuzztexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    auto image = std::make_unique<uint8_t[]>(size);
    std::memcpy(image.get(), data, size);
    TVectorFont font(std::move(image), static_cast<int>(size));
    if (!font.IsValid())
        return 0;
    static TQxMiniVecDraw draw(1 << 16);
    const auto texture = std::make_shared<FuzzTexture>(128, 64);
    draw.SetStyleColour(1, TColor(1, 1, 1, 1), 1);
    draw.Begin(32, 48, texture);
    for (int glyph = 0; glyph < font.GetCount() && glyph < 64; ++glyph) {
        draw.scaleX = 0.5f;
        draw.scaleY = font.GetFitFactor(glyph) * draw.scaleX;
        draw.strokeWidth[0] = glyph % 3 == 0 ? 1.0f : 0.0f;
        draw.italic = glyph % 2 == 1;
        draw.DrawPath(font.GetOutline(glyph), static_cast<int>(font.GetAdvance(glyph)), 0);
    }
    draw.End();
    return 0;
}
