#pragma once

#include <array>
#include <memory>

#include "engine/ui/window.h"

class TImage;
class TTexture;
struct TLitVertex;

// A value slider: a rail of three texture pieces (top cap, stretched middle, bottom cap) and a
// knob dragged along it. The value runs from 0 to 1; the parent hears of changes, the release of
// a drag and clicks on the rail beside the knob through immediate messages.
class TSlider : public TWindow
{
public:
    TSlider();
    ~TSlider() override;

    static TWindow* Create() { return new TSlider(); }
    static TWindowCreator ClassId() { return &TSlider::Create; }

    const char* GetClassName() const override { return "TSlider"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TWindow::IsKindOf(token);
    }
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    float GetValue() const { return mValue; }
    // Clamps to 0..1; unless quiet the parent hears kSliderValChanged, also for the same value.
    void SetValue(float value, bool quiet = false);
    void PlaceKnob();
    void SetRail(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                 std::shared_ptr<TTexture> bottom);
    void SetKnobImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover);
    void UpdateThickness();
    bool IsHorizontal() const { return mHorizontal; }

private:
    using TPieceVertices = std::array<TLitVertex, 6>;

    int LayPiece(const std::shared_ptr<TTexture>& texture, int offset, bool stretched,
                 TPieceVertices& vertices) const;
    TRect KnobRect() const;
    bool InKnob(const TPoint& point) const;
    void ShowKnob(bool rollover);
    void Notify(int kind);
    void Hover(bool on);

    int mDragState = 0;
    bool mInitialised = false;
    TImage* mKnob;  // a child once it has pictures; owned here until then
    std::shared_ptr<TTexture> mKnobPicture;
    std::shared_ptr<TTexture> mKnobRollover;
    std::array<std::shared_ptr<TTexture>, 3> mRail;  // top, middle, bottom
    float mValue = 0.0f;
    float mScale = 1.0f;
    int mCrossOffset = 0;
    int mThickness = 0;
    bool mHorizontal = false;
};
