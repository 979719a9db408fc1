#pragma once

#include <cstdint>
#include <vector>

#include "engine/os/gfx/surface.h"

// Every pixel of `surface` as A8R8G8B8, row by row: two draws compared pixel for pixel.
inline std::vector<uint32_t> SurfacePixels(const gfx::Surface& surface)
{
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(surface.Width()) * surface.Height());
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            out.push_back(surface.GetArgb(x, y));
    return out;
}
