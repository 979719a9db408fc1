#pragma once

#include "engine/base/gamestate.h"

#include <memory>

namespace os {
class TModule;
}

// What a game-state module's "CreateHandler" returns and its "DestroyHandler" takes back: a plain
// C table, so a module built by another compiler works too. Null entries answer "no"; getState
// answers null to leave the text as it is, else a text the module keeps until its next call.
extern "C" {
struct TGameStateModuleTable
{
    void* context;
    int (*onSetState)(void* context, const char* name, const char* value);
    int (*queryRestartMode)(void* context);
    int (*queryJumpToMenu)(void* context);
    int (*queryMuteGame)(void* context);
    int (*queryPauseGame)(void* context);
    const char* (*getState)(void* context, const char* name, const char* value);
};
typedef TGameStateModuleTable* (*TCreateGameStateHandler)(void);
typedef void (*TDestroyGameStateHandler)(TGameStateModuleTable* handler);
}

// A game-state handler living in a shared object (".qxmod").
class TDllGameState : public TGameStateHandler
{
public:
    TDllGameState();
    ~TDllGameState() override;
    TDllGameState(const TDllGameState&) = delete;
    TDllGameState& operator=(const TDllGameState&) = delete;

    // Loads the module by its absolute path and creates its handler; false leaves nothing loaded.
    bool LoadModule(const TString& path);

    bool OnSetState(const TString& name, const TString& value) override;
    TString GetState(const TString& name, const TString& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPauseGame() override;

private:
    using TQuery = int (*TGameStateModuleTable::*)(void*);
    bool Ask(TQuery query) const;

    std::unique_ptr<os::TModule> mModule;
    TDestroyGameStateHandler mDestroyHandler = nullptr;
    TGameStateModuleTable* mHandler = nullptr;
};
