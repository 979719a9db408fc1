#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/base/string.h"

// A listener of the game-state store: told of every change (and may consume it), may override
// what a state reads as, and is asked whether the game should restart, jump to the menu, mute or
// pause.
class TGameStateHandler
{
public:
    virtual ~TGameStateHandler() = default;
    // True consumes the change: later handlers are not told.
    virtual bool OnSetState(const TString& name, const TString& value) = 0;
    virtual TString GetState(const TString& name, const TString& value) { return value; }
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    virtual bool QueryPauseGame() { return false; }
};

// The master volume that the state "mute" switches off and on again.
class TMasterVolume
{
public:
    virtual ~TMasterVolume() = default;
    virtual float GetMasterVolume() = 0;
    virtual void SetMasterVolume(float volume) = 0;
};

// Named state values shared by the engine, the game, the scripts and the game-state handlers.
// Every change is offered to the handlers, every read passes through them.
class TGameState
{
public:
    TGameState() = default;
    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;
    virtual ~TGameState();

    // The store owns the handler from now on (the same as AddGameStateHandler).
    void AddHandler(TGameStateHandler* handler);
    // Not owned; null while there is no sound.
    void SetMasterVolume(TMasterVolume* volume) { mVolume = volume; }

    // An absent name reads as the empty text (and is stored so).
    TString GetState(const TString& name);
    // A name beginning with "++" counts the state named by the rest up by one; the value given
    // is then not used.
    void SetState(const TString& name, const TString& value);
    void SetStateInt(const TString& name, int value);

    bool QueryMuteGame();
    bool QueryRestartMode();
    bool QueryJumpToMenu();
    bool QueryPauseGame();

private:
    void ApplyMute(bool wasOn, bool isOn);

    std::map<TString, TString> mStates;
    float mSavedVolume = 0;
    TMasterVolume* mVolume = nullptr;
};

// The store, made on first use while the engine object allows it; null before.
TGameState* GetGameState();
// The engine object allows the store for its lifetime.
void AllowGameState(bool allowed);
// Deletes the store and its handlers (engine shutdown).
void DestroyGameState();
// Appends a handler to the handler list, which the store owns and deletes with itself; a handler
// added before the store exists serves the store once it is made.
void AddGameStateHandler(TGameStateHandler* handler);
