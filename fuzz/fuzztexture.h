#pragma once

#include <memory>

#include "engine/graphics/devicetexture.h"
#include "engine/os/gfx/surface.h"

// A texture that is only a 32-bit surface, for targets that draw text into pixels.
class FuzzTexture : public TDeviceTexture
{
public:
    FuzzTexture(int width, int height) : mSurface(std::make_unique<gfx::Surface>(width, height, gfx::Format::A8R8G8B8, false)) {}
    gfx::Surface* GetDeviceSurface() const override { return mSurface.get(); }
    bool IsSimple() const override { return false; }
    bool HasAlpha() const override { return true; }

private:
    std::unique_ptr<gfx::Surface> mSurface;
};
