#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/cipher.h"

// The hiscore service's answers to the game's four requests: the category tables, a score table,
// a score submission and a medals submission. Scores live in memory and, when a store file is
// given, in that file as well (rewritten whole after every change). Accounts are remembered for
// the service's lifetime only, so no password is ever written to disk.
class THiscoreService {
public:
    using TParams = std::map<std::string, std::string>;

    THiscoreService(const char* key, std::string storeFile);

    // The XML answer to one request's parameters; `status` receives the HTTP status.
    std::string Answer(const TParams& params, int& status);

private:
    struct TEntry {
        std::string name, data, serverData, version, guid;
        int score = 0;
        bool anonymous = true;
    };

    std::string Tables();
    std::string Scores(const TParams& params);
    std::string Submit(const TParams& params, int& status);
    std::string Medals(const TParams& params, int& status);
    // Empty when the account may act; otherwise the error answer. A new name is registered.
    std::string Authenticate(const std::string& name, const std::string& password);
    void Load();
    void Save();

    TCipher mCipher;
    std::string mStoreFile;
    std::map<std::string, std::vector<TEntry>> mScores;  // by game mode, best first
    std::map<std::string, std::string> mAccounts;
    std::map<std::string, int> mMedalCounts;
};

// "%XX" escapes and "+" decoded.
std::string UrlDecode(const std::string& text);
// The parameters of a query ("a=1&b=2").
THiscoreService::TParams ParseQuery(const std::string& query);
