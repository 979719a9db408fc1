// Feeds arbitrary bytes to the "ZXML" reader as a container of known size; the first bytes are
// forced to the magic so every input reaches the header checks and the inflation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/files/xmlnode.h"
#include "engine/system/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (LogInit(nullptr), true);
    (void)quiet;
    if (size > (1 << 20))
        return 0;
    std::vector<uint8_t> container(data, data + size);
    if (container.size() >= 4)
        std::memcpy(container.data(), "ZXML", 4);
    TXmlNode document;
    document.ParseZxml(container.data(), static_cast<int>(container.size()));
    return 0;
}
