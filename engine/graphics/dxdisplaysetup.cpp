// Display set-up, mode changes and device loss of TDisplayHandler.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/files/file.h"
#include "engine/files/xmlnode.h"
#include "engine/graphics/directx.h"
#include "engine/graphics/displayhost.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/os/gfx/device.h"
#include "engine/os/gfx/driver.h"
#include "engine/system/log.h"

namespace {

// Unit name that LogDxError reports beside the line number for failures in display set-up.
constexpr const char* kSetupUnit = "dxdisplayhandler";
// Shown before the process exits when low video memory was recorded and the host is a portal,
// where forcing full screen is not an option.
constexpr const char* kOutOfMemoryBox =
    "You cannot run this application at your current screen resolution or bit depth (out of memory). Change "
    "your display settings and run again. Closing other applications might also help.";
// Shown before exit to an embedded (external) window that cannot run windowed for lack of video
// memory; the advice to close other applications is left out in this case.
constexpr const char* kOutOfMemoryExternalBox =
    "You cannot run this application at your current screen resolution or bit depth (out of memory). Change "
    "your display settings and run again.";

// Writes a file whole through the file layer, which makes its missing folders, writes beside the
// name and renames into place on close.
bool WriteWhole(const char* name, const TString& text)
{
    TFile file;
    if (!file.Open(name, kFileWrite))
        return false;
    // Close runs even after a short write, so the file is always closed once opened; the result is
    // true only when every byte went out and the close, which renames into place, also succeeded.
    const bool written = file.Write(text.CStr(), text.Length()) == text.Length();
    return file.Close() && written;
}

}  // namespace

// Keeps the in-set-up flag for the duration of one top-level set-up.
class TSetupGuard
{
public:
    // Sets the flag on construction and clears it on destruction, so every return path of the
    // guarded call clears it; it writes false rather than the earlier value, so it is only used
    // where the flag was false.
    explicit TSetupGuard(bool& flag) : mFlag(flag) { mFlag = true; }
    ~TSetupGuard() { mFlag = false; }

private:
    bool& mFlag;
};

void TDisplayHandler::SetDisplay(int width, int height, bool fullScreen, bool force, bool quiet, bool external)
{
    // A set-up already running (for example, reached again through SetFullScreen or Restore while
    // one is in progress) makes this call wait 50 ms and return without doing anything.
    if (mData->inSetup) {
        mHost->Sleep(50);
        return;
    }
    TSetupGuard guard(mData->inSetup);
    RunSetDisplay(width, height, fullScreen, force, quiet, external);
}

// The set-up itself. Its own fallbacks call it again directly: the guard above only keeps other
// callers out while a set-up runs.
void TDisplayHandler::RunSetDisplay(int w, int h, bool f, bool force, bool quiet, bool external)
{
    TPlatformData& d = *mData;
    TDXContext& context = *d.context;
    // This host mode always sets up a window and suppresses message boxes, whatever the caller
    // asked for.
    if (mHost->IsQuarvMode()) {
        f = false;
        quiet = true;
    }
    // A minimized window gets no new device; the call only sleeps 100 ms, so a later call has to
    // retry.
    if (mHost->IsMinimized()) {
        mHost->Sleep(100);
        return;
    }
    // Once low video memory is recorded, a portal host shows a message and exits; any other host
    // is forced to full screen.
    if (d.lowMemory) {
        if (mHost->IsHostedByPortal()) {
            mHost->ShowMessageBox(kOutOfMemoryBox, "Error");
            mHost->ExitProcess(-1);
            return;
        }
        Log("SetDisplay Forcing Fullscreen (MEMORY)");
        f = true;
    }
    // Without focus, only a forced call goes on to rebuild the display.
    if (!mHost->IsActive() && !force)
        return;
    // An external parent window that has gone away ends the process; otherwise the set-up is
    // treated as embedded even if the caller passed false.
    if (mHost->HasExternalParent()) {
        if (!mHost->ExternalParentExists()) {
            Log("Error: mExternalWindowParent is lost, exiting!");
            mHost->ExitProcess(-1);
            return;
        }
        external = true;
    }
    // Set after a failed fallback or a desktop below 256 colours; any later set-up just exits.
    if (d.fatal) {
        mHost->ExitProcess(-1);
        return;
    }
    // Embedded, give the host a second after a loss before setting up again.
    if (external && d.lost && mHost->GetTimer() - d.lostTime < 1000)
        return;
    // Restore requires at least 3 here before it trusts the device again, so each new set-up
    // starts the count over.
    d.workingCount = 0;
    context.ReadDesktopMode();
    // A desktopColors of -1 never counts as paletted; 256 or fewer colours cannot run windowed, so
    // the mode is forced to full screen (or the process exits when embedded).
    const bool paletted = context.desktopColors != -1 && context.desktopColors <= 256;
    if (!f && paletted) {
        if (external) {
            mHost->ShowMessageBox("You cannot run this application when your video mode is 8 bits or less. Change "
                                  "your display settings and run again.",
                                  "Error");
            mHost->ExitProcess(-1);
            return;
        }
        Log("SetDisplay Forcing Fullscreen (PALLETTED)");
        f = true;
    }
    // Same mode, same size, not forced and a device already present: nothing is released or
    // recreated.
    if (f == d.fullScreen && d.target.right == w && d.target.bottom == h && !force && d.device)
        return;
    // Windowed checks run only outside a portal. The window must fit the desktop after scaling:
    // 800x600 at factor 1.25 becomes 1000x750 (800*1.25+0.5 truncated), and a scaled size equal to
    // or larger than the desktop in either direction forces full screen.
    if (!mHost->IsHostedByPortal() && !f) {
        float factor = 1.0f;
        int sw = w, sh = h;
        if (mHost->GetViewportScale(factor)) {
            sw = static_cast<int>(w * factor + 0.5f);
            sh = static_cast<int>(h * factor + 0.5f);
        }
        if (sw >= context.desktopWidth || sh >= context.desktopHeight) {
            if (external) {
                mHost->ShowMessageBox("You cannot run this application at your current screen resolution. Change "
                                      "your display settings and run again.",
                                      "Error");
                mHost->ExitProcess(-1);
                return;
            }
            Log("SetDisplay Forcing Fullscreen (SMALL)");
            f = true;
        }
        if (!f && context.lowVideoMemoryForWindows) {
            if (external) {
                mHost->ShowMessageBox(kOutOfMemoryExternalBox, "Error");
                mHost->ExitProcess(-1);
                return;
            }
            Log("SetDisplay Forcing Fullscreen (MEMORY)");
            f = true;
        }
    }
    // Assets and render targets are released before ReleaseDevices frees the old device.
    mHost->ReleaseAssets();
    mHost->RenderTargetsDropped();

    d.fullScreen = f;
    // All four rectangles restart at the new size; the viewport stack is left as it is.
    d.viewport = d.target = d.savedTarget = d.clip = TRect(0, 0, w, h);
    // The cached pointers are cleared before the old device goes; a failed Create leaves them
    // null, which is how Restore later knows to run a full set-up.
    d.device = nullptr;
    d.backBuffer = nullptr;
    d.lost = false;
    context.ReleaseDevices();
    // Set by OnOutOfVideoMemory; the message shows once on the next set-up and the flag is
    // cleared.
    if (d.reconfigure) {
        mHost->ShowMessageBox("Your video card doesn't have enough memory in the current mode. Changing to another "
                              "mode. This setting will be saved so you won't see this box again. This will take "
                              "less than a minute. Press OK to continue.",
                              "Reconfiguring");
        d.reconfigure = false;
    }
    // After an out-of-memory report the device is made at 16 bits instead of 32.
    const int bits = d.lowMemory ? 16 : 32;
    uint32_t options = kContextAlways;
    if (external)
        options |= kContextEmbedded;
    if (d.hintAntialias)
        options |= kContextAlphaFront;
    bool created = context.Create(mHost->GetWindow(), f, w, h, bits, options);
    // If Create fails with the alpha-front option requested, antialiasing is turned off and
    // creation retried without it; since the option is cleared, this loops at most once.
    while (!created && (options & kContextAlphaFront)) {
        d.antialias = d.hintAntialias = false;
        options &= ~kContextAlphaFront;
        created = context.Create(mHost->GetWindow(), f, w, h, bits, options);
    }
    // SetDisplayFailed may call RunSetDisplay again with another mode.
    if (!created) {
        SetDisplayFailed(w, h, f, quiet, external);
        return;
    }
    FinishSetDisplay(f, external);
}

// The fallbacks when no display could be made.
void TDisplayHandler::SetDisplayFailed(int w, int h, bool f, bool quiet, bool external)
{
    TPlatformData& d = *mData;
    TDXContext& context = *d.context;
    // Below 256 colours nothing can work: the fatal flag is set and the process exits; quiet only
    // suppresses the message.
    if (context.desktopColors != -1 && context.desktopColors < 256) {
        if (!quiet)
            mHost->ShowMessageBox("DirectX requires that you have your screen set to 256 color mode or higher for "
                                  "any DirectX application to run. Please go to your control panel and select 256 "
                                  "color mode or install new video drivers to run this game. Exiting.",
                                  "Error");
        d.fatal = true;
        mHost->ExitProcess(-1);
        return;
    }
    // Embedded displays only mark the device lost; a later Restore finds no device and runs
    // SetDisplay again.
    if (external) {
        MarkLost();
        return;
    }
    // A display that has already been full screen once and now fails full screen is marked lost
    // and retried later rather than falling back to a window.
    if (d.wasFullScreen && f) {
        MarkLost();
        mHost->Sleep(150);
        return;
    }
    const bool active = mHost->IsActive(), foreground = mHost->IsForeground();
    // A first failure while the game is inactive or in the background is not treated as a real
    // failure: the device is marked lost and no fallback is tried.
    if (!d.fallbackTried && !(active && foreground)) {
        Log("SetDisplay marking DirectX Broken: %s, %s", active ? "ACTIVE" : "INACTIVE",
            foreground ? "FOREGROUND" : "BACKGROUND");
        MarkLost();
        return;
    }
    float factor = 1.0f;
    int sw = w, sh = h;
    if (mHost->GetViewportScale(factor)) {
        sw = static_cast<int>(w * factor + 0.5f);
        sh = static_cast<int>(h * factor + 0.5f);
    }
    const char* reason = nullptr;
    // These mirror the forcing checks in RunSetDisplay and pick the message for switching to full
    // screen; only the first matching reason is used.
    if (context.desktopColors != -1 && context.desktopColors <= 256)
        reason = "Cannot run in 256 color mode or lower in a window. Switching to full screen.";
    else if (sw >= context.desktopWidth || sh >= context.desktopHeight)
        reason = "Cannot run in a window when your desktop is set to 800x600 or lower resolution. Switching to full "
                 "screen.";
    else if (context.lowVideoMemoryForWindows)
        reason = "Cannot run in a window: Insufficient video memory. Switching to full screen.";
    // A windowed attempt that failed for a known reason retries once in forced full screen.
    // fallbackTried stops further recursion; FinishSetDisplay clears it again on success.
    if (!f && reason && !d.fallbackTried) {
        if (!quiet)
            mHost->ShowMessageBox(reason, "Error");
        d.fallbackTried = true;
        RunSetDisplay(w, h, true, true, quiet, external);
        return;
    }
    // A failure after a fallback was already tried ends the game: it posts quit, and the fatal
    // flag makes any further SetDisplay exit at once.
    if (d.fallbackTried) {
        Log("ERROR FALLBACK FAILED");
        mHost->ShowMessageBox("Failed to initialize window. Please try running the game again. If that doesn't "
                              "help, try changing the screen resolution and color depth. If that fails, then your "
                              "video card does not support this game.",
                              "Error");
        mHost->PostQuit();
        d.fatal = true;
        return;
    }
    // Generic fallback: windowed retries full screen (not forced), full screen retries windowed
    // (forced). In the nested call fallbackTried is true, so a second failure ends at the block
    // above. The full-screen message is shown only after the windowed attempt returns.
    d.fallbackTried = true;
    if (!f) {
        if (!quiet)
            mHost->ShowMessageBox("Failed to initialize windowed mode. Trying full screen.", "Error");
        RunSetDisplay(w, h, true, false, quiet, external);
    } else {
        RunSetDisplay(w, h, false, true, quiet, external);
        if (!quiet)
            mHost->ShowMessageBox("Failed to initialize full screen mode. Your video card is not supported. Trying "
                                  "to run in a window.",
                                  "Error");
    }
}

void TDisplayHandler::FinishSetDisplay(bool f, bool external)
{
    TPlatformData& d = *mData;
    TDXContext& context = *d.context;
    // A successful set-up re-arms the fallback sequence for the next failure.
    d.fallbackTried = false;
    if (!external)
        mHost->ShapeWindow(f);
    d.device = context.GetDevice();
    d.backBuffer = context.GetBackBuffer();
    const gfx::Capabilities& caps = gfx::Driver::Get().caps;
    d.separateTextureMemories = caps.separateTextureMemories;
    d.noSpecular = !caps.gouraudSpecular;
    // Power-of-two sizes are used when the device demands them or limits the aspect ratio to below
    // 64; a maxTextureAspect of 0 sets no limit, while 8, for example, turns this on.
    d.pow2Textures = caps.pow2Textures || (caps.maxTextureAspect != 0 && caps.maxTextureAspect < 64);
    // States go on the device before the first Present.
    SetInitialStates();
    if (!mHost->IsMoviePlaying())
        context.Present();
    // The first Present can already lose the device; in that case the transforms, assets and
    // cursor are left to a later Restore.
    if (!IsDeviceValid())
        return;
    d.device->SetTransform(gfx::Transform::World, gfx::Matrix::Identity());
    d.device->SetTransform(gfx::Transform::View, gfx::Matrix::Identity());
    // 45 degree field of view (pi/4) with the same near and far planes as the TPlatformData
    // defaults.
    SetPerspective(0.1f, 1000.0f, std::numbers::pi_v<float> / 4, 0);
    SetAmbientLight(TColor(1, 1, 1, 1));
    TMaterial material;
    material.diffuse = material.ambient = material.specular = TColor(1, 1, 1, 1);
    SetMaterial(material);
    // With no cursor image the system cursor is chosen once per handler; systemCursorSet keeps
    // later set-ups from choosing it again.
    if (!context.HasCursorImage() && !d.systemCursorSet) {
        d.systemCursorSet = true;
        mHost->UseSystemCursor(2, 2);
    }
    RestoreAssets();
    mHost->SetDirty();
    // SetDisplayFailed reads this: once full screen has worked, a failed full-screen set-up marks
    // the device lost instead of falling back to a window.
    if (f)
        d.wasFullScreen = true;
    // The desktop refresh rate is saved as the monitorfrequency setting and applied to the
    // display; 16 bytes hold any int in decimal.
    char rate[16];
    const int hz = gfx::Driver::Get().desktop.refreshRate;
    std::snprintf(rate, sizeof rate, "%d", hz);
    mHost->SetSetting("monitorfrequency", rate);
    context.GetDisplay().SetRefreshRate(hz);
}

void TDisplayHandler::SetInitialStates()
{
    // Resets the whole device state for a new device. Depth goes through the handler's setters, so
    // its zEnable and zWrite fields stay in step; the other states are written directly.
    gfx::Device& dev = *mData->device;
    dev.states.ambient = 0xFFFFFFFFu;
    SetZEnable(true);
    SetZWrite(true);
    dev.states.lighting = true;
    dev.states.srcBlend = gfx::Blend::SrcAlpha;
    dev.states.dstBlend = gfx::Blend::InvSrcAlpha;
    dev.states.alphaBlend = true;
    dev.stage = gfx::StageStates();
    dev.stage.minFilter = dev.stage.magFilter = dev.stage.mipFilter = gfx::Filter::Linear;
    dev.stage.alphaOp = gfx::Op::Modulate;
    // With reference 1 and greater-or-equal, texels of alpha 0 are not drawn, so fully transparent
    // parts never write depth.
    dev.states.alphaTest = true;
    dev.states.alphaRef = 1;
    dev.states.alphaFunc = gfx::Compare::GreaterEqual;
    dev.states.shade = gfx::Shade::Gouraud;
}

bool TDisplayHandler::SetFullScreen(bool on)
{
    TPlatformData& d = *mData;
    TDXContext& context = *d.context;
    // Leaving full screen is refused (false) when a window would be forced back to full screen
    // anyway: paletted desktop, target not smaller than the desktop, too little video memory, or
    // low memory recorded.
    if (!on) {
        context.ReadDesktopMode();
        if ((context.desktopColors != -1 && context.desktopColors <= 256) ||
            d.target.right >= context.desktopWidth || d.target.bottom >= context.desktopHeight ||
            context.lowVideoMemoryForWindows || d.lowMemory)
            return false;
    }
    // Returns true even when SetDisplay returns early, for example while another set-up is
    // running.
    SetDisplay(d.target.right, d.target.bottom, on, false, false, mHost->HasExternalParent());
    return true;
}

void TDisplayHandler::ReadDesktopMode()
{
    mData->context->ReadDesktopMode();
}

void TDisplayHandler::RerunSetDisplay(bool quiet)
{
    TPlatformData& d = *mData;
    // A forced re-run at the current size and mode, so the early return for an unchanged mode is
    // skipped.
    SetDisplay(d.target.right, d.target.bottom, d.fullScreen, true, quiet, mHost->HasExternalParent());
}

void TDisplayHandler::Restore()
{
    TPlatformData& d = *mData;
    // A Restore entered while another runs marks the device lost so a later call retries, then
    // waits 50 ms.
    if (d.inRestore) {
        MarkLost();
        mHost->Sleep(50);
        return;
    }
    TSetupGuard guard(d.inRestore);
    if (mHost->IsMinimized()) {
        mHost->Sleep(100);
        return;
    }
    // Assets are released first on every path below, whether surfaces are restored in place or the
    // display is rebuilt.
    mHost->ReleaseAssets();
    // No device (a set-up failed or has not run) or a pending reconfigure needs a full set-up, run
    // quietly.
    if (!d.device || d.reconfigure) {
        Log("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()");
        RerunSetDisplay(true);
        return;
    }
    gfx::Driver& driver = gfx::Driver::Get();
    gfx::Result r = driver.TestCooperativeLevel();
    if (gfx::Succeeded(r)) {
        // The device cooperates, but with fewer than 3 in workingCount it is not restored in
        // place: an inactive game stays lost, an active one runs a full set-up.
        if (d.workingCount < 3) {
            if (!mHost->IsActive()) {
                MarkLost();
                return;
            }
            Log("TPlatformData::Restore: Working count too small (%d). Calling SetDisplay()", d.workingCount);
            RerunSetDisplay(false);
            return;
        }
        d.workingCount = 0;
        d.lost = false;
        r = driver.RestoreAllSurfaces();
        // A display mode change makes surface restoring useless, so the display is rebuilt; any
        // other failure is logged and rebuilt as well.
        if (r == gfx::Result::WrongMode) {
            Log("Restore: RestoreAllSurfaces resulted in DDERR_WRONGMODE. Calling SetDisplay.");
            RerunSetDisplay(false);
        } else if (!gfx::Succeeded(r)) {
            Log("RestoreAllSurfaces failed!\n");
            LogDxError(r, kSetupUnit, __LINE__);
            RerunSetDisplay(false);
        } else {
            RestoreAssets();
            mHost->SetDirty();
        }
        return;
    }
    if (r == gfx::Result::WrongMode) {
        RerunSetDisplay(false);
        return;
    }
    // An inactive game keeps the device lost until it is active again.
    if (!mHost->IsActive())
        return;
    // Up to four more tests 100 ms apart; the display is rebuilt afterwards whatever the last
    // result was, which is only logged when it still failed.
    for (int attempt = 0; attempt < 4 && !gfx::Succeeded(r); ++attempt) {
        mHost->Sleep(100);
        r = driver.TestCooperativeLevel();
    }
    if (!gfx::Succeeded(r))
        LogDxError(r, kSetupUnit, __LINE__);
    Log("Restore: Test Cooperative level failed. Calling SetDisplay");
    RerunSetDisplay(false);
}

void TDisplayHandler::OnOutOfVideoMemory()
{
    TPlatformData& d = *mData;
    // Runs once per handler, and not at all without a device or once low memory is already set.
    if (d.outOfMemoryReported || d.lowMemory || !d.device)
        return;
    d.outOfMemoryReported = true;
    Log("OutOfVideoMemory triggered!");
    // lowMemory makes the next set-up use 16 bits and full screen; reconfigure makes it show the
    // reconfiguring message first.
    d.lowMemory = true;
    MarkLost();
    d.reconfigure = true;
    // The setting is written to common:display.xml; a failure to write is only logged and does not
    // stop the reconfigure.
    TXmlNode settings("Settings");
    settings.SetAttribute("LowMemoryVideo", "1");
    if (!WriteWhole("common:display.xml", settings.ToString()))
        Log("ERROR: could not write common:display.xml");
}

void TDisplayHandler::RestoreAssets()
{
    // Without a valid device nothing is restored; the next successful set-up or Restore calls this
    // again.
    if (!IsDeviceValid()) {
        Log("RestoreAssets: DX broken");
        return;
    }
    // Order: host assets, then the cursor image on the context, then the host's restore tasks,
    // then a full redraw.
    mHost->RestoreAllAssets();
    mData->context->RestoreMouseImage();
    mHost->RunRestoreTasks();
    mHost->SetDirty();
}
