#pragma once

#include "engine/net/portalbridge.h"

// The running engine as the portal bridge sees it; every part may still be missing.
class TEnginePortalHost : public TPortalHost
{
public:
    void PostToHost(uint32_t low, uint32_t high) override;
    float GetMasterVolume() override;
    void SetMasterVolume(float volume) override;
    void HideGameCursor() override;
    void RestoreGameCursor() override;
    void ReleaseMouseCapture() override;
};
