/*
 * Connects the game's state store to a TPortalBridge. OnSetState turns the states the game sets
 * into bridge calls, GetState rewrites the answers to two names, and the Query methods read the
 * bridge's flags. Every method first checks mBridge. ForgetBridge clears it, and the destructor
 * uses it to tell the bridge the handler is gone, so after either of these the handler answers
 * with no bridge.
 */
#include "engine/net/zuvquarvhandler.h"

#include "engine/net/portalbridge.h"

#include <cstring>

namespace {

constexpr char kIntervalSwitch[] = "-com_interval";

} // namespace

int ReadAdvertInterval(const TString& commandLine)
{
    int at = commandLine.Find(kIntervalSwitch);
    // The number starts after the switch and its separator; a line ending before it has none.
    int number = at + int(std::strlen(kIntervalSwitch)) + 1;
    // For "-com_interval 30" the switch is found at 0, number is 0 + 13 + 1 = 14, and Substr(14)
    // reads 30; a missing switch gives at = -1 and so -1.
    if (at < 0 || number > commandLine.Length())
        return -1;
    return commandLine.Substr(number).ToInt();
}

TZuvQuarvHandler::~TZuvQuarvHandler()
{
    if (mBridge)
        mBridge->OnHandlerGone(this);
}

bool TZuvQuarvHandler::OnSetState(const TString& name, const TString& value)
{
    if (!mBridge)
        return false;
    TPortalBridge& bridge = *mBridge;
    if (name == "windowmessage") {
        bridge.HandlePortalEvent(value.ToInt());
        return true;
    }
    if (name == "sessionready") {
        bridge.PortalSessionReady();
        return true;
    }
    if (name == "mute") {
        bridge.PortalSetMuted(value.ToInt() != 0);
        return true;
    }
    // cmdline is read only in Quarv mode; otherwise it falls into the else chain, matches no other
    // name and is ignored.
    if (name == "cmdline" && bridge.IsQuarvMode())
        bridge.SetAdvertInterval(ReadAdvertInterval(value));
    else if (name == "pause")
        bridge.PortalSetPaused(value.ToInt() != 0);
    else if (name == "breaknow")
        bridge.PortalGameBreak();
    else if (name == "score")
        bridge.PortalScoreBroadcast(value.ToInt());
    else if (name == "gamemode")
        bridge.PortalGameReady(value);
    else if (name == "gameover")
        bridge.PortalGameEnd();
    else if (name == "restartbutton")
        bridge.PortalCheckRestart();
    // Only windowmessage, sessionready and mute report the state as handled; the other names still
    // reach the bridge but report false.
    return false;
}

TString TZuvQuarvHandler::GetState(const TString& name, const TString& value)
{
    if (!mBridge)
        return value;
    if (name == "systemmode" && mBridge->IsPortalMode())
        return mBridge->IsZuvMode() ? "zuv" : "quarv";
    if (name == "restartbutton") {
        bool due = mBridge->IsAdvertDue();
        // Asking for restartbutton while an advert is due also arms the restart, so the query
        // changes the bridge's state as it answers "1"; otherwise it answers "0".
        if (due)
            mBridge->ArmRestart();
        return TString::Format("%d", due ? 1 : 0);
    }
    return value;
}

bool TZuvQuarvHandler::QueryRestartMode() { return mBridge && mBridge->PortalTakeRestart(); }
bool TZuvQuarvHandler::QueryJumpToMenu() { return mBridge && mBridge->PortalTakeJumpToMenu(); }
bool TZuvQuarvHandler::QueryMuteGame() { return mBridge && mBridge->PortalIsMuted(); }
bool TZuvQuarvHandler::QueryPauseGame() { return mBridge && mBridge->PortalIsPaused(); }
