#include "engine/platform/engineportalhost.h"

#include "engine/data/gamestate.h"
#include "engine/os/hostchannel.h"
#include "engine/os/window.h"
#include "engine/platform/platform.h"
#include "engine/platform/platformwin32.h"

namespace {

TPlatformWin32* PlatformWin32() { return GetPlatform() ? GetPlatform()->GetPlatformWin32() : nullptr; }

} // namespace

void TEnginePortalHost::PostToHost(uint32_t low, uint32_t high)
{
    TPlatformWin32* platform = PlatformWin32();
    if (!platform)
        return;
    os::TMessage message;
    message.window = os::THostChannel::kHostWindow;
    message.message = os::kMsgUser;
    message.wParam = low;
    message.lParam = high;
    platform->GetMessageSource().SendToHost(message);
}

float TEnginePortalHost::GetMasterVolume() { return GetEngineMasterVolume().GetMasterVolume(); }
void TEnginePortalHost::SetMasterVolume(float volume) { GetEngineMasterVolume().SetMasterVolume(volume); }

void TEnginePortalHost::HideGameCursor()
{
    if (GetPlatform())
        GetPlatform()->SetCursorVisible(false);
    os::SetSystemCursor(nullptr);
    os::ShowSystemCursor(true);
}

void TEnginePortalHost::RestoreGameCursor()
{
    if (GetPlatform())
        GetPlatform()->SetCursorVisible(true);
}

void TEnginePortalHost::ReleaseMouseCapture()
{
    if (TPlatformWin32* platform = PlatformWin32())
        platform->GetMessageSource().ReleaseCapture();
}
