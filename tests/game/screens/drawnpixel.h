#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/renderer.h"
#include "engine/os/gfx/driver.h"
#include "engine/ui/modalwindow.h"

// The modal window drawn alone over a ground colour (0xAARRGGBB); the back buffer that holds it.
inline gfx::Surface& DrawnModal(TModalWindow* modal, uint32_t ground)
{
    TRenderer* renderer = TRenderer::Instance();
    gfx::Surface& back = *renderer->GetDisplayHandler()->GetData().backBuffer;
    back.Fill(nullptr, gfx::PackArgb(back.GetFormat(), ground));
    EXPECT_TRUE(renderer->BeginDraw(false));
    renderer->PushClipRect(TRect(0, 0, 800, 600));
    modal->DrawTree();
    renderer->PopClipRect();
    renderer->EndDraw(false);
    return back;
}

// The window's modal window drawn alone over white; the pixel at (x, y) as 0xAARRGGBB.
inline uint32_t DrawnPixel(TWindow* window, int x, int y)
{
    return DrawnModal(window->GetModal(), 0xffffffffu).GetArgb(x, y);
}
