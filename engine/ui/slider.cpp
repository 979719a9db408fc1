#include "engine/ui/slider.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "engine/graphics/renderer.h"
#include "engine/graphics/texture.h"
#include "engine/graphics/vertexarray.h"
#include "engine/ui/image.h"
#include "engine/ui/message.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"

namespace {

// The six corners of a piece's two triangles.
constexpr int kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

bool Inside(const TRect& rect, const TPoint& point)
{
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

}  // namespace

TSlider::TSlider() : mKnob(new TImage()) {}

TSlider::~TSlider()
{
    // A knob that never got pictures never joined the tree.
    if (!mKnob->GetParent())
        delete mKnob;
}

void TSlider::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    if (mInitialised)
        return;
    mInitialised = true;
    int width = style.GetInt("w", 0);
    int height = style.GetInt("h", 0);
    if (style.GetNumber("hslider", -1) >= 0)
        mHorizontal = style.GetBool("hslider", false);
    else
        mHorizontal = width > height;
    TString railTop = style.GetString("railtop", TString());
    TString railMiddle = style.GetString("railmid", TString());
    TString railBottom = style.GetString("railbot", TString());
    TString knob = style.GetString("sliderimage", TString());
    TString knobRollover = style.GetString("sliderrollimage", TString());
    mScale = static_cast<float>(style.GetNumber("scale", 1.0));
    mCrossOffset = style.GetInt("yoffset", 0);
    auto get = [](const TString& name) { return name.IsEmpty() ? nullptr : TTexture::Get(name); };
    mKnobPicture = get(knob);
    mKnobRollover = get(knobRollover);
    SetRail(get(railTop), get(railMiddle), get(railBottom));
    SetKnobImages(mKnobPicture, mKnobRollover);
    PlaceKnob();
}

void TSlider::SetValue(float value, bool quiet)
{
    mValue = std::clamp(value, 0.0f, 1.0f);
    PlaceKnob();
    if (!quiet)
        Notify(kSliderValChanged);
}

void TSlider::PlaceKnob()
{
    if (mHorizontal)
        mKnob->SetPosition(static_cast<int>(static_cast<float>(GetWidth() - mKnob->GetWidth()) * mValue), mCrossOffset);
    else
        mKnob->SetPosition(mCrossOffset, static_cast<int>(static_cast<float>(GetHeight() - mKnob->GetHeight()) * mValue));
}

void TSlider::SetRail(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                      std::shared_ptr<TTexture> bottom)
{
    mRail = {std::move(top), std::move(middle), std::move(bottom)};
    UpdateThickness();
}

void TSlider::SetKnobImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover)
{
    mKnobPicture = std::move(normal);
    mKnobRollover = std::move(rollover);
    mKnob->SetImage(mKnobPicture, mScale);
    if (!mKnob->GetParent())
        AddChild(mKnob, true);
    UpdateThickness();
}

void TSlider::UpdateThickness()
{
    mThickness = 0;
    for (const auto& piece : mRail) {
        if (piece && static_cast<float>(piece->GetWidth()) * mScale > static_cast<float>(mThickness))
            mThickness = static_cast<int>(static_cast<float>(piece->GetWidth()) * mScale);
    }
    TRect knob = mKnob->GetScreenRect();
    int across = std::abs(mCrossOffset) + (mHorizontal ? knob.bottom - knob.top : knob.right - knob.left);
    mThickness = std::max(mThickness, across);
    if (mHorizontal)
        SetSize(GetWidth(), mThickness);
    else
        SetSize(mThickness, GetHeight());
}

// The piece's rows run along the rail, so a horizontal slider mirrors it across its diagonal.
// Returns the piece's length along the rail.
int TSlider::LayPiece(const std::shared_ptr<TTexture>& texture, int offset, bool stretched,
                      TPieceVertices& vertices) const
{
    if (!texture)
        return 0;
    float width = static_cast<float>(texture->GetWidth());
    float height = static_cast<float>(texture->GetHeight());
    TPoint image = texture->GetImageSize();
    float su = image.x != texture->GetWidth() ? static_cast<float>(image.x) / width : 1.0f;
    float sv = image.y != texture->GetHeight() ? static_cast<float>(image.y) / height : 1.0f;
    int railLength = mHorizontal ? GetWidth() : GetHeight();
    int cross = ((mHorizontal ? GetHeight() : GetWidth()) - texture->GetWidth()) / 2;
    float px = static_cast<float>(mHorizontal ? offset : cross);
    float py = static_cast<float>(mHorizontal ? cross : offset);
    if (stretched) {
        int caps = (mRail[0] ? mRail[0]->GetHeight() : 0) + (mRail[2] ? mRail[2]->GetHeight() : 0);
        height = static_cast<float>(railLength - caps);
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        float cx = static_cast<float>(kCorners[i][0]);
        float cy = static_cast<float>(kCorners[i][1]);
        TLitVertex& v = vertices[i];
        v.x = mHorizontal ? px + cy * height : px + cx * width;
        v.y = mHorizontal ? py + cx * width : py + cy * height;
        v.z = 0.1f;
        v.reserved = std::bit_cast<uint32_t>(0.5f);
        v.diffuse = 0xffffffff;
        v.specular = 0xff000000;
        v.u = cx / su;
        v.v = cy / sv;
    }
    return static_cast<int>(height);
}

void TSlider::Draw()
{
    TRenderer* renderer = TRenderer::Instance();
    if (!renderer)
        return;
    TBegin2dScope scope;
    TPieceVertices vertices{};
    int offset = 0;
    renderer->SetBlendMode(kBlendAlpha);
    renderer->SetCullMode(1);
    for (size_t i = 0; i < mRail.size(); ++i) {
        // A missing piece leaves a gap; drawn, it would take the last piece's place untextured.
        if (!mRail[i])
            continue;
        offset += LayPiece(mRail[i], offset, i == 1, vertices);
        renderer->SetTexture(mRail[i]);
        renderer->DrawVertices(kPrimitiveTriangleList, TVertexArray(vertices.data(), static_cast<int>(vertices.size())));
    }
}

TRect TSlider::KnobRect() const
{
    TRect local = mKnob->GetLocalRect();
    TPoint topLeft = mKnob->ToParent(TPoint(local.left, local.top));
    TPoint bottomRight = mKnob->ToParent(TPoint(local.right, local.bottom));
    return TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

bool TSlider::InKnob(const TPoint& point) const
{
    return Inside(KnobRect(), point);
}

void TSlider::ShowKnob(bool rollover)
{
    mKnob->SetImage(rollover ? mKnobRollover : mKnobPicture, mScale);
}

void TSlider::Notify(int kind)
{
    if (TWindowManager* manager = GetWindowManager(); manager && GetParent())
        manager->DeliverToWindow(GetParent(), new TMessage(kind, GetName(), nullptr));
}

void TSlider::Hover(bool on)
{
    TWindowManager* manager = GetWindowManager();
    if (manager && on)
        manager->AddHover(this);
    else if (manager)
        manager->RemoveHover(this);
}

bool TSlider::OnMouseDown(const TPoint& point)
{
    if (InKnob(point)) {
        mDragState = 1;
        Hover(true);
        return true;
    }
    TRect knob = KnobRect();
    bool before = mHorizontal ? point.x < knob.left : point.y < knob.top;
    Notify(before ? kSliderPageUp : kSliderPageDown);
    return true;
}

bool TSlider::OnMouseMove(const TPoint& point)
{
    ShowKnob(InKnob(point) || mDragState);
    if (Inside(GetLocalRect(), point) || mDragState) {
        Hover(true);
    } else {
        Hover(false);
        ShowKnob(false);
    }
    if (!mDragState)
        return false;
    float t = mHorizontal ? static_cast<float>(point.x) / static_cast<float>(GetWidth())
                          : static_cast<float>(point.y) / static_cast<float>(GetHeight());
    SetValue(t, false);
    return true;
}

bool TSlider::OnMouseUp(const TPoint& point)
{
    if (!mDragState)
        return false;
    mDragState = 0;
    ShowKnob(InKnob(point));
    if (!Inside(GetLocalRect(), point)) {
        Hover(false);
        ShowKnob(false);
    }
    Notify(kSliderMouseUp);
    return true;
}

bool TSlider::OnMouseLeave()
{
    if (!mDragState) {
        ShowKnob(false);
        Hover(false);
    }
    return true;
}
