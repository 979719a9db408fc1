#pragma once

#include "engine/data/gamestate.h"
#include "engine/platform/gamestatemodule.h"

#include <memory>

namespace os {
class TModule;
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
