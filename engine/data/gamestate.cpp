#include "engine/data/gamestate.h"

namespace {

TGameState* gGameState = nullptr;
bool gAllowed = false;

// One list for the program, so a handler registered before the store exists is kept for it; the
// store deletes them all when it goes.
std::vector<std::unique_ptr<TGameStateHandler>>& Handlers()
{
    static std::vector<std::unique_ptr<TGameStateHandler>> handlers;
    return handlers;
}

}  // namespace

TGameState* GetGameState()
{
    if (!gGameState && gAllowed)
        gGameState = new TGameState();
    return gGameState;
}

void AllowGameState(bool allowed) { gAllowed = allowed; }

void DestroyGameState()
{
    delete gGameState;
}

void AddGameStateHandler(TGameStateHandler* handler)
{
    if (handler)
        Handlers().emplace_back(handler);
}

TGameState::~TGameState()
{
    Handlers().clear();
    if (gGameState == this)
        gGameState = nullptr;
}

void TGameState::AddHandler(TGameStateHandler* handler)
{
    AddGameStateHandler(handler);
}

TString TGameState::GetState(const TString& name)
{
    TString value = mStates[name];
    for (auto& handler : Handlers())
        value = handler->GetState(name, value);
    return value;
}

void TGameState::SetState(const TString& name, const TString& value)
{
    TString key = name;
    TString stored = value;
    if (name.Length() >= 2 && name.At(0) == '+' && name.At(1) == '+') {
        key = name.Substr(2);
        // Counting past the largest int wraps instead of overflowing.
        unsigned next = static_cast<unsigned>(GetState(key).ToInt()) + 1u;
        stored = TString::Format("%d", static_cast<int>(next));
    }
    TString& slot = mStates[key];
    bool wasOn = slot.ToInt() != 0;
    slot = stored;
    for (auto& handler : Handlers()) {
        if (handler->OnSetState(key, stored))
            return;
    }
    if (key == "mute")
        ApplyMute(wasOn, stored.ToInt() != 0);
}

void TGameState::SetStateInt(const TString& name, int value)
{
    SetState(name, TString::Format("%d", value));
}

// Muting saves the master volume and silences it; unmuting gives it back.
void TGameState::ApplyMute(bool wasOn, bool isOn)
{
    if (!mVolume || wasOn == isOn)
        return;
    if (isOn) {
        mSavedVolume = mVolume->GetMasterVolume();
        mVolume->SetMasterVolume(0);
    } else {
        mVolume->SetMasterVolume(mSavedVolume);
        mSavedVolume = 0;
    }
}

bool TGameState::QueryMuteGame()
{
    for (auto& handler : Handlers()) {
        if (handler->QueryMuteGame())
            return true;
    }
    return GetState("mute").ToInt() != 0;
}

bool TGameState::QueryRestartMode()
{
    for (auto& handler : Handlers()) {
        if (handler->QueryRestartMode())
            return true;
    }
    return false;
}

bool TGameState::QueryJumpToMenu()
{
    for (auto& handler : Handlers()) {
        if (handler->QueryJumpToMenu())
            return true;
    }
    return false;
}

bool TGameState::QueryPauseGame()
{
    for (auto& handler : Handlers()) {
        if (handler->QueryPauseGame())
            return true;
    }
    return false;
}
