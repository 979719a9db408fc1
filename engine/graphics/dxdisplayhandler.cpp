#include "engine/graphics/dxdisplayhandler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/files/file.h"
#include "engine/files/xmlnode.h"
#include "engine/graphics/directx.h"
#include "engine/graphics/displayhost.h"
#include "engine/graphics/dxtexturedata.h"
#include "engine/graphics/renderer.h"
#include "engine/os/gfx/device.h"
#include "engine/os/gfx/driver.h"
#include "engine/system/log.h"
#include "engine/system/startupmarks.h"

namespace {

// Published whole: the cursor thread looks for it while the main thread makes the display.
std::atomic<TDisplayHandler*> sDisplayHandler{nullptr};
TDisplayHost sDefaultHost;

constexpr const char* kUnit = "dxdisplayhandler";

gfx::Matrix ToMatrix(const TMat4& m)
{
    gfx::Matrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m.m[r][c];
    return out;
}

uint32_t PackColor(const TColor& c)
{
    return static_cast<uint32_t>(TColor32(c).GetA()) << 24 | static_cast<uint32_t>(TColor32(c).GetR()) << 16 |
           static_cast<uint32_t>(TColor32(c).GetG()) << 8 | static_cast<uint32_t>(TColor32(c).GetB());
}

void ToFloats(const TColor& c, float out[4])
{
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

gfx::Rect ToGfx(const TRect& r) { return {r.left, r.top, r.right, r.bottom}; }

bool IsEmpty(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Every alpha value of the surface made 255.
void MakeOpaque(gfx::Surface& surface)
{
    if (surface.GetFormat() == gfx::Format::A8R8G8B8) {
        for (int y = 0; y < surface.Height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(surface.Row(y));
            for (int x = 0; x < surface.Width(); ++x)
                row[x] |= 0xFF000000u;
        }
        return;
    }
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            surface.SetArgb(x, y, surface.GetArgb(x, y) | 0xFF000000u);
}

// A texture that is nothing but a device surface: what the calibration draws with.
class TSurfaceTexture : public TDeviceTexture
{
public:
    TSurfaceTexture(std::shared_ptr<gfx::Surface> surface) : mSurface(std::move(surface)) {}
    gfx::Surface* GetDeviceSurface() const override { return mSurface.get(); }
    bool IsSimple() const override { return false; }
    bool HasAlpha() const override { return gfx::HasAlpha(mSurface->GetFormat()); }

private:
    std::shared_ptr<gfx::Surface> mSurface;
};

// What is wrong with a read low-memory record, or nothing: the game writes one element
// "Settings" with a number in "LowMemoryVideo".
TString LowMemoryRecordDamage(TXmlNode& root, TXmlNode* settings)
{
    if (root.EndedInsideElement())
        return "it is cut short";
    if (!settings)
        return "it holds no Settings element";
    TString value = settings->GetAttribute("LowMemoryVideo");
    bool number = !value.IsEmpty();
    for (int i = 0; i < value.Length(); ++i)
        number = number && value.At(i) >= '0' && value.At(i) <= '9';
    return number ? TString() : TString("its LowMemoryVideo is no number");
}

}  // namespace

TDisplayHandler* GetDisplayHandler() { return sDisplayHandler.load(std::memory_order_acquire); }

void LogDxError(gfx::Result result, const char* unit, int line)
{
    if (result == gfx::Result::OutOfVideoMemory)
        if (TDisplayHandler* display = GetDisplayHandler())
            display->OnOutOfVideoMemory();
    Log("DX Error: %s (0x%x), File %s, Line %d", "", static_cast<unsigned>(result), unit, line);
}

void BuildSpriteQuad(const TVec2& offset, TLitVertex out[4], TVec2 corners[4], const TVec2 uv[2],
                     const TMat3& transform, float alpha, const TColor& color)
{
    static const int kCornerUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Out-of-range (or NaN) colours clamp rather than wrap.
    auto byte = [](float v) { return static_cast<uint32_t>(v > 0 ? (v < 255 ? v : 255) : 0); };
    const uint32_t diffuse = byte(alpha * 255.0f) << 24 | byte(color.r * 255.0f) << 16 | byte(color.g * 255.0f) << 8 |
                             byte(color.b * 255.0f);
    const float half = 0.5f;
    for (int i = 0; i < 4; ++i) {
        corners[i] = corners[i] * transform;
        TLitVertex& v = out[i];
        v = TLitVertex();
        v.x = corners[i].x + offset.x;
        v.y = corners[i].y + offset.y;
        v.z = 0.1f;
        std::memcpy(&v.reserved, &half, sizeof half);
        v.diffuse = diffuse;
        v.specular = 0xFF000000u;
        v.u = kCornerUv[i][0] ? uv[1].x : uv[0].x;
        v.v = kCornerUv[i][1] ? uv[1].y : uv[0].y;
    }
}

// ---- creation ---------------------------------------------------------------------------------

std::unique_ptr<TTextureData> TDisplayHandler::CreateTextureData() { return std::make_unique<TDxTextureData>(); }

TDisplayHandler::TDisplayHandler(TDisplayHost* host)
    : mHost(host ? host : &sDefaultHost), mData(std::make_unique<TPlatformData>())
{
    mData->context = std::make_unique<TDXContext>(*mHost);
    if (!mHost->IsHostedByPortal())
        ReadLowMemorySetting();
    sDisplayHandler.store(this, std::memory_order_release);
}

TDisplayHandler::~TDisplayHandler()
{
    mData.reset();
    TDisplayHandler* self = this;
    sDisplayHandler.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void TDisplayHandler::SetHost(TDisplayHost* host)
{
    TDisplayHost* next = host ? host : &sDefaultHost;
    auto context = std::make_unique<TDXContext>(*next);
    {
        std::lock_guard<std::mutex> lock(mContextSwap);
        mHost = next;
        mData->context.swap(context);
    }
    mData->device = nullptr;
    mData->backBuffer = nullptr;
    // The old context is freed on return, out of the lock: freeing it releases its devices.
}

void TDisplayHandler::ReadLowMemorySetting()
{
    const char* name = "common:display.xml";
    // Opened rather than asked for: once a name has been looked up, FileExists takes it for one
    // that is there. A folder in the file's place opens too; FileProblem tells it.
    TFile* file = FileOpen(name, kFileRead);
    const bool opened = file != nullptr;
    FileClose(file);
    TString problem = FileProblem(name);
    if (!opened && problem.IsEmpty())
        return;
    TXmlNode root;
    TXmlNode* settings = nullptr;
    if (problem.IsEmpty()) {
        root.ParseFile(name);
        settings = root.GetName() == TString("Settings") ? &root : root.FindChild("Settings");
        problem = LowMemoryRecordDamage(root, settings);
    }
    if (!problem.IsEmpty()) {
        Log("ERROR: %s cannot be used (%s); the display starts without its low-memory mode", name, problem.CStr());
        return;
    }
    mData->lowMemory = settings->GetAttribute("LowMemoryVideo").ToInt() != 0;
    if (mData->lowMemory)
        Log("Low memory video card setting enabled!");
}

// ---- frame ------------------------------------------------------------------------------------

bool TDisplayHandler::IsDeviceValid()
{
    if (mData->lost)
        return false;
    if (mData->device && mData->context->GetDisplay().IsCreated())
        return true;
    MarkLost();
    return false;
}

void TDisplayHandler::MarkLost()
{
    mData->lost = true;
    mData->lostTime = mHost->GetTimer();
}

void TDisplayHandler::MarkLostThrottled()
{
    if (mHost->GetTimer() - mData->lostTime > 250)
        MarkLost();
}

bool TDisplayHandler::BeginDraw(bool refresh)
{
    TPlatformData& d = *mData;
    if (!d.device || d.lost)
        return false;
    gfx::Result r = d.context->GetDisplay().GetFlipStatus();
    if (r == gfx::Result::StillDrawing)
        return false;
    if (refresh && !d.context->RefreshFromFront()) {
        MarkLost();
        return false;
    }
    r = d.device->BeginScene();
    if (r == gfx::Result::SurfaceLost) {
        Log("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene");
        if (d.inRestore) {
            MarkLost();
            return false;
        }
        Restore();
        if (d.lost || !d.device) {
            d.inScene = false;
            return false;
        }
        r = d.device->BeginScene();
        if (!gfx::Succeeded(r)) {
            LogDxError(r, kUnit, __LINE__);
            MarkLost();
            d.inScene = false;
            return false;
        }
    } else if (!gfx::Succeeded(r)) {
        LogDxError(r, kUnit, __LINE__);
        d.inScene = false;
        return false;
    }
    ++d.workingCount;
    const TRect saved = d.viewport;
    const TRect savedClip = d.clip;
    d.viewport = d.clip = d.target;
    ApplyViewport();
    d.device->ClearZ(1.0f);
    d.viewport = saved;
    d.clip = savedClip;
    ApplyViewport();
    // A frame for the screen is drawn where it differs from the last; a render-target pass as
    // it comes.
    if (!d.renderTarget)
        d.device->BeginFrame();
    d.inScene = true;
    return true;
}

void TDisplayHandler::EndDraw(bool present)
{
    TPlatformData& d = *mData;
    if (!d.inScene)
        return;
    d.inScene = false;
    gfx::Result r = d.device->EndScene();
    if (r == gfx::Result::NoScene) {
        MarkLost();
        return;
    }
    if (d.device->IsRecording()) {
        std::vector<gfx::Rect> changed;
        d.device->EndFrame(changed);
        d.unshown.insert(d.unshown.end(), changed.begin(), changed.end());
    }
    if (!gfx::Succeeded(r)) {
        LogDxError(r, kUnit, __LINE__);
    } else if (present && !mHost->IsMoviePlaying()) {
        r = d.context->Present(&d.unshown);
        d.unshown.clear();
    }
    if (present && gfx::Succeeded(r))
        MarkStartup("frame");
    if (r == gfx::Result::SurfaceLost) {
        Log("TPlatform::EndDraw: DDERR_SURFACELOST on UpdateFrame or EndScene");
        Restore();
    } else if (!gfx::Succeeded(r)) {
        LogDxError(r, kUnit, __LINE__);
        Log("TPlatform::EndDraw: Unexpected error (see above) on UpdateFrame or EndScene");
        Restore();
    }
}

// ---- render-target passes -------------------------------------------------------------------

bool TDisplayHandler::BeginRenderTarget(const TTexturePtr& texture, int mode)
{
    TPlatformData& d = *mData;
    gfx::Surface* surface = texture ? texture->GetDeviceSurface() : nullptr;
    if (!d.device || d.lost || !surface)
        return false;
    d.renderTargetMode = mode;
    d.renderTarget = texture;
    while (d.context->GetDisplay().GetFlipStatus() == gfx::Result::StillDrawing)
        mHost->Sleep(1);
    mHost->SuspendViewportScale(true);
    if (!SwitchViewportToTarget(*surface)) {
        d.renderTarget.reset();
        mHost->SuspendViewportScale(false);
        return false;
    }
    d.savedTarget = d.viewport;
    mHost->SetDirty();
    if (mode == 2 || mode == 3) {
        const gfx::Rect region{0, 0, std::min(surface->Width(), d.savedTarget.right),
                               std::min(surface->Height(), d.savedTarget.bottom)};
        d.backBuffer->Blit(&region, *surface, &region);
    } else if (mode == 4) {
        const gfx::Rect region{0, 0, surface->Width(), surface->Height()};
        d.backBuffer->Fill(&region, 0);
    }
    if (!BeginDraw(false)) {
        d.renderTarget.reset();
        PopViewport();
        mHost->SuspendViewportScale(false);
        return false;
    }
    return true;
}

// Pushes the viewport of the texture's size; a device that refuses it gets one more try.
bool TDisplayHandler::SwitchViewportToTarget(const gfx::Surface& texture)
{
    TPlatformData& d = *mData;
    d.viewportStack.push_back(d.viewport);
    d.viewport = TRect(0, 0, texture.Width(), texture.Height());
    d.projectionDirty = true;
    gfx::Result r = ApplyViewport();
    if (gfx::Succeeded(r))
        return true;
    LogDxError(r, kUnit, __LINE__);
    Log("Bad viewport in switching render target!");
    r = ApplyViewport();
    if (gfx::Succeeded(r))
        return true;
    const int bits = d.context->GetDisplay().GetBits();
    if (r == gfx::Result::InvalidParams && bits == 16) {
        Log("Failed to SetRenderTarget with bit depth 16");
        d.context->canRenderToTexturesAt16 = false;
        MarkLost();
    } else if (!d.renderTargetFailureLogged) {
        Log("Failed to SetRenderTarget with alpha bit depth %d", bits);
        d.renderTargetFailureLogged = true;
    }
    PopViewport();
    return false;
}

void TDisplayHandler::CopyBackBufferToTexture(gfx::Surface& texture, const gfx::Rect& rect)
{
    gfx::Result r = texture.Blit(&rect, *mData->backBuffer, &rect);
    if (!gfx::Succeeded(r))
        LogDxError(r, kUnit, __LINE__);
}

void TDisplayHandler::EndRenderTarget()
{
    TPlatformData& d = *mData;
    mHost->SuspendViewportScale(false);
    if (!d.renderTarget)
        return;
    TTexturePtr texture = std::move(d.renderTarget);
    d.renderTarget.reset();
    EndDraw(false);
    PopViewport();
    gfx::Surface* surface = texture->GetDeviceSurface();
    gfx::Surface* back = d.backBuffer;
    if (!surface || !back)
        return;
    const gfx::Rect rect{0, 0, std::min(surface->Width(), d.target.right), std::min(surface->Height(), d.target.bottom)};
    // The pass drew into the back buffer: the next frame draws that part again.
    d.device->Invalidate({0, 0, surface->Width(), surface->Height()});
    const bool alpha = gfx::HasAlpha(surface->GetFormat());
    if (d.renderTargetMode != 4) {
        CopyBackBufferToTexture(*surface, rect);
        if (d.renderTargetMode != 1 && alpha)
            MakeOpaque(*surface);
        return;
    }
    // Mask pass: the coverage drawn into the colour channels becomes the texture's alpha.
    if (!alpha)
        return;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t coverage = back->GetRaw(x, y) & 0xFF;
            surface->SetArgb(x, y, (surface->GetArgb(x, y) & 0x00FFFFFFu) | coverage << 24);
        }
}

// ---- states -----------------------------------------------------------------------------------

bool TDisplayHandler::Begin2d()
{
    if (gfx::Device* dev = mData->device) {
        dev->states.specular = false;
        dev->states.clipping = false;
        SetTextureAddressing(0, 0);
        SetBlendMode(0);
        SetFilterMode(1);
        SetZEnable(false);
        SetZWrite(false);
        SetCullMode(0);
        dev->SetTransform(gfx::Transform::World, gfx::Matrix::Identity());
        dev->SetTransform(gfx::Transform::View, gfx::Matrix::Identity());
    }
    mData->projectionDirty = true;
    return true;
}

bool TDisplayHandler::Begin3d()
{
    if (gfx::Device* dev = mData->device) {
        dev->states.specular = !mData->noSpecular;
        dev->states.clipping = true;
        SetZEnable(true);
        SetZWrite(true);
        SetBlendMode(0);
        SetFilterMode(1);
        SetTextureAddressing(1, 1);
        SetCullMode(3);
    }
    return true;
}

void TDisplayHandler::End2d()
{
    if (TRenderer* renderer = TRenderer::Instance())
        renderer->SetTexture(nullptr);
    if (gfx::Device* dev = mData->device) {
        dev->SetTransform(gfx::Transform::World, gfx::Matrix::Identity());
        dev->SetTransform(gfx::Transform::View, gfx::Matrix::Identity());
    }
}

void TDisplayHandler::SetBlendMode(int mode)
{
    TPlatformData& d = *mData;
    d.blendMode = mode;
    gfx::Device* dev = d.device;
    if (!dev)
        return;
    using gfx::Blend;
    auto set = [dev](Blend src, Blend dst) {
        dev->states.srcBlend = src;
        dev->states.dstBlend = dst;
        dev->states.alphaBlend = true;
    };
    const bool mask = InMaskPass();
    switch (mode) {
    case 0: mask ? set(Blend::SrcAlpha, Blend::One) : set(Blend::SrcAlpha, Blend::InvSrcAlpha); break;
    case 1: dev->states.alphaBlend = false; break;
    case 2: set(Blend::SrcAlpha, Blend::One); break;
    case 3:
        if (!mask)
            set(Blend::Zero, Blend::InvSrcColor);
        else if (d.newSubtractive)
            set(Blend::One, Blend::One);
        else
            set(Blend::SrcAlpha, Blend::InvSrcAlpha);
        break;
    case 4: set(Blend::Zero, Blend::SrcColor); break;
    default: break;
    }
    ApplyTextureStages();
}

void TDisplayHandler::ApplyTextureStages()
{
    TPlatformData& d = *mData;
    gfx::Device* dev = d.device;
    if (!dev)
        return;
    using gfx::Source;
    gfx::StageStates& s = dev->stage;
    s.textureFactor = 0xFFFFFFFFu;
    const int mode = d.blendMode;
    if (InMaskPass()) {
        if (mode == 3 && d.newSubtractive) {
            s.colorArg1 = {Source::TextureFactor, false};
        } else if (dev->GetTexture()) {
            s.colorArg1 = {Source::Texture, true};
            if (d.newRenderBlend) {
                s.colorArg2 = {Source::Diffuse, true};
                s.colorOp = gfx::Op::Modulate;
            }
        } else {
            s.colorArg1 = {Source::Diffuse, true};
        }
        if (!d.newRenderBlend)
            s.colorOp = gfx::Op::SelectArg1;
        s.alphaArg1 = {Source::TextureFactor, false};
        s.alphaOp = gfx::Op::SelectArg1;
        return;
    }
    s.colorArg1 = {Source::Texture, false};
    if (d.newRenderBlend)
        s.colorArg2 = {Source::Current, false};
    s.colorOp = gfx::Op::Modulate;
    if (mode == 1 || (mode == 3 && d.newSubtractive)) {
        s.alphaArg1 = {Source::TextureFactor, false};
        s.alphaOp = gfx::Op::SelectArg1;
    } else {
        s.alphaArg1 = {Source::Texture, false};
        s.alphaOp = gfx::Op::Modulate;
    }
}

void TDisplayHandler::SetFilterMode(int mode)
{
    gfx::Device* dev = mData->device;
    if (!dev || (mode != 0 && mode != 1))
        return;
    const gfx::Filter f = mode == 0 ? gfx::Filter::Point : gfx::Filter::Linear;
    dev->stage.magFilter = dev->stage.minFilter = dev->stage.mipFilter = f;
}

void TDisplayHandler::SetTextureAddressing(int u, int v)
{
    gfx::Device* dev = mData->device;
    if (!dev)
        return;
    auto mode = [](int m) { return m == 1 ? gfx::Address::Wrap : m == 2 ? gfx::Address::Mirror : gfx::Address::Clamp; };
    dev->stage.addressU = mode(u);
    dev->stage.addressV = mode(v);
}

void TDisplayHandler::SetCullMode(int mode)
{
    if (gfx::Device* dev = mData->device)
        dev->states.cull = mode == 2 ? gfx::Cull::Clockwise : mode == 3 ? gfx::Cull::CounterClockwise : gfx::Cull::None;
}

void TDisplayHandler::SetShadeMode(int mode)
{
    if (gfx::Device* dev = mData->device)
        dev->states.shade = mode == 2 ? gfx::Shade::Gouraud : gfx::Shade::Flat;
}

void TDisplayHandler::SetZEnable(bool on)
{
    mData->zEnable = on;
    if (gfx::Device* dev = mData->device)
        dev->states.zEnable = on;
}

void TDisplayHandler::SetZWrite(bool on)
{
    mData->zWrite = on;
    if (gfx::Device* dev = mData->device)
        dev->states.zWrite = on;
}

void TDisplayHandler::SetAmbientLight(const TColor& color)
{
    if (gfx::Device* dev = mData->device)
        dev->states.ambient = PackColor(color);
}

void TDisplayHandler::SetMaterial(const TMaterial& material)
{
    gfx::Device* dev = mData->device;
    if (!dev)
        return;
    gfx::Material m;
    ToFloats(material.diffuse, m.diffuse);
    ToFloats(material.ambient, m.ambient);
    ToFloats(material.specular, m.specular);
    ToFloats(material.emissive, m.emissive);
    m.power = material.power;
    dev->SetMaterial(m);
}

void TDisplayHandler::SetWorldTransform(const TMat4& matrix)
{
    if (gfx::Device* dev = mData->device)
        dev->SetTransform(gfx::Transform::World, ToMatrix(matrix));
}

void TDisplayHandler::SetViewTransform(const TMat4& matrix)
{
    if (gfx::Device* dev = mData->device)
        dev->SetTransform(gfx::Transform::View, ToMatrix(matrix));
}

void TDisplayHandler::SetProjectionTransform(const TMat4& matrix)
{
    if (gfx::Device* dev = mData->device)
        dev->SetTransform(gfx::Transform::Projection, ToMatrix(matrix));
    mData->projection = matrix;
    mData->projectionDirty = true;
}

void TDisplayHandler::SetPerspective(float nearPlane, float farPlane, float fieldOfView, float aspect)
{
    TPlatformData& d = *mData;
    d.nearPlane = nearPlane;
    d.farPlane = farPlane;
    const TRect r = TRect::Intersect(TRect::Intersect(d.viewport, d.target), d.clip);
    const float rw = static_cast<float>(r.right - r.left), rh = static_cast<float>(r.bottom - r.top);
    const float vw = static_cast<float>(d.viewport.right - d.viewport.left);
    const float vh = static_cast<float>(d.viewport.bottom - d.viewport.top);
    if (aspect == 0 && rw != 0)
        aspect = rh / rw;
    if (rh != vh && vh != 0)
        fieldOfView = 2 * std::atan(std::tan(fieldOfView / 2) * rh / vh);
    TVec2 centre;
    if (vw != 0)
        centre.x = ((r.right - d.viewport.right) + (r.left - d.viewport.left)) / vw;
    if (vh != 0)
        centre.y = ((r.bottom - d.viewport.bottom) + (r.top - d.viewport.top)) / vh;
    d.projection.SetPerspective(nearPlane, farPlane, fieldOfView, aspect, centre);
    if (gfx::Device* dev = d.device)
        dev->SetTransform(gfx::Transform::Projection, ToMatrix(d.projection));
    // Inside a 2-D block the next 2-D draw must build its own projection again.
    d.projectionDirty = true;
}

void TDisplayHandler::SetTexture(const TTexturePtr& texture)
{
    gfx::Device* dev = mData->device;
    if (!dev)
        return;
    if (!mData->lost)
        dev->SetTexture(texture ? texture->GetDeviceSurface() : nullptr);
    ApplyTextureStages();
}

void TDisplayHandler::SetRenderOption(const TString& name, const TString& value)
{
    TPlatformData& d = *mData;
    const bool on = value.ToInt() > 0;
    if (name == TString("antialias")) {
        d.antialias = on;
        if (d.device)
            d.device->states.antialias = on;
    } else if (name == TString("hint_antialias")) {
        d.hintAntialias = on;
    } else if (name == TString("new_subtractive")) {
        d.newSubtractive = on;
    } else if (name == TString("new_render_blend")) {
        d.newRenderBlend = on;
    }
}

// ---- viewport and clip ------------------------------------------------------------------------

gfx::Result TDisplayHandler::ApplyViewport()
{
    TPlatformData& d = *mData;
    if (!d.device)
        return gfx::Result::Ok;
    const int tw = d.target.right, th = d.target.bottom;
    TRect r = TRect::Intersect(d.viewport, d.clip);
    r.left = std::clamp(r.left, 0, std::max(tw - 1, 0));
    r.top = std::clamp(r.top, 0, std::max(th - 1, 0));
    r.right = std::clamp(r.right, r.left, std::max(tw, r.left));
    r.bottom = std::clamp(r.bottom, r.top, std::max(th, r.top));
    int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
    float factor = 1.0f;
    if (mHost->GetViewportScale(factor)) {
        x = static_cast<int>(x * factor + 0.5f);
        y = static_cast<int>(y * factor + 0.5f);
        w = static_cast<int>(w * factor + 0.5f);
        h = static_cast<int>(h * factor + 0.5f);
        if ((x + w) / factor > tw)
            w = static_cast<int>(tw * factor + 0.5f) - x;
        if ((y + h) / factor > th)
            h = static_cast<int>(th * factor + 0.5f) - y;
    }
    return d.device->SetViewport({x, y, w, h, 0.0f, 1.0f});
}

void TDisplayHandler::SetViewport(int left, int top, int right, int bottom)
{
    TPlatformData& d = *mData;
    if (!d.device)
        return;
    const TRect previous = d.viewport;
    d.viewport = TRect(left, top, right, bottom);
    if (!gfx::Succeeded(ApplyViewport())) {
        Log("Bad viewport: %d, %d, %d, %d", left, top, right, bottom);
        d.viewport = previous;
        ApplyViewport();
    }
    d.projectionDirty = true;
}

void TDisplayHandler::PushViewport(int left, int top, int right, int bottom)
{
    mData->viewportStack.push_back(mData->viewport);
    SetViewport(left, top, right, bottom);
}

void TDisplayHandler::PopViewport()
{
    TPlatformData& d = *mData;
    if (d.viewportStack.empty())
        return;
    d.viewport = d.viewportStack.back();
    d.viewportStack.pop_back();
    ApplyViewport();
    d.projectionDirty = true;
}

void TDisplayHandler::GetViewport(int& left, int& top, int& right, int& bottom) const
{
    const TRect& v = mData->viewport;
    left = v.left, top = v.top, right = v.right, bottom = v.bottom;
}

void TDisplayHandler::GetTargetSize(int& width, int& height, bool& fullScreen) const
{
    width = mData->target.right;
    height = mData->target.bottom;
    fullScreen = mData->fullScreen;
}

void TDisplayHandler::SetClipRect(const TRect& rect)
{
    mData->clip = rect;
    mData->projectionDirty = true;
    ApplyViewport();
}

// ---- drawing ----------------------------------------------------------------------------------

bool TDisplayHandler::NeedsSquareTextures() const
{
    const gfx::Capabilities& caps = gfx::Driver::Get().caps;
    return caps.squareTextures || (caps.maxTextureAspect != 0 && caps.maxTextureAspect < 64);
}

void TDisplayHandler::Build2dProjection()
{
    TPlatformData& d = *mData;
    const int dx = std::max(d.clip.left - d.viewport.left, 0);
    const int dy = std::max(d.clip.top - d.viewport.top, 0);
    const TRect r = TRect::Intersect(TRect::Intersect(d.viewport, d.target), d.clip);
    const float off = d.pixelOffset;
    const gfx::Matrix ortho = gfx::Matrix::OrthoOffCenterLH(dx - off, dx + (r.right - r.left) - off,
                                                            dy + (r.bottom - r.top) - off, dy - off, d.nearPlane,
                                                            d.farPlane);
    TMat4 m;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            m.m[row][col] = ortho.m[row][col];
    // z passes through unchanged.
    m.m[2][2] = 1;
    m.m[3][3] = 1;
    m.m[2][3] = 0;
    m.m[3][2] = 0;
    SetProjectionTransform(m);
}

bool TDisplayHandler::SelectVertexFormat(int kind, uint32_t& fvf)
{
    gfx::Device* dev = mData->device;
    dev->states.lighting = !(kind >= 1 && kind <= 3);
    if (kind == 3) {
        fvf = gfx::kFvfScreen;
        return true;
    }
    TRenderer* renderer = TRenderer::Instance();
    if (mData->projectionDirty && renderer && renderer->IsIn2d()) {
        Build2dProjection();
        // Setting the projection marks it for rebuilding; this one is current.
        mData->projectionDirty = false;
    }
    fvf = kind == 1 || kind == 2 ? gfx::kFvfLit : gfx::kFvfNormal;
    return true;
}

void TDisplayHandler::DrawVertices(int primitiveType, const TVertexArray& vertices)
{
    if (mData->lost || !mData->device)
        return;
    uint32_t fvf = 0;
    SelectVertexFormat(vertices.GetKind(), fvf);
    gfx::Result r = mData->device->DrawPrimitive(primitiveType, fvf, vertices.GetVertices(), vertices.GetCount());
    if (r == gfx::Result::OutOfVideoMemory) {
        Log("DrawVertices out of video memory");
        OnOutOfVideoMemory();
    } else if (!gfx::Succeeded(r)) {
        LogDxError(r, kUnit, __LINE__);
        MarkLost();
    }
}

void TDisplayHandler::FillRect(const TRect& rect, const TColor& color, const TTexturePtr& texture)
{
    TPlatformData& d = *mData;
    TRenderer* renderer = TRenderer::Instance();
    if (!texture && renderer && renderer->IsDrawing()) {
        const bool was3d = renderer->IsIn3d();
        if (was3d)
            renderer->End3d();
        const bool began2d = !renderer->IsIn2d() && renderer->Begin2d();
        TVec2 corners[4] = {TVec2(rect.left, rect.top), TVec2(rect.right, rect.top), TVec2(rect.right, rect.bottom),
                            TVec2(rect.left, rect.bottom)};
        const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
        TLitVertex quad[4];
        BuildSpriteQuad(TVec2(-d.viewport.left, -d.viewport.top), quad, corners, uv, TMat3(),
                        InMaskPass() ? color.a : 1.0f, color);
        TTexturePtr bound = renderer->GetTexture();
        renderer->SetTexture(nullptr);
        SetBlendMode(0);
        DrawVertices(kPrimitiveTriangleFan, TVertexArray(quad, 4));
        renderer->SetTexture(bound);
        if (began2d)
            renderer->End2d();
        if (was3d)
            renderer->Begin3d();
        return;
    }
    gfx::Surface* surface = texture ? texture->GetDeviceSurface() : d.backBuffer;
    if (!surface)
        return;
    TRect r = rect;
    if (texture) {
        r = TRect::Intersect(r, TRect(0, 0, surface->Width(), surface->Height()));
    } else {
        const TRect clip = renderer ? renderer->GetClipRect() : TRect();
        r = TRect::Intersect(TRect::Intersect(r, clip), d.target);
    }
    if (IsEmpty(r))
        return;
    float factor = 1.0f;
    if (!texture && mHost->GetViewportScale(factor))
        r = TRect(static_cast<int>(r.left * factor), static_cast<int>(r.top * factor),
                  static_cast<int>(r.right * factor), static_cast<int>(r.bottom * factor));
    const gfx::FormatInfo& f = gfx::Describe(surface->GetFormat());
    auto channel = [](uint32_t mask, float value) {
        return static_cast<uint32_t>(static_cast<double>(mask) * std::clamp(value, 0.0f, 1.0f)) & mask;
    };
    const uint32_t raw = channel(f.redMask, color.r) | channel(f.greenMask, color.g) | channel(f.blueMask, color.b) |
                         channel(f.alphaMask, color.a);
    const gfx::Rect target = ToGfx(r);
    gfx::Result result = surface->Fill(&target, raw);
    if (!gfx::Succeeded(result))
        LogDxError(result, kUnit, __LINE__);
    else if (surface == d.backBuffer && d.device)
        d.device->Invalidate(target);
}

void TDisplayHandler::CalibratePixelOffset()
{
    TPlatformData& d = *mData;
    TRenderer* renderer = TRenderer::Instance();
    if (d.calibrated || !renderer || !d.device)
        return;
    d.calibrated = true;
    gfx::Driver& driver = gfx::Driver::Get();
    std::shared_ptr<gfx::Surface> small, large;
    if (!gfx::Succeeded(driver.CreateSurface(16, 16, gfx::Format::X8R8G8B8, true, small)) ||
        !gfx::Succeeded(driver.CreateSurface(1024, 512, gfx::Format::A8R8G8B8, true, large)))
        return;
    small->Fill(nullptr, 0xFFFFFFFFu);
    small->SetArgb(0, 0, 0xFF000000u);
    small->SetArgb(15, 15, 0xFF000000u);
    const gfx::Rect redArea{0, 0, 512, 512};
    large->Fill(&redArea, 0xFFFF0000u);
    auto smallTexture = std::make_shared<TSurfaceTexture>(small);
    auto largeTexture = std::make_shared<TSurfaceTexture>(large);

    if (renderer->BeginRenderTarget(largeTexture, 0)) {
        if (renderer->Begin2d()) {
            renderer->SetFilterMode(0);
            for (int i = 0; i < 10; ++i) {
                d.pixelOffset = i * 0.1f - 0.5f;
                d.projectionDirty = true;
                // The texture's top-left corner at (16 i, 0), one texel a pixel.
                TVec2 corners[4] = {TVec2(16 * i, 0), TVec2(16 * i + 16, 0), TVec2(16 * i + 16, 16),
                                    TVec2(16 * i, 16)};
                const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
                TLitVertex quad[4];
                BuildSpriteQuad(TVec2(0, 0), quad, corners, uv, TMat3(), 1.0f, TColor(1, 1, 1, 1));
                renderer->SetTexture(smallTexture);
                renderer->DrawVertices(kPrimitiveTriangleFan, TVertexArray(quad, 4));
            }
            renderer->SetFilterMode(1);
            renderer->End2d();
        }
        renderer->EndRenderTarget();
    }
    d.pixelOffset = -0.5f;
    auto black = [&](int x, int y) { return (large->GetArgb(x, y) & 0xFFFFFF) == 0; };
    for (int i = 0; i < 10; ++i) {
        if (black(16 * i, 0) && black(16 * i + 15, 15)) {
            d.pixelOffset = i * 0.1f - 0.5f;
            break;
        }
    }
    d.projectionDirty = true;
    Log("Pixel offset: %g", d.pixelOffset);
    renderer->PushClipRect(d.target);
    FillRect(d.target, TColor(0, 0, 0, 1), nullptr);
    renderer->PopClipRect();
}

// ---- cursor -----------------------------------------------------------------------------------

TPoint TDisplayHandler::UpdateMouseCursor(TPoint position)
{
    std::lock_guard<std::mutex> lock(mContextSwap);
    return GetContext()->UpdateMouseCursor(position, false);
}
TPoint TDisplayHandler::WindowToGame(TPoint position) { return GetContext()->ToGame(position); }
void TDisplayHandler::RefreshMouseCursor() { GetContext()->RefreshMouseCursor(); }
void TDisplayHandler::ApplySystemCursor() { GetContext()->ApplySystemCursor(mHost->HideSystemCursor()); }
TPoint TDisplayHandler::GetMousePosition() { return GetContext()->GetMousePosition(); }
void TDisplayHandler::RestoreMouseImage() { GetContext()->EraseMouseCursor(); }
void TDisplayHandler::ResetMouseCursor() { GetContext()->ResetMouseCursor(); }
void TDisplayHandler::ShowMouseCursor(bool on) { GetContext()->ShowMouseCursor(on); }
TPoint TDisplayHandler::GetWindowRect() { return GetContext()->GetWindowRect(); }
void TDisplayHandler::SetVSync(bool on) { GetContext()->SetVSync(on); }
void TDisplayHandler::PresentCursorMove() { GetContext()->PresentCursorMove(); }
void TDisplayHandler::Repaint() { GetContext()->Repaint(); }
uint32_t TDisplayHandler::GetPresentCount() { return GetContext()->GetDisplay().GetPresentCount(); }

void TDisplayHandler::SetCursorImage(const TTexturePtr& texture, int hotX, int hotY, bool systemCursor)
{
    GetContext()->SetCursorImage(texture, hotX, hotY, systemCursor);
}
