#pragma once

#include "game/app/timer.h"

struct lua_State;

// The game's shared switches and frame timers. The screens read and set the flags through the
// window script; the event loop reads them to decide whether the pause and quit windows may open.
class TUtils {
public:
    static constexpr int kTimerCount = 8;
    static constexpr int kGameTimer = 1;         // the level simulation: paused by SetGamePause
    static constexpr int kPanelSpriteTimer = 7;  // panel sprites: paused while the window is inactive

    // Deletes an existing instance first; registers the script functions in `script` (may be null).
    static TUtils* Create(lua_State* script);
    static TUtils* Get();
    static void Destroy();

    virtual ~TUtils() = default;
    TUtils(const TUtils&) = delete;
    TUtils& operator=(const TUtils&) = delete;

    void TickTimers();
    void SetGamePause(bool paused);
    void SetPanelSpritePause(bool paused);
    void SetPauseMenuCanShow(bool on) { mPauseMenuCanShow = on; }
    void SetConfirmExitCanShow(bool on) { mConfirmExitCanShow = on; }
    // Choosing the next screen to load ends every usage timer.
    void SetLoadPart(int part);

    bool mPauseMenuCanShow = false;
    bool mConfirmExitCanShow = false;
    int mLoadPart = -1;  // 1 main menu, 2 game, 3 hiscore table
    bool mStartLoader = true;
    TTimer mTimers[kTimerCount];

private:
    TUtils() = default;
    void RegisterFunctions(lua_State* script);
};
