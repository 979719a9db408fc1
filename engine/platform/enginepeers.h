#pragma once

#include "engine/platform/platformpeers.h"

// The platform object's peers in the running program: the display handler behind the renderer,
// the engine's window manager and the game-state store, each asked for only while it exists.
class TEnginePeers : public TPlatformPeers
{
public:
    bool HasDisplay() override;
    bool IsDeviceValid() override;
    void RestoreDisplay() override;
    void ResetWorkingCount() override;
    bool SetDisplay(int width, int height, bool fullScreen, bool hostWindow) override;
    bool IsDisplayFullScreen() override;
    uint32_t GetPresentCount() override;
    bool SetDisplayFullScreen(bool on) override;
    void SetVSync(bool on) override;
    void ReadDesktopMode() override;
    void GetMousePosition(int& x, int& y) override;
    void OnMouseMove(int& x, int& y) override;
    void WindowToGame(int& x, int& y) override;
    void RestoreMouseImage() override;
    void ShowCursorMove() override;
    void SetCursorImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY) override;
    void ShowMouseCursor(bool on) override;
    void ToggleDebugOverlay() override;

    void UpdateSound() override;
    void SetSoundActive(bool active) override;

    bool HasWindowManager() override;
    bool IsScreenDirty() override;
    void RepaintDisplay() override;
    void SetDirty() override;
    bool IsMouseInputSuspended() override;

    void SetStateInt(const TString& name, int value) override;
    bool QueryPauseGame() override;
    bool IsQuarvMode() override;
    uint32_t GetPortalPausedTime(uint32_t now) override;

    bool HasCursorTargets() override;
    bool IsMoviePlaying() override;
    int UpdateMouseCursor() override;

private:
    bool mCalibrated = false;
};
