#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/devicetexture.h"
#include "engine/graphics/vertexarray.h"

struct TColor;

// A small anti-aliased scan-line rasteriser for vector paths (glyph outlines, text rectangles).
// A path becomes horizontal spans of constant coverage, sampled on a 4 x 4 grid per pixel; spans
// go to the renderer as a line list of pre-transformed vertices, or are blended straight into a
// locked texture. Rasterised paths are kept in a span cache keyed by the path's bytes and the
// drawing state, so a glyph drawn again at the same scale and sub-pixel phase is only replayed.
//
// Path coordinates are 1/128 units; scaled by scaleX and scaleY they become quarter pixels.
class TQxMiniVecDraw
{
public:
    // Spans the cache may hold before it is emptied.
    static constexpr int kDefaultCacheSpans = 1 << 20;

    explicit TQxMiniVecDraw(int maxCachedSpans = kDefaultCacheSpans);
    ~TQxMiniVecDraw();
    TQxMiniVecDraw(const TQxMiniVecDraw&) = delete;
    TQxMiniVecDraw& operator=(const TQxMiniVecDraw&) = delete;

    void SetStyleColour(int style, const TColor& colour, float alpha);
    // Origin in pixels; a null target draws on the screen through the renderer.
    bool Begin(float x, float y, const TTexturePtr& target);
    // Rasterises or replays the path at (x, y) quarter pixels from the origin.
    void DrawPath(const uint8_t* path, int x, int y);
    void End();
    void Calibrate();

    float scaleX = 1, scaleY = 1;
    float cosAngle = 1, sinAngle = 0;
    float strokeWidth[2] = {0, 0};
    bool italic = false;
    bool copyMode = false, mergeMode = false;

    // Measured by Calibrate: added to span ends when they become line vertices.
    float lineStartX, lineEndX, lineY;
    int batchSize = 256;

    // Introspection for tests and the benchmark.
    int GetCachedPaths() const;
    int GetCachedSpans() const;
    int GetRasterisedPaths() const { return mRasterised; }

    struct Span
    {
        int16_t x0, x1, y;  // pixels: x0 inclusive, x1 exclusive
        uint8_t entry;      // ramp entry, 0xFF ends a path
        uint8_t layer;
    };

private:
    struct Cache;
    struct Raster;

    void Rasterise(const uint8_t* path, float phaseX, float phaseY);
    void AddSegment(float x0, float y0, float x1, float y1, int styleLeft, int styleRight);
    void Scan();
    void StepActiveEdges(int row, size_t& next);
    void CoverRow();
    void EmitCoverage(int pixelRow);
    void EmitSpan(const Span& span, int baseX, int baseY);
    void EmitToTexture(int x0, int x1, int y, uint32_t colour);
    void Flush();
    void Unlock();
    void CalibrationPass();
    bool CalibrationScore(const TTexturePtr& texture, int& lit);

    std::unique_ptr<Cache> mCache;
    std::unique_ptr<Raster> mRaster;
    uint32_t mRamp[4][32] = {};
    int mOriginX = 0, mOriginY = 0, mPhaseX = 0, mPhaseY = 0;
    std::vector<TScreenVertex> mVertices;
    int mVertexCount = 0;
    TTexturePtr mTarget;
    uint8_t* mPixels = nullptr;
    int mPitch = 0, mWidth = 0, mHeight = 0;
    int mRasterised = 0;
};
