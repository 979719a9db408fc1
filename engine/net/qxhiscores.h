#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/string.h"
#include "engine/net/simplehttp.h"

struct TQxHiscoresImpl;

// What the hiscore client takes from its surroundings; tests replace it to control the outcome.
struct THiscoreOptions {
    // Makes the guid of a new local row; by default a new system GUID.
    std::function<TString()> newGuid;
    // Where "hiscoreserver.txt" and the server module are looked for; by default the running
    // program's own folder.
    std::string programFolder;
};

// The hiscore client: one local table per game mode, the remembered online accounts and the
// medal records, all kept in "user:hiscore.dat", and requests to the online hiscore service (or
// the local server module), started by one call and then polled once a frame until they end.
//
// The account password travels enciphered under the game's own key, which ships with the game,
// so a request that carries one goes only over HTTPS or to a service of this user on the
// loopback address.
class TQxHiscores {
public:
    static constexpr int kLanguage = 0;
    static constexpr int kPlayerName = 1;
    static constexpr int kGameMode = 2;

    explicit TQxHiscores(bool keepLocal);
    TQxHiscores(bool keepLocal, THiscoreOptions options);
    virtual ~TQxHiscores();
    TQxHiscores(const TQxHiscores&) = delete;
    TQxHiscores& operator=(const TQxHiscores&) = delete;

    void SetParameter(int kind, const TString& value);

    void RequestTables();
    int GetTableCount();
    bool GetTableName(int index, char* buffer, int size);
    void RequestScores(int tableIndex);
    // False, sending nothing, when the player has no unsent local score in the current mode.
    bool SubmitScoreOnline(const char* name, const char* password, bool remember);
    bool SubmitMedals(const char* medalItems, const char* name, const char* password, bool remember);
    // 1 while the request runs, 0 when it ended well, 2 when it failed (the buffer then receives
    // the error text).
    int Poll(char* errorBuffer, int errorSize, bool* scoreAccepted);

    // With `local` the table of the current mode, otherwise the last score-table answer.
    int GetScoreCount(bool local);
    bool GetScore(bool local, int index, int* rank, char* nameBuffer, int nameSize, bool* anonymous, int* score,
        char* dataBuffer, int dataSize);
    // Kind 0: the player's first unsent local row; kind 1: the player's row in the last answer.
    bool GetPlayerScore(int kind, int* score, int* rank, char* dataBuffer, int dataSize);

    // Adds a score of the current player to the current mode's table and writes the file.
    void SubmitScore(int score, bool onePerPlayer, const char* gameData = nullptr, const char* serverData = nullptr);
    void AddLocalScore(int score, bool onePerPlayer, const char* gameData, const char* serverData);
    bool FindPlayerLocalScore(int* score, int* rank, char* dataBuffer, int dataSize);
    bool GetStoredAccount(TString* name, TString* password);
    void LoadLocalScores();
    void SaveLocalScores();
    // True once when writing the file fails after the last write succeeded.
    bool TakeSaveFailedNotice();

private:
    bool ReadServerResult();
    int FinishSubmission(bool* scoreAccepted);
    int Fail(char* errorBuffer, int errorSize);
    void UpdateAccount(const char* name, const char* password, bool remember);

    std::unique_ptr<TQxHiscoresImpl> mImpl;
};
