// Lays out arbitrary text with the text markup in the built-in font, asks the layout its
// questions and draws it into a texture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/graphics/textlayout.h"
#include "engine/platform/platform.h"
#include "fuzz/fuzztexture.h"

namespace {

struct FuzzEngine : TPlatform
{
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 16))
        return 0;
    static FuzzEngine engine;
    // The first byte picks the box width and the flags, the rest is the text.
    const int width = data[0] % 64 * 4, flags = data[0] >> 6 | (data[1] & 3) << 2;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<TTextLayout> layout(
        TTextLayout::Create(text.c_str(), width, 128, flags, nullptr, 12 + data[1] % 24, TColor(1, 1, 1, 1)));
    TRect bounds;
    layout->GetBounds(bounds, 1.0f);
    layout->GetScrollLimit(1.0f, 2);
    const TVec2 point(static_cast<float>(width / 2), 6);
    layout->UpdateHoverLink(&point, 0);
    layout->Draw(TVec2(4, 4), 128, 1.0f, 0, 1.0f, std::make_shared<FuzzTexture>(256, 128));
    return 0;
}
