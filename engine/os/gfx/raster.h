#pragma once

#include <cstdint>

#include "engine/os/gfx/device.h"

// The rasteriser behind gfx::Device: vertices already in target pixels, states resolved once per
// draw call. Internal to the device.
namespace gfx::raster {

struct Vertex
{
    float x, y, z, rhw;
    float color[4];     // diffuse r, g, b, a in 0..255
    float specular[3];  // r, g, b in 0..255
    float u, v;
};

// Everything a pixel needs, resolved from the device's states for one draw call.
struct Pipeline
{
    Surface* target = nullptr;
    Rect scissor;
    // Pixels outside `limit` (inside the scissor) are left alone, and those inside come out as
    // they would without it: a frame redrawn in parts equals the frame drawn whole.
    Rect limit{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    float* z = nullptr;  // depth per target pixel, or null without a depth test and write
    int zStride = 0;
    bool zTest = false, zWrite = false;
    Compare zFunc = Compare::LessEqual;

    const Surface* texture = nullptr;  // null reads as opaque white
    bool linear = false;
    Address addressU = Address::Clamp, addressV = Address::Clamp;

    StageStates stage;
    bool standardModulate = false;  // colour and alpha are texel times vertex colour
    bool identityCombine = false;   // ... and the vertex colour is white: the output is the texel
    bool gouraud = true;
    bool specular = false;

    bool alphaTest = false;
    Compare alphaFunc = Compare::Always;
    int alphaRef = 0;

    bool blend = false;
    Blend srcBlend = Blend::One, dstBlend = Blend::Zero;
};

void DrawTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c);
// True when it drew the fan: its four vertices form an axis-aligned rectangle that is best drawn
// as one (a rectangle scaled under bilinear filtering goes faster as its two triangles).
bool DrawRect(const Pipeline& p, const Vertex v[4]);
// Shades every pixel of the line from its ends' attributes.
void DrawLine(const Pipeline& p, const Vertex& a, const Vertex& b);

// A line whose ends share their colours, for a pipeline without texture and depth (text strokes):
// its ends in target pixels, its diffuse ARGB and its specular RGB.
struct FlatLine
{
    float x0, y0, x1, y1;
    uint32_t diffuse, specular;
};

// Draws the lines in order, lighting what DrawLine lights in the same colours, with the blending
// resolved once per call and the colour once per change of colour. Only for a pipeline without
// texture and depth.
void DrawFlatLines(const Pipeline& p, const FlatLine* lines, int count);

}  // namespace gfx::raster
