#pragma once

#include <cstdio>

#include "engine/base/math.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/os/gfx/driver.h"

// An 800 by 600 windowed display on a fresh software driver, clipped to the screen: the frame the
// drawing benchmarks measure against. Null (with a line on standard error) when it cannot be made.
inline TRenderer* OpenBenchDisplay()
{
    gfx::Driver::Get().Reset();
    TRenderer* renderer = TRenderer::Instance();
    TDisplayHandler* display = renderer->GetDisplayHandler();
    display->SetDisplay(800, 600, false, true, true, false);
    if (!display->IsDeviceValid()) {
        std::fprintf(stderr, "no display\n");
        return nullptr;
    }
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    return renderer;
}
