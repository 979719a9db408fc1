#pragma once

#include <cstdint>
#include <memory>

#include "engine/graphics/devicetexture.h"
#include "engine/graphics/vertexarray.h"

class TDisplayHandler;
class TString;
struct TColor;
struct TRect;

// Render-target modes of TRenderer::BeginRenderTarget.
enum TRenderTargetMode : int
{
    kRenderTargetOpaque = 0,      // pixels copied into the texture, alpha forced to 255
    kRenderTargetKeepAlpha = 1,   // alpha as drawn
    kRenderTargetOverOpaque = 2,  // starts from the texture's pixels, alpha forced to 255
    kRenderTargetOver = 3,        // same as 2
    kRenderTargetMask = 4,        // coverage of what is drawn becomes the texture's alpha
};

// Blend modes of TRenderer::SetBlendMode.
enum TBlendMode : int
{
    kBlendAlpha = 0,
    kBlendOpaque = 1,
    kBlendAdditive = 2,
    kBlendSubtractive = 3,
    kBlendMultiply = 4,
};

struct TRendererState;
struct TRendererBackend;

// The one object every piece of the engine draws through. It keeps the frame's phase, the clip
// stack and the bound texture, checks the order of calls (an out-of-order call is logged and
// skipped) and forwards the rest to the display handler.
class TRenderer
{
public:
    static TRenderer* Instance();
    static void DestroyInstance();

    bool BeginDraw(bool refresh);
    void EndDraw(bool present);
    bool BeginRenderTarget(const TTexturePtr& texture, int mode);
    void EndRenderTarget();

    bool Begin2d();
    bool Begin3d();
    void End2d();
    void End3d();
    bool IsIn2d() const;
    bool IsIn3d() const;
    bool IsDrawing() const;

    void DrawVertices(int primitiveType, const TVertexArray& vertices);
    // Without a texture `rect` is in viewport coordinates; with one, in the texture's pixels.
    void FillRect(const TRect& rect, const TColor& color, const TTexturePtr& texture = nullptr);
    void SetTexture(TTexturePtr texture);
    TTexturePtr GetTexture() const;
    void SetBlendMode(int mode);
    void SetCullMode(int mode);
    void SetFilterMode(int mode);
    bool NeedsPow2Textures() const;
    void SetOption(const TString& name, const TString& value);

    void GetScreenRect(TRect& rect) const;
    void PushViewport(const TRect& rect);
    void PopViewport();
    void PushClipRect(const TRect& rect);
    void PopClipRect();
    TRect GetClipRect() const;

    bool ToggleDebugOverlay();
    // The overlay's text as last formatted, and the frame rate it shows.
    const TString& GetDebugOverlayText() const;
    float GetFramesPerSecond() const;

    // Reached through the renderer by code that needs the display itself (set-up, cursor).
    TDisplayHandler* GetDisplayHandler() const;

    ~TRenderer();

private:
    TRenderer();
    void UpdateFrameStatistics();
    void DrawDebugOverlay();

    std::unique_ptr<TRendererState> mState;
    std::unique_ptr<TRendererBackend> mBackend;
};

// Opens a 2-D block for the lifetime of the object; closes it only when it was opened here.
class TBegin2dScope
{
public:
    TBegin2dScope();
    ~TBegin2dScope();
    TBegin2dScope(const TBegin2dScope&) = delete;
    TBegin2dScope& operator=(const TBegin2dScope&) = delete;
    bool Began() const { return mBegan; }

private:
    bool mBegan;
};
