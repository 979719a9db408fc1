#include "engine/platform/enginepeers.h"

#include "engine/base/math.h"
#include "engine/data/gamestate.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/qxminivecdraw.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/net/portalbridge.h"
#include "engine/platform/platform.h"
#include "engine/sound/soundmanager.h"
#include "engine/ui/windowmanager.h"

namespace {

// The context reads the pointer itself when handed this point.
constexpr TPoint kReadPointer{-1, -1};

// Once, on the first working display: the vector drawer measures how the device places line
// spans, the screen is cleared of what that left, and the display finds its texel offset.
void CalibrateDrawing(TDisplayHandler& display, int width, int height)
{
    if (TPlatform* platform = GetPlatform())
        platform->GetVecDraw().Calibrate();
    TRenderer* renderer = TRenderer::Instance();
    if (renderer->BeginDraw(false)) {
        if (TBegin2dScope scope; scope.Began())
            renderer->FillRect(TRect(0, 0, width, height), TColor(0, 0, 0, 0));
        renderer->EndDraw(false);
    }
    display.CalibratePixelOffset();
}

} // namespace

void TEnginePeers::UpdateSound()
{
    if (TSoundManager* sound = GetSoundManager())
        sound->Update();
}

void TEnginePeers::SetSoundActive(bool active)
{
    if (TSoundManager* sound = GetSoundManager())
        sound->SetActive(active);
}

bool TEnginePeers::HasDisplay() { return GetDisplayHandler() != nullptr; }

bool TEnginePeers::IsDeviceValid()
{
    TDisplayHandler* display = GetDisplayHandler();
    return !display || display->IsDeviceValid();
}

void TEnginePeers::RestoreDisplay()
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->Restore();
}

void TEnginePeers::ResetWorkingCount()
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->ResetWorkingCount();
}

bool TEnginePeers::SetDisplay(int width, int height, bool fullScreen, bool hostWindow)
{
    TDisplayHandler* display = GetDisplayHandler();
    if (!display)
        return false;
    display->SetDisplay(width, height, fullScreen, false, false, hostWindow);
    if (!mCalibrated && display->IsDeviceValid()) {
        CalibrateDrawing(*display, width, height);
        mCalibrated = true;
    }
    return display->IsDeviceValid();
}

uint32_t TEnginePeers::GetPresentCount()
{
    TDisplayHandler* display = GetDisplayHandler();
    return display ? display->GetPresentCount() : 0;
}

bool TEnginePeers::IsDisplayFullScreen()
{
    TDisplayHandler* display = GetDisplayHandler();
    return display && display->IsFullScreen();
}

bool TEnginePeers::SetDisplayFullScreen(bool on)
{
    TDisplayHandler* display = GetDisplayHandler();
    return display && display->SetFullScreen(on);
}

void TEnginePeers::SetVSync(bool on)
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->SetVSync(on);
}

void TEnginePeers::ReadDesktopMode()
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->ReadDesktopMode();
}

void TEnginePeers::GetMousePosition(int& x, int& y)
{
    TDisplayHandler* display = GetDisplayHandler();
    TPoint p = display ? display->GetMousePosition() : TPoint{0, 0};
    x = p.x;
    y = p.y;
}

void TEnginePeers::OnMouseMove(int& x, int& y)
{
    TDisplayHandler* display = GetDisplayHandler();
    if (!display)
        return;
    display->RefreshMouseCursor();
    TPoint p = display->UpdateMouseCursor(TPoint{x, y});
    x = p.x;
    y = p.y;
}

void TEnginePeers::WindowToGame(int& x, int& y)
{
    TDisplayHandler* display = GetDisplayHandler();
    if (!display)
        return;
    TPoint p = display->WindowToGame(TPoint{x, y});
    x = p.x;
    y = p.y;
}

void TEnginePeers::RestoreMouseImage()
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->RestoreMouseImage();
}

void TEnginePeers::ShowCursorMove()
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->PresentCursorMove();
}

void TEnginePeers::SetCursorImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY)
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->SetCursorImage(texture, hotX, hotY);
}

void TEnginePeers::ShowMouseCursor(bool on)
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->ShowMouseCursor(on);
}

void TEnginePeers::ToggleDebugOverlay()
{
    if (TRenderer* renderer = TRenderer::Instance())
        renderer->ToggleDebugOverlay();
}

bool TEnginePeers::HasWindowManager() { return GetWindowManager() != nullptr; }

bool TEnginePeers::IsScreenDirty()
{
    TWindowManager* manager = GetWindowManager();
    return !manager || manager->IsDirty();
}

void TEnginePeers::SetDirty()
{
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
}

void TEnginePeers::RepaintDisplay()
{
    if (TDisplayHandler* display = GetDisplayHandler())
        display->Repaint();
}

bool TEnginePeers::IsMouseInputSuspended()
{
    TWindowManager* manager = GetWindowManager();
    return manager && manager->IsMoviePlaying() && !manager->IsMovieInput();
}

void TEnginePeers::SetStateInt(const TString& name, int value)
{
    if (TGameState* store = GetGameState())
        store->SetStateInt(name, value);
}

bool TEnginePeers::QueryPauseGame()
{
    TGameState* store = GetGameState();
    return store && store->QueryPauseGame();
}

bool TEnginePeers::IsQuarvMode() { return ::IsQuarvMode(); }

uint32_t TEnginePeers::GetPortalPausedTime(uint32_t now) { return ::GetPortalPausedTime(now); }

bool TEnginePeers::HasCursorTargets() { return GetDisplayHandler() && GetWindowManager(); }

bool TEnginePeers::IsMoviePlaying()
{
    TWindowManager* manager = GetWindowManager();
    return manager && manager->IsMoviePlaying();
}

int TEnginePeers::UpdateMouseCursor()
{
    TDisplayHandler* display = GetDisplayHandler();
    return display ? display->UpdateMouseCursor(kReadPointer).x : -1;
}
