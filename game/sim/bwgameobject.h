#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "game/app/spriteholder.h"

class TSprite;
class TXmlNode;
struct TDrawParams;

// What passes between the heroine's hands and the objects.
struct TItemInfo {
    int32_t chili = 0;         // 0 none, 1 chili, 2 powered chili
    bool wellCooked = false;   // taken from a cooking station while ready: earns the cooking bonus
    int32_t code = 0;          // 0 nothing, 1 payment request, 2 clear request or dirty plate, else an item
};

// A hit area in pixels relative to its object, with its bounding box.
struct TPolygon {
    std::vector<TVec2> points;
    float top = 0;
    float left = 0;
    float right = 0;
    float bottom = 0;
};

// Everything that stands in a restaurant during a level. The level and the heroine drive the
// objects only through this vocabulary, never through their classes; the type id lets the level
// tell the few kinds it treats specially. Derived constructors call their own Init.
class TBWGameObject : public TAnimationSync {
public:
    TBWGameObject();
    virtual ~TBWGameObject();
    TBWGameObject(const TBWGameObject&) = delete;
    TBWGameObject& operator=(const TBWGameObject&) = delete;

    virtual int GetType() { return 0; }
    virtual void Init() {}
    virtual void Update(float) {}
    virtual bool HitTest(const TPoint&, const TDrawParams&) { return false; }
    virtual void SetLayer(int layer);
    virtual bool SetItem(TItemInfo item);
    virtual TItemInfo GetItem() { return mItem; }
    virtual void SetControlPoint(const TPoint& cell) { mControlPoint = cell; }
    virtual TPoint GetControlPoint() { return mControlPoint; }
    virtual void SetPosition(const TVec2& position);
    virtual TVec2 GetPosition() { return mPosition; }
    virtual void SetColour(int colour) { mColour = colour; }
    virtual int GetColour() { return mColour; }
    virtual bool Interact(TItemInfo*, TItemInfo*, bool) { return false; }
    void SyncAnimation() override {}
    virtual void SetTint(float, float, float, float) {}
    virtual void Refresh() {}

    void ReadPointerOffsets(TXmlNode* element);
    // A null object is ignored.
    void AddLinkedObject(TBWGameObject* object);
    void ClearLinkedObjects() { mLinked.clear(); }
    const std::vector<TBWGameObject*>& GetLinkedObjects() const { return mLinked; }
    // Each queued use shows one more marker (at most two); off hides both.
    void SetHighlight(bool on);
    bool IsHighlighted() const { return mHighlighted; }
    void SetDisabled(bool disabled) { mDisabled = disabled; }
    bool IsDisabled() const { return mDisabled; }
    const std::shared_ptr<TSprite>& GetPointer(int index) const { return index == 0 ? mPointer1 : mPointer2; }

    static bool PointInPolygon(const TPoint& mouse, const TVec2& origin, const TPolygon& polygon);
    // Attribute names are ignored: values pair up as x, y in document order.
    static void ReadPolygon(TXmlNode* element, TPolygon& polygon);

protected:
    std::shared_ptr<TSprite> mPointer1;
    std::shared_ptr<TSprite> mPointer2;
    std::vector<TBWGameObject*> mLinked;  // not owned
    TPoint mControlPoint{-1, -1};
    TVec2 mPosition{0, 0};
    int32_t mColour = 0;
    TVec2 mPointer1Offset{0, 0};
    TVec2 mPointer2Offset{0, 0};
    int32_t mPointer1LayerOffset = 0;
    int32_t mPointer2LayerOffset = 0;
    bool mDisabled = false;  // tutorial lock: hit tests answer false
    TItemInfo mItem;
    bool mHighlighted = false;
};

// The centre of a 16-pixel walk-grid cell, and the cell of a pixel.
TVec2 GridToPixel(const TPoint& cell);
TPoint PixelToGrid(const TVec2& position);
