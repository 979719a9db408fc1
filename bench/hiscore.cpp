// Loads and saves a hiscore.dat of nearly the 4 MiB a hiscore file may hold, every count at its
// cap (64 tables, 1024 accounts, 1024 medal lists), through the real hiscore client, as the game
// does when a level ends. Prints the save's time beside its target (well under a second) and,
// as the yardstick measured in the same run, the time the cipher alone takes over the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchload.h"
#include "engine/base/cipher.h"
#include "engine/files/file.h"
#include "engine/net/hiscorefile.h"
#include "engine/net/qxhiscores.h"
#include "engine/system/settings.h"

namespace {

constexpr char kKey[] = "Zb7qLw2KfR9x";
constexpr double kTargetSeconds = 1.0;
constexpr int kRuns = 5;

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

THiscoreData FullData()
{
    THiscoreData data;
    for (int i = 0; i < 1024; ++i) {
        TString player = TString::Format("player%d", i);
        data.accounts[player] = THiscoreAccount{player, player, TString()};
        data.medals[player].push_back(THiscoreMedal{"gold", "type", "brasswick_story", "", false});
    }
    for (int t = 0; t < 64; ++t) {
        TScoreTable& table = data.tables[TString::Format("mode%d", t)] = TScoreTable(TString::Format("mode%d", t));
        for (int r = 0; r < 330; ++r) {
            TScoreRow row;
            row.rank = r + 1;
            row.score = 100000 - r;
            row.name = TString::Format("player%d", r);
            row.guid = "0123456789abcdef0123456789abcdef";
            row.version = "1.2";
            table.Rows().push_back(row);
        }
    }
    return data;
}

// The cipher over `size` bytes: the least any save of that many bytes costs.
double CipherSeconds(size_t size)
{
    TCipher cipher(kKey);
    std::vector<char> plain(size, 'x');
    std::vector<char> out(size + 8);
    auto start = std::chrono::steady_clock::now();
    cipher.Encrypt(plain.data(), static_cast<int>(size), out.data(), static_cast<int>(out.size()), false);
    return Since(start);
}

}  // namespace

int main()
{
    PrintMachineLoad();
    char folderTemplate[] = "/tmp/bench_hiscore.XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder) {
        std::fprintf(stderr, "bench_hiscore: cannot create a temporary folder\n");
        return 1;
    }
    SetSetting("encryptionkey", kKey);
    SetSetting("qxgamehandle", "brasswick");
    SetFileFolders(folder, "", "");
    TCipher cipher(kKey);
    THiscoreData full = FullData();
    const std::vector<uint8_t> file = SealHiscoreFile(full, cipher);
    const std::string path = std::string(folder) + "/hiscore.dat";

    double bestLoad = 1e9, bestSave = 1e9, bestCipher = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        THiscoreOptions options;
        options.programFolder = folder;
        auto start = std::chrono::steady_clock::now();
        TQxHiscores client(true, options);
        bestLoad = std::min(bestLoad, Since(start));
        client.SetParameter(TQxHiscores::kPlayerName, "player0");
        client.SetParameter(TQxHiscores::kGameMode, "mode0");
        start = std::chrono::steady_clock::now();
        client.SubmitScore(5, true);
        bestSave = std::min(bestSave, Since(start));
        bestCipher = std::min(bestCipher, CipherSeconds(file.size()));
    }
    std::printf("hiscore.dat: %zu bytes (a file may hold %d), best of %d runs\n", file.size(), 4 << 20, kRuns);
    std::printf("load                %8.3f s\n", bestLoad);
    std::printf("save                %8.3f s   target under %.1f s\n", bestSave, kTargetSeconds);
    std::printf("cipher alone        %8.3f s\n", bestCipher);
    std::printf("ratio save / cipher alone: %.2f\n", bestSave / bestCipher);
    std::filesystem::remove_all(folder);
    // The figure is for a person to read beside its target and the load: a busy machine may well
    // miss the target without anything being wrong, so the run itself succeeds.
    return 0;
}
