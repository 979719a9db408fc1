/*
 * Loads a shared library from the program's folder, looks up ten C functions in it by name, and
 * creates one server handle through them. Each member then passes its arguments to the matching
 * function, with that handle first. String vectors are turned into arrays of C pointers for the
 * call. The handle is freed through the module's own function when the object is destroyed. Load
 * gives null when the module does not load or any function is missing.
 */
#include "engine/net/localhiscoreserver.h"

#include "engine/os/module.h"
#include "engine/system/log.h"

namespace {

// The module's file: the library of this base name in the program's folder, never one found
// through the loader's search path.
constexpr const char* kModuleFile = "qxservlet_stub.so";

using TCText = const char*;

// The pointers point into the strings of `texts`, so they are valid only while those strings live
// unchanged; SetServerInfo uses them within its own call.
std::vector<TCText> Pointers(const std::vector<std::string>& texts)
{
    std::vector<TCText> out;
    for (const std::string& text : texts)
        out.push_back(text.c_str());
    return out;
}

}  // namespace

// The cast in Find does no check, so each pointer type must match the module's exported function.
// Every function but create takes the handle made by create as its first argument.
struct TLocalHiscoreServer::TFunctions {
    void* (*create)();
    void (*setServerInfo)(void*, TCText, TCText, TCText*, int, TCText*, int);
    void (*loadServerDefFile)(void*);
    void (*requestCategoryInformation)(void*, TCText);
    void (*requestScores)(void*, TCText, TCText, TCText, TCText);
    void (*submitScore)(void*, TCText, TCText, TCText, TCText, TCText, TCText, TCText, int, TCText, TCText);
    void (*submitMedals)(void*, TCText, TCText, TCText, TCText, TCText, TCText);
    int (*getStatus)(void*);
    TCText (*getContents)(void*);
    void (*freeLocalServer)(void*);
};

namespace {

// False when the module does not export the name, which ends the && chain in Load at the first
// missing function.
template <typename T>
bool Find(const os::TModule& module, const char* name, T& function)
{
    function = reinterpret_cast<T>(module.Symbol(name));
    return function != nullptr;
}

}  // namespace

std::unique_ptr<TLocalHiscoreServer> TLocalHiscoreServer::Load(const std::string& programFolder)
{
    // A slash is added only when the folder does not already end in one: both "/opt/game" and
    // "/opt/game/" give "/opt/game/qxservlet_stub.so".
    std::string path = programFolder + (programFolder.empty() || programFolder.back() != '/' ? "/" : "") + kModuleFile;
    std::string error;
    std::unique_ptr<os::TModule> module = os::TModule::Load(path, &error);
    // A module that does not load gives null without a log line; only a missing function is logged
    // below.
    if (!module)
        return nullptr;
    // make_unique value-initialises the table, so pointers left unset by a chain that stops early
    // are null.
    auto call = std::make_unique<TFunctions>();
    bool complete = Find(*module, "HiscoreServer_CreateLocalServer", call->create) &&
        Find(*module, "HiscoreServer_SetServerInfo", call->setServerInfo) &&
        Find(*module, "HiscoreServer_LoadServerDefFile", call->loadServerDefFile) &&
        Find(*module, "HiscoreServer_RequestCategoryInformation", call->requestCategoryInformation) &&
        Find(*module, "HiscoreServer_RequestScores", call->requestScores) &&
        Find(*module, "HiscoreServer_SubmitScore", call->submitScore) &&
        Find(*module, "HiscoreServer_SubmitMedals", call->submitMedals) &&
        Find(*module, "HiscoreServer_GetStatus", call->getStatus) &&
        Find(*module, "HiscoreServer_GetContents", call->getContents) &&
        Find(*module, "HiscoreServer_FreeLocalServer", call->freeLocalServer);
    // The module and the table are dropped on this path, and no handle has been created yet.
    if (!complete) {
        Log("HiScores: %s lacks a function and is not used", path.c_str());
        return nullptr;
    }
    // The constructor is private, so the object is made with new rather than make_unique.
    std::unique_ptr<TLocalHiscoreServer> server(new TLocalHiscoreServer);
    server->mModule = std::move(module);
    server->mCall = std::move(call);
    // create is called only after the module and table are owned by the server, so the destructor
    // can always free the handle.
    server->mServer = server->mCall->create();
    return server;
}

// The body runs before any member is destroyed, so freeLocalServer is called while mModule still
// holds the module.
TLocalHiscoreServer::~TLocalHiscoreServer()
{
    if (mServer)
        mCall->freeLocalServer(mServer);
}

void TLocalHiscoreServer::SetServerInfo(const char* game, const char* key, const std::vector<std::string>& modes,
    const std::vector<std::string>& medals)
{
    // The arrays live until the call returns, which keeps their pointers valid for it.
    std::vector<TCText> modeTexts = Pointers(modes), medalTexts = Pointers(medals);
    mCall->setServerInfo(mServer, game, key, modeTexts.data(), static_cast<int>(modeTexts.size()), medalTexts.data(),
        static_cast<int>(medalTexts.size()));
}

void TLocalHiscoreServer::LoadServerDefFile()
{
    mCall->loadServerDefFile(mServer);
}

void TLocalHiscoreServer::RequestCategoryInformation(const char* game)
{
    mCall->requestCategoryInformation(mServer, game);
}

void TLocalHiscoreServer::RequestScores(const char* game, const char* mode, const char* table, const char* user)
{
    mCall->requestScores(mServer, game, mode, table, user);
}

void TLocalHiscoreServer::SubmitScore(const char* game, const char* mode, const char* name, const char* password,
    const char* guid, const char* version, const char* gameData, int score, const char* key, const char* serverData)
{
    mCall->submitScore(mServer, game, mode, name, password, guid, version, gameData, score, key, serverData);
}

void TLocalHiscoreServer::SubmitMedals(const char* game, const char* mode, const char* name, const char* password,
    const char* items, const char* key)
{
    mCall->submitMedals(mServer, game, mode, name, password, items, key);
}

int TLocalHiscoreServer::GetStatus()
{
    return mCall->getStatus(mServer);
}

const char* TLocalHiscoreServer::GetContents()
{
    return mCall->getContents(mServer);
}
