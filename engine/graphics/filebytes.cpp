#include "engine/graphics/filebytes.h"

#include <algorithm>

#include "engine/files/file.h"

bool ReadFileBytes(const TString& name, std::vector<uint8_t>& bytes)
{
    TFile file;
    if (!file.Open(name, kFileRead))
        return false;
    bytes.resize(static_cast<size_t>(std::max(file.Size(), 0)));
    bytes.resize(static_cast<size_t>(std::max(file.Read(bytes.data(), static_cast<int>(bytes.size())), 0)));
    return true;
}
