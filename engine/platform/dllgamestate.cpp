#include "engine/platform/dllgamestate.h"

#include "engine/os/module.h"
#include "engine/system/log.h"

#include <string>

TDllGameState::TDllGameState() = default;

TDllGameState::~TDllGameState()
{
    if (mHandler && mDestroyHandler)
        mDestroyHandler(mHandler);
}

bool TDllGameState::LoadModule(const TString& path)
{
    std::string error;
    std::unique_ptr<os::TModule> module = os::TModule::Load(path.CStr(), &error);
    if (!module) {
        Log("Cannot load the module \"%s\": %s", path.CStr(), error.c_str());
        return false;
    }
    auto create = reinterpret_cast<TCreateGameStateHandler>(module->Symbol("CreateHandler"));
    auto destroy = reinterpret_cast<TDestroyGameStateHandler>(module->Symbol("DestroyHandler"));
    TGameStateModuleTable* handler = create && destroy ? create() : nullptr;
    if (!handler)
        return false;
    mModule = std::move(module);
    mDestroyHandler = destroy;
    mHandler = handler;
    return true;
}

bool TDllGameState::OnSetState(const TString& name, const TString& value)
{
    return mHandler && mHandler->onSetState &&
           mHandler->onSetState(mHandler->context, name.CStr(), value.CStr()) != 0;
}

TString TDllGameState::GetState(const TString& name, const TString& value)
{
    if (!mHandler || !mHandler->getState)
        return value;
    const char* answer = mHandler->getState(mHandler->context, name.CStr(), value.CStr());
    return answer ? TString(answer) : value;
}

bool TDllGameState::Ask(TQuery query) const
{
    return mHandler && mHandler->*query && (mHandler->*query)(mHandler->context) != 0;
}

bool TDllGameState::QueryRestartMode() { return Ask(&TGameStateModuleTable::queryRestartMode); }
bool TDllGameState::QueryJumpToMenu() { return Ask(&TGameStateModuleTable::queryJumpToMenu); }
bool TDllGameState::QueryMuteGame() { return Ask(&TGameStateModuleTable::queryMuteGame); }
bool TDllGameState::QueryPauseGame() { return Ask(&TGameStateModuleTable::queryPauseGame); }
