#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/os/gfx/driver.h"
#include "engine/ui/modalwindow.h"

// The window's modal window drawn alone over white; the pixel at (x, y) as 0xAARRGGBB.
inline uint32_t DrawnPixel(TWindow* window, int x, int y)
{
    TRenderer* renderer = TRenderer::Instance();
    gfx::Surface& back = *renderer->GetDisplayHandler()->GetData().backBuffer;
    back.Fill(nullptr, gfx::PackArgb(back.GetFormat(), 0xffffffffu));
    EXPECT_TRUE(renderer->BeginDraw(false));
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    window->GetModal()->DrawTree();
    renderer->PopClipRect();
    renderer->EndDraw(false);
    return back.GetArgb(x, y);
}
