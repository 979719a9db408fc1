#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/base/string.h"
#include "engine/graphics/devicetexture.h"
#include "engine/graphics/vertexarray.h"
#include "engine/os/gfx/types.h"

class TDXContext;
class TDisplayHost;
class TTextureData;
namespace gfx { class Device; class Surface; }

// A material for lit drawing: diffuse, ambient, specular and emissive colours and a power.
struct TMaterial
{
    TColor diffuse, ambient, specular, emissive;
    float power = 0;
};

// Per-display state of the display handler.
struct TPlatformData
{
    gfx::Device* device = nullptr;  // taken from the context after each set-up
    std::unique_ptr<TDXContext> context;
    gfx::Surface* backBuffer = nullptr;
    std::vector<TRect> viewportStack;
    TRect viewport;
    TRect target;
    TRect clip;
    TRect savedTarget;
    bool fullScreen = false;
    int blendMode = -1;
    bool lost = false;
    bool reconfigure = false;
    bool zWrite = false, zEnable = false;
    int renderTargetMode = 0;
    TTexturePtr renderTarget;
    bool fallbackTried = false, fatal = false, separateTextureMemories = false, noSpecular = false;
    bool pow2Textures = false;
    uint32_t workingCount = 0;
    uint32_t lostTime = 0;
    bool wasFullScreen = false, lowMemory = false, inSetup = false, inRestore = false, inScene = false;
    bool projectionDirty = true;
    TMat4 projection;
    float nearPlane = 0.1f, farPlane = 1000.0f;
    bool antialias = false, hintAntialias = false, newSubtractive = false, newRenderBlend = false;
    bool calibrated = false;
    float pixelOffset = -0.5f;
    bool systemCursorSet = false;
    bool outOfMemoryReported = false;
    bool renderTargetFailureLogged = false;
    // Back-buffer rectangles drawn since the window last showed them.
    std::vector<gfx::Rect> unshown;
};

// The drawing back end behind the renderer, and the entry for display set-up, restore and the
// mouse cursor. One instance exists, made by the renderer.
class TDisplayHandler
{
public:
    explicit TDisplayHandler(TDisplayHost* host = nullptr);
    ~TDisplayHandler();
    TDisplayHandler(const TDisplayHandler&) = delete;
    TDisplayHandler& operator=(const TDisplayHandler&) = delete;

    // The texture back end of this display, for every texture made.
    static std::unique_ptr<TTextureData> CreateTextureData();

    // The host stays the caller's; null returns to the default host.
    void SetHost(TDisplayHost* host);
    TDisplayHost& GetHost() { return *mHost; }
    TPlatformData& GetData() { return *mData; }
    TDXContext* GetContext() { return mData->context.get(); }

    // Frame.
    bool BeginDraw(bool refresh);
    void EndDraw(bool present);
    bool IsDeviceValid();
    void MarkLost();
    void MarkLostThrottled();
    bool BeginRenderTarget(const TTexturePtr& texture, int mode);
    void EndRenderTarget();

    // States.
    bool Begin2d();
    bool Begin3d();
    void End2d();
    void End3d() {}
    void SetBlendMode(int mode);
    void SetFilterMode(int mode);
    void SetTextureAddressing(int u, int v);
    void SetCullMode(int mode);
    void SetShadeMode(int mode);
    void SetZEnable(bool on);
    void SetZWrite(bool on);
    void SetAmbientLight(const TColor& color);
    void SetMaterial(const TMaterial& material);
    void SetWorldTransform(const TMat4& matrix);
    void SetViewTransform(const TMat4& matrix);
    void SetProjectionTransform(const TMat4& matrix);
    void SetPerspective(float nearPlane, float farPlane, float fieldOfView, float aspect);
    void SetTexture(const TTexturePtr& texture);
    void SetRenderOption(const TString& name, const TString& value);
    bool IsFullScreen() const { return mData->fullScreen; }
    bool NeedsPow2Textures() const { return mData->pow2Textures; }
    // Textures must be square: the device demands it or allows an aspect ratio below 64.
    bool NeedsSquareTextures() const;

    // Viewport and clip.
    void SetViewport(int left, int top, int right, int bottom);
    void PushViewport(int left, int top, int right, int bottom);
    void PopViewport();
    void GetViewport(int& left, int& top, int& right, int& bottom) const;
    void GetTargetSize(int& width, int& height, bool& fullScreen) const;
    void SetClipRect(const TRect& rect);

    // Drawing.
    void DrawVertices(int primitiveType, const TVertexArray& vertices);
    void FillRect(const TRect& rect, const TColor& color, const TTexturePtr& texture);
    void CalibratePixelOffset();
    float GetPixelOffset() const { return mData->pixelOffset; }

    // Cursor, passed to the DirectX context.
    TPoint UpdateMouseCursor(TPoint position);
    TPoint WindowToGame(TPoint position);
    void RefreshMouseCursor();
    void ApplySystemCursor();
    TPoint GetMousePosition();
    void RestoreMouseImage();
    void ResetMouseCursor();
    void ShowMouseCursor(bool on);
    void SetCursorImage(const TTexturePtr& texture, int hotX, int hotY, bool systemCursor = false);
    TPoint GetWindowRect();
    // Shows a cursor move drawn by the cursor thread; the platform's pump calls it (main thread).
    void PresentCursorMove();
    // The window lost what it showed: the next frame is presented whole.
    void Repaint();
    // Frames and cursor moves shown in the window so far.
    uint32_t GetPresentCount();
    void SetVSync(bool on);
    // Nothing to do: no other program shares our full-screen display.
    void FlipToGdi() {}

    // Set-up, modes and device loss.
    void SetDisplay(int width, int height, bool fullScreen, bool force, bool quiet, bool external);
    bool SetFullScreen(bool on);
    void Restore();
    void ReadDesktopMode();
    void ResetWorkingCount() { mData->workingCount = 0; }
    void OnOutOfVideoMemory();
    void RestoreAssets();

private:
    void ApplyTextureStages();
    gfx::Result ApplyViewport();
    bool SelectVertexFormat(int kind, uint32_t& fvf);
    void Build2dProjection();
    bool InMaskPass() const { return mData->renderTarget && mData->renderTargetMode == 4; }
    bool SwitchViewportToTarget(const gfx::Surface& texture);
    void CopyBackBufferToTexture(gfx::Surface& texture, const gfx::Rect& rect);
    void ReadLowMemorySetting();
    void SetDisplayFailed(int width, int height, bool fullScreen, bool quiet, bool external);
    void FinishSetDisplay(bool fullScreen, bool external);
    void SetInitialStates();
    void RerunSetDisplay(bool quiet);
    void RunSetDisplay(int width, int height, bool fullScreen, bool force, bool quiet, bool external);

    TDisplayHost* mHost;
    std::unique_ptr<TPlatformData> mData;
    // Held while the cursor thread moves the cursor and while SetHost replaces the context, so the
    // cursor thread never reads a context being freed.
    std::mutex mContextSwap;
};

// The display handler, or null before the renderer made it and after it was destroyed.
TDisplayHandler* GetDisplayHandler();

// Logs a failed device call as the engine's DirectX error line; out of video memory first tells
// the display handler.
void LogDxError(gfx::Result result, const char* unit, int line);

// Sprite quad: four kind-2 vertices for the corners, transformed, offset and coloured.
void BuildSpriteQuad(const TVec2& offset, TLitVertex out[4], TVec2 corners[4], const TVec2 uv[2],
                     const TMat3& transform, float alpha, const TColor& color);
