// Mounts arbitrary bytes as a "QXPK" archive and reads every entry the directory gave, in both
// read modes and with a few seeks, so any view that reached outside the mapping would be caught.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/files/archive.h"
#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/system/log.h"

namespace {

// Archives are mounted from "assets" below the current folder: work in a private one.
void EnterScratchFolder()
{
    char pattern[] = "/tmp/ostrand-fuzz-archive-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0)
        std::abort();
    std::string assets = std::string(pattern) + "/assets";
    if (mkdir(assets.c_str(), 0700) != 0)
        std::abort();
}

void ReadEntry(const TString& name, int mode)
{
    TFile file;
    if (!file.Open(name, mode))
        return;
    char buffer[97];
    while (file.Read(buffer, sizeof buffer) > 0) {
    }
    file.Seek(-3, kFileSeekEnd);
    file.Unget();
    file.Read(buffer, 5);
    file.Seek(1 << 30, kFileSeekStart);
    file.Read(buffer, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (LogInit(nullptr), EnterScratchFolder(), true);
    (void)ready;
    std::FILE* out = std::fopen("assets/fuzz.qxp", "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    AssetIndexReset();
    MountArchive("::assets/fuzz.qxp");
    MissingFileSource("scripts/mainloop.lua");
    TString cursor;
    while (AssetIndexFind("", &cursor, true)) {
        ReadEntry(cursor, kFileRead);
        ReadEntry(cursor, kFileReadText);
    }
    AssetIndexReset();
    return 0;
}
