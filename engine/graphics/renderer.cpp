/*
 * Keeps one global renderer that forwards drawing to a display handler and tracks which block is
 * open. Callers open a frame with BeginDraw or a render target with BeginRenderTarget, then a 2D
 * or 3D block with Begin2d or Begin3d, draw, and close them in reverse order. The Begin calls log
 * and refuse when that order is broken, and DrawVertices refuses outside a 2D or 3D block.
 * TRendererState holds these flags along with the bound texture, the clip stack and the frame-rate
 * samples that EndDraw updates before drawing the optional debug overlay. TBegin2dScope opens a 2D
 * block for a scope and closes it only if it opened it.
 */
#include "engine/graphics/renderer.h"

#include <utility>
#include <vector>

#include "engine/base/color.h"
#include "engine/base/math.h"
#include "engine/base/string.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/textdrawing.h"
#include "engine/graphics/textlayout.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "engine/system/timer.h"

struct TRendererState
{
    uint32_t frameIndex = 0;
    float framesPerSecond = 0;
    // Ring of timer readings, one per EndDraw, indexed by frameIndex.
    uint32_t frameTimes[15] = {};
    bool debugOverlay = false;
    TString overlayText;  // the overlay's text, formatted each frame it shows
    std::unique_ptr<TTextLayout> overlayLayout;  // made on the first frame the overlay shows
    TTexturePtr boundTexture;
    std::vector<TRect> clipStack;
    bool in2d = false;
    bool in3d = false;
    bool inFrame = false;
    bool inRenderTarget = false;
    bool showFps = true;  // the option "fps"; nothing visible depends on it
};

struct TRendererBackend
{
    std::unique_ptr<TDisplayHandler> display;
};

namespace {

TRenderer* sRenderer = nullptr;

}  // namespace

TRenderer* TRenderer::Instance()
{
    // Made on first use without throwing, so the call returns null if allocation fails.
    if (!sRenderer)
        sRenderer = new (std::nothrow) TRenderer();
    return sRenderer;
}

void TRenderer::DestroyInstance()
{
    delete sRenderer;
    sRenderer = nullptr;
}

TRenderer::TRenderer() : mState(std::make_unique<TRendererState>()), mBackend(std::make_unique<TRendererBackend>())
{
    // The display handler asks the renderer back for its state while it works, so the global is
    // set before it is made.
    sRenderer = this;
    mBackend->display = std::make_unique<TDisplayHandler>();
}

TRenderer::~TRenderer()
{
    // The display handler goes first, while the state and backend it may reach still exist; the
    // global is cleared only if it still names this renderer.
    mBackend->display.reset();
    mBackend.reset();
    mState.reset();
    if (sRenderer == this)
        sRenderer = nullptr;
}

TDisplayHandler* TRenderer::GetDisplayHandler() const { return mBackend->display.get(); }

bool TRenderer::BeginDraw(bool refresh)
{
    // inFrame follows whether the display began drawing, so a failed BeginDraw leaves IsDrawing
    // false unless a render target is open.
    mState->inFrame = mBackend->display->BeginDraw(refresh);
    return mState->inFrame;
}

void TRenderer::EndDraw(bool present)
{
    // Statistics and the overlay run before inFrame is cleared, because the overlay's Begin2d
    // needs IsDrawing.
    UpdateFrameStatistics();
    if (mState->debugOverlay)
        DrawDebugOverlay();
    mState->inFrame = false;
    mBackend->display->EndDraw(present);
}

void TRenderer::UpdateFrameStatistics()
{
    TRendererState& s = *mState;
    const uint32_t t = GetEngineTimer();
    s.frameTimes[s.frameIndex] = t;
    s.frameIndex = (s.frameIndex + 1) % 15;
    // framesPerSecond is recomputed once every 15 frames, when the index wraps, from the reading
    // stored at index 0 in this cycle: readings 1000 and 1500 give 15000 / 500 = 30, and equal
    // readings give 0.
    if (s.frameIndex == 0) {
        const uint32_t elapsed = t - s.frameTimes[0];
        s.framesPerSecond = elapsed ? 15000.0f / static_cast<float>(elapsed) : 0.0f;
    }
}

void TRenderer::DrawDebugOverlay()
{
    TRendererState& s = *mState;
    const int maxTexture = GetConfig("max_texture_ram_allocated").ToInt();
    const int texture = GetConfig("texture_ram_allocated").ToInt();
    const int sprites = GetConfig("current_sprite_count").ToInt();
    const int memory = 0, maxMemory = 0;  // no allocator tracks the process's memory
    s.overlayText = TString::Format(
        "Ostrand Version %d.%d.%d.%d<br>%f FPS<tab pos='150'>Sprites: %d<br>Mem: %dkB<tab pos='150'>TexMem: "
        "%dkB<br>MaxMem: %dkB<tab pos='150'>MaxTexMem: %dkB<br>",
        4, 0, 15, 1, static_cast<double>(s.framesPerSecond), sprites, memory / 1024, texture / 1024,
        maxMemory / 1024, maxTexture / 1024);
    // Text needs the engine object's fonts; without one the overlay shows its box only.
    if (!s.overlayLayout && TTextDrawing::Current())
        s.overlayLayout.reset(TTextLayout::Create(TString(), 512, 512, 0, nullptr, 16, TColor(1, 0, 0, 1)));
    // The overlay draws even if Begin2d refused, for instance because a 2D block is already open,
    // and closes only a block it opened itself.
    const bool began = Begin2d();
    FillRect(TRect(0, 0, 300, 64), TColor(0, 0, 0, 0));
    if (s.overlayLayout) {
        s.overlayLayout->SetText(s.overlayText);
        DrawTextInRect(s.overlayLayout.get(), TRect(0, 0, 512, 512), 1.0f, 0, 1.0f, nullptr);
    }
    if (began)
        End2d();
}

const TString& TRenderer::GetDebugOverlayText() const { return mState->overlayText; }
float TRenderer::GetFramesPerSecond() const { return mState->framesPerSecond; }

bool TRenderer::BeginRenderTarget(const TTexturePtr& texture, int mode)
{
    // Simple textures cannot be targets, and no target starts inside a frame or another target.
    if (!texture || texture->IsSimple() || IsDrawing())
        return false;
    const bool began = mBackend->display->BeginRenderTarget(texture, mode);
    mState->inRenderTarget = began;
    // inFrame is set too, so Begin2d and Begin3d work inside the target.
    mState->inFrame = began;
    return began;
}

void TRenderer::EndRenderTarget()
{
    mBackend->display->EndRenderTarget();
    mState->inRenderTarget = false;
    mState->inFrame = false;
}

bool TRenderer::Begin2d()
{
    TRendererState& s = *mState;
    // 2D and 3D blocks exclude each other and need a frame or target; each refusal logs and
    // returns false without reaching the display.
    if (s.in2d) {
        Log("Begin2d called when already in Begin2d state");
        return false;
    }
    if (s.in3d) {
        Log("Begin2d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        Log("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    s.in2d = mBackend->display->Begin2d();
    return s.in2d;
}

bool TRenderer::Begin3d()
{
    TRendererState& s = *mState;
    if (s.in2d) {
        Log("Begin3d called when already in Begin2d state");
        return false;
    }
    if (s.in3d) {
        Log("Begin3d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        Log("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    s.in3d = mBackend->display->Begin3d();
    return s.in3d;
}

void TRenderer::End2d()
{
    if (!mState->in2d) {
        Log("End2d called when not in Begin2d state");
        return;
    }
    // Ending still goes ahead after the frame has closed, with an error logged.
    if (!IsDrawing())
        Log("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    mBackend->display->End2d();
    mState->in2d = false;
}

void TRenderer::End3d()
{
    if (!mState->in3d) {
        Log("End3d called when not in Begin3d state");
        return;
    }
    if (!IsDrawing())
        Log("Calling End3d after EndDraw or EndRenderTarget!");
    mBackend->display->End3d();
    mState->in3d = false;
}

bool TRenderer::IsIn2d() const { return mState->in2d; }
bool TRenderer::IsIn3d() const { return mState->in3d; }
bool TRenderer::IsDrawing() const { return mState->inFrame || mState->inRenderTarget; }

void TRenderer::DrawVertices(int primitiveType, const TVertexArray& vertices)
{
    // Vertices outside a 2D or 3D block are logged and dropped.
    if (!mState->in2d && !mState->in3d) {
        Log("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    mBackend->display->DrawVertices(primitiveType, vertices);
}

void TRenderer::FillRect(const TRect& rect, const TColor& color, const TTexturePtr& texture)
{
    if (texture) {
        mBackend->display->FillRect(rect, color, texture);
        return;
    }
    // Untextured rectangles are taken relative to the viewport and clipped to it, so viewport
    // (100, 50, 900, 650) turns (0, 0, 300, 64) into (100, 50, 400, 114); textured ones pass
    // through unmoved.
    TRect viewport;
    GetScreenRect(viewport);
    TRect moved(rect.left + viewport.left, rect.top + viewport.top, rect.right + viewport.left,
                rect.bottom + viewport.top);
    mBackend->display->FillRect(TRect::Intersect(moved, viewport), color, nullptr);
}

void TRenderer::SetTexture(TTexturePtr texture)
{
    // A simple texture is bound as no texture, and GetTexture then returns null.
    if (texture && texture->IsSimple())
        texture = nullptr;
    mState->boundTexture = std::move(texture);
    mBackend->display->SetTexture(mState->boundTexture);
}

TTexturePtr TRenderer::GetTexture() const { return mState->boundTexture; }
void TRenderer::SetBlendMode(int mode) { mBackend->display->SetBlendMode(mode); }
void TRenderer::SetCullMode(int mode) { mBackend->display->SetCullMode(mode); }
void TRenderer::SetFilterMode(int mode) { mBackend->display->SetFilterMode(mode); }
bool TRenderer::NeedsPow2Textures() const { return mBackend->display->NeedsPow2Textures(); }

void TRenderer::SetOption(const TString& name, const TString& value)
{
    // Only "fps" is kept here; every option, that one included, goes on to the display handler.
    if (name == TString("fps"))
        mState->showFps = value.ToInt() != 0;
    mBackend->display->SetRenderOption(name, value);
}

void TRenderer::GetScreenRect(TRect& rect) const
{
    mBackend->display->GetViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PushViewport(const TRect& rect)
{
    mBackend->display->PushViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PopViewport() { mBackend->display->PopViewport(); }

void TRenderer::PushClipRect(const TRect& rect)
{
    mState->clipStack.push_back(rect);
    mBackend->display->SetClipRect(rect);
}

void TRenderer::PopClipRect()
{
    std::vector<TRect>& stack = mState->clipStack;
    // The bottom clip rectangle is never popped, so once one is pushed at least one stays; with an
    // empty stack GetClipRect returns a default TRect.
    if (stack.size() < 2)
        return;
    stack.pop_back();
    mBackend->display->SetClipRect(stack.back());
}

TRect TRenderer::GetClipRect() const
{
    return mState->clipStack.empty() ? TRect() : mState->clipStack.back();
}

bool TRenderer::ToggleDebugOverlay()
{
    // Returns the state from before the toggle.
    const bool previous = mState->debugOverlay;
    mState->debugOverlay = !previous;
    return previous;
}

// Began is true only when the instance exists and Begin2d succeeded, so a scope nested inside an
// open 2D block neither opens nor closes it.
TBegin2dScope::TBegin2dScope() : mBegan(TRenderer::Instance() && TRenderer::Instance()->Begin2d()) {}

TBegin2dScope::~TBegin2dScope()
{
    if (mBegan)
        TRenderer::Instance()->End2d();
}
