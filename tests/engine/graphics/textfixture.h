#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/assetindex.h"
#include "engine/platform/platform.h"
#include "engine/system/log.h"
#include "tests/support/testenv.h"

// The engine object holds the font cache and the vector drawer text uses.
struct TestEngine : TPlatform
{
};

// Writes a font image into `folder` and makes the asset index find it under `name`.
inline void AddFontFile(const ostrand::test::TempDir& folder, const char* name, const std::vector<uint8_t>& image)
{
    const std::string path = folder / std::filesystem::path(name).filename().string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    AssetIndexSet(name, path.c_str());
}

inline void AddFontFile(const ostrand::test::TempDir& folder, const char* name, const std::string& source)
{
    std::ifstream in(source, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AddFontFile(folder, name, image);
}
