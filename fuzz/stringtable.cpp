// Feeds string-file bytes (plain or "ZXML") to the string table, then looks up labels with
// arguments that reach every escape form.
#include <cstddef>
#include <cstdint>

#include "engine/data/stringtable.h"
#include "engine/system/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (LogInit(nullptr), true);
    (void)quiet;
    if (size > (1 << 20))
        return 0;
    TStringTable table;
    table.LoadFromMemory(reinterpret_cast<const char*>(data), static_cast<int>(size));
    for (const char* label : {"A", "B", "FLASH_A", "flash1"})
        table.Lookup(label, "1", "%A%", "%%", "%B", "%");
    TStringTable::TFlashLabels list;
    table.ForEachFlashLabel(list);
    return 0;
}
