// Feeds arbitrary bytes to the Ogg Vorbis reader the way a sound's file reaches it: loaded whole
// (decoded up front when short) and over the file, then read by a spooler as a stream refill does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/sound/memspooler.h"
#include "engine/sound/sounddata.h"
#include "engine/system/log.h"

namespace {

constexpr uint32_t kChunk = 64 * 1024;
constexpr int kMaxChunks = 64;

void ReadAll(const std::shared_ptr<TSoundData>& data, bool loop)
{
    TMemSpooler spooler(data);
    std::vector<uint8_t> chunk(kChunk);
    uint32_t written = 0;
    for (int i = 0; i < kMaxChunks && spooler.Read(kChunk, chunk.data(), written, loop); ++i) {
    }
    spooler.SeekTime(0.25);
    spooler.Read(kChunk, chunk.data(), written, loop);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static bool quiet = (LogInit(nullptr), true);
    (void)quiet;
    if (size > (1 << 20))
        return 0;
    AssetIndexAdd("fuzz.ogg", bytes, static_cast<int>(size));
    for (bool preload : {true, false}) {
        TFile* file = FileOpen("fuzz.ogg", kFileRead);
        if (!file)
            break;
        auto data = std::make_shared<TSoundData>("fuzz.ogg", 0, nullptr);
        if (data->Load(file, preload)) {
            ReadAll(data, false);
            ReadAll(data, true);
        }
    }
    AssetIndexAdd("fuzz.ogg", nullptr, 0);
    return 0;
}
