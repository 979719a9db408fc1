// Feeds arbitrary bytes to the ".mesh" reader.
#include <cstddef>
#include <cstdint>

#include "engine/graphics/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMesh mesh;
    ReadMesh(data, size, mesh);
    return 0;
}
