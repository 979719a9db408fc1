// Feeds "hiscore.dat" contents to the hiscore client, registered as a memory file so nothing
// touches the disk. The first byte picks the form: raw file bytes, or a text the harness seals
// itself with the key and a matching check word (a fuzzer cannot find those), with or without
// the zero byte behind it. Keep-local is off, so only reading and the lookups run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/cipher.h"
#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/net/hiscorefile.h"
#include "engine/net/qxhiscores.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"

namespace {

const char kKey[] = "Zb7qLw2KfR9x";

std::string Sealed(const std::string& text)
{
    TCipher cipher(kKey);
    std::vector<uint8_t> file = SealHiscoreText(text.data(), static_cast<int>(text.size()), cipher);
    return std::string(file.begin(), file.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (LogInit(nullptr), SetFileFolders("/nonexistent-fuzz-user", "", ""), true);
    (void)ready;
    if (size < 1 || size > (1 << 16))
        return 0;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file;
    switch (data[0] % 3) {
    case 0: file = input; break;
    case 1: file = Sealed(input); break;
    default: file = Sealed(input + '\0'); break;
    }
    ClearSettings();
    SetSetting("encryptionkey", kKey);
    AssetIndexAdd("user:hiscore.dat", file.data(), static_cast<int>(file.size()));
    {
        THiscoreOptions options;
        options.programFolder = "/nonexistent-fuzz-program";
        TQxHiscores client(false, options);
        for (const char* player : {"", "Ann", "P"}) {
            client.SetParameter(TQxHiscores::kPlayerName, player);
            client.SetParameter(TQxHiscores::kGameMode, "brasswick_story");
            char text[16];
            int count = client.GetScoreCount(true);
            for (int i = 0; i < count; i += 97)
                client.GetScore(true, i, nullptr, text, sizeof text, nullptr, nullptr, text, sizeof text);
            client.FindPlayerLocalScore(nullptr, nullptr, text, sizeof text);
            client.SubmitScore(count, true);
        }
    }
    AssetIndexAdd("user:hiscore.dat", nullptr, 0);
    return 0;
}
