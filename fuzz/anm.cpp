// Feeds arbitrary bytes to the reader of chunked ".anm" animation files.
#include <cstddef>
#include <cstdint>

#include "engine/graphics/animationdata.h"
#include "engine/system/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (LogInit(nullptr), true);
    (void)quiet;
    TAnimationData animation;
    ReadAnimationAnm(data, size, "fuzz.anm", animation);
    return 0;
}
