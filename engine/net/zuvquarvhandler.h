#pragma once

#include "engine/data/gamestate.h"

class TPortalBridge;

// Turns the states the game sets into commands to the portal host, the host's events (the state
// "windowmessage") into the bridge's flags, and answers the store's questions from those flags.
class TZuvQuarvHandler : public TGameStateHandler
{
public:
    explicit TZuvQuarvHandler(TPortalBridge& bridge) : mBridge(&bridge) {}
    ~TZuvQuarvHandler() override;
    TZuvQuarvHandler(const TZuvQuarvHandler&) = delete;
    TZuvQuarvHandler& operator=(const TZuvQuarvHandler&) = delete;

    bool OnSetState(const TString& name, const TString& value) override;
    TString GetState(const TString& name, const TString& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPauseGame() override;

    // The bridge is going first; from now on the handler answers like the base.
    void ForgetBridge() { mBridge = nullptr; }

private:
    TPortalBridge* mBridge;
};

// The advertising interval of "-com_interval" and one separator, then the number; -1 without it.
int ReadAdvertInterval(const TString& commandLine);
