// Feeds arbitrary bytes to the PNG decoder as an in-memory file, the way packed images reach it.
#include <cstddef>
#include <cstdint>

#include "engine/files/assetindex.h"
#include "engine/graphics/image.h"
#include "engine/system/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (LogInit(nullptr), true);
    (void)quiet;
    if (size > (1 << 20))
        return 0;
    AssetIndexAdd("fuzz.png", data, static_cast<int>(size));
    uint8_t* block = nullptr;
    uint32_t width = 0, height = 0, side = 0;
    int channels = 0;
    bool alpha = false;
    if (LoadPngImage("fuzz.png", block, width, height, side, channels, alpha))
        FreePngImage(block);
    AssetIndexAdd("fuzz.png", nullptr, 0);
    return 0;
}
