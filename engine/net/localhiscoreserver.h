#pragma once

#include <memory>
#include <string>
#include <vector>

namespace os {
class TModule;
}

// The optional local hiscore server module, "qxservlet_stub" beside the program. It answers the
// same requests as the online service, in the same XML. Used only when it loads from the
// program's own folder and has every function.
class TLocalHiscoreServer {
public:
    // Null when the module is absent or lacks a function.
    static std::unique_ptr<TLocalHiscoreServer> Load(const std::string& programFolder);
    ~TLocalHiscoreServer();
    TLocalHiscoreServer(const TLocalHiscoreServer&) = delete;
    TLocalHiscoreServer& operator=(const TLocalHiscoreServer&) = delete;

    void SetServerInfo(const char* game, const char* key, const std::vector<std::string>& modes,
        const std::vector<std::string>& medals);
    void LoadServerDefFile();
    void RequestCategoryInformation(const char* game);
    void RequestScores(const char* game, const char* mode, const char* table, const char* user);
    void SubmitScore(const char* game, const char* mode, const char* name, const char* password, const char* guid,
        const char* version, const char* gameData, int score, const char* key, const char* serverData);
    void SubmitMedals(const char* game, const char* mode, const char* name, const char* password, const char* items,
        const char* key);
    // 0 running, 1 done, else failed.
    int GetStatus();
    const char* GetContents();

private:
    struct TFunctions;
    TLocalHiscoreServer() = default;

    std::unique_ptr<os::TModule> mModule;
    std::unique_ptr<TFunctions> mCall;
    void* mServer = nullptr;
};
