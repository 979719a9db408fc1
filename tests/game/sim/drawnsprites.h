#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/graphics/renderer.h"
#include "engine/os/gfx/driver.h"
#include "game/app/spriteholder.h"

// The pixels (0xAARRGGBB) of a box of the 800 x 600 frame, row by row, after the sprite holder has
// drawn only the given sprites (each keeps its own visibility) over a ground colour.
inline std::vector<uint32_t> DrawnAlone(const std::vector<TSprite*>& sprites, uint32_t ground, const TRect& box)
{
    std::vector<std::pair<TSprite*, bool>> hidden;
    for (const std::shared_ptr<TSprite>& held : TSpriteHolder::Get()->GetSprites()) {
        if (std::find(sprites.begin(), sprites.end(), held.get()) == sprites.end()) {
            hidden.emplace_back(held.get(), held->IsVisible());
            held->SetVisible(false);
        }
    }
    TRenderer* renderer = TRenderer::Instance();
    gfx::Surface& back = *renderer->GetDisplayHandler()->GetData().backBuffer;
    const gfx::Rect area{box.left, box.top, box.right, box.bottom};
    back.Fill(&area, gfx::PackArgb(back.GetFormat(), ground));
    EXPECT_TRUE(renderer->BeginDraw(false));
    renderer->PushClipRect(box);
    {
        TBegin2dScope scope;
        TSpriteHolder::Get()->Draw();
    }
    renderer->PopClipRect();
    renderer->EndDraw(false);
    for (auto& [sprite, visible] : hidden)
        sprite->SetVisible(visible);
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(box.right - box.left) * (box.bottom - box.top));
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            pixels.push_back(back.GetArgb(x, y));
    return pixels;
}
