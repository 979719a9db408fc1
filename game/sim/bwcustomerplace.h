#pragma once

#include <array>
#include <memory>
#include <vector>

#include "game/sim/bwgameobject.h"
#include "game/sim/bwlevelroles.h"

class TAnimatedSprite;
class TAnimatedTexture;
class TBWCustomer;
class TLevelFieldReader;
class TTexture;
class TXmlNode;

// One seat: a coloured chair with its tray. It seats a customer of a dropped group, pays the
// colour bonus or takes the customer's colour, hands the heroine's items to the customer, turns
// the customer's state into the request she serves and deletes the customer once it has gone.
class TBWCustomerPlace : public TBWGameObject, public TBWPlaceRole {
public:
    static constexpr int kColourCount = 7;

    TBWCustomerPlace();
    ~TBWCustomerPlace() override;

    int GetType() override { return 3; }
    void Update(float dt) override;
    bool HitTest(const TPoint& mouse, const TDrawParams& params) override;
    void SetLayer(int layer) override;
    bool SetItem(TItemInfo item) override;
    TItemInfo GetItem() override;
    void SetPosition(const TVec2& position) override;
    // A colour without a chair picture changes nothing.
    void SetColour(int colour) override;
    bool Interact(TItemInfo* hand0, TItemInfo* hand1, bool testOnly) override;
    void SetTint(float r, float g, float b, float a) override;

    // The colour (types 2 to 7 are the colours 1 to 6) and the control point of a level's place.
    static constexpr int kLastPlaceType = 7;
    void ReadPlaceElement(const TLevelFieldReader& element);
    // Set the colour first.
    void LoadConfig(int placeCount, int index);
    void Seat(TBWCustomer* customer);
    bool HitTestSitting(const TPoint& mouse);
    void SetChairFrame(int frame);
    void SetCloudBlink(bool on) override;
    void UpdateChairSlide(float dt);

    TBWCustomer* GetCustomer() const { return mCustomer.get(); }
    int GetChainCount() const { return mChainCount; }
    int GetChairFrame() const;
    TVec2 GetCustomerPosition() const { return mCustomerPosition; }
    int GetCustomerLayer() const { return mCustomerLayer; }
    TVec2 GetChairOffset() const { return mChairOffset; }
    const std::shared_ptr<TAnimatedSprite>& GetChainSprite() const { return mChainSprite; }
    const std::shared_ptr<TAnimatedSprite>& GetChairSprite() const { return mChairSprite; }
    const std::shared_ptr<TSprite>& GetTraySprite() const { return mTraySprite; }

private:
    void ShowChainNumber();
    int RequestState() const;

    std::array<std::shared_ptr<TAnimatedTexture>, kColourCount> mChairs;
    std::array<std::shared_ptr<TTexture>, kColourCount> mTrays;
    std::shared_ptr<TAnimatedSprite> mChairSprite;
    std::shared_ptr<TSprite> mTraySprite;
    std::shared_ptr<TAnimatedSprite> mChainSprite;
    TVec2 mChairPosition{0, 0};
    TVec2 mEmptyChairOffset{0, 0};
    TVec2 mChairOffset{0, 0};
    float mChairSpeed = 0;
    TVec2 mTrayPosition{0, 0};
    int32_t mChairLayer = 0;
    int32_t mTrayLayer = 0;
    std::unique_ptr<TBWCustomer> mCustomer;
    TVec2 mCustomerPosition{0, 0};
    int32_t mCustomerLayer = 0;
    int32_t mChainCount = 1;
    TPolygon mEmptyBox, mBusyBox, mSeatedBox;
};

// The running level's places in level-description order; customers and groups reach them here.
std::vector<TBWCustomerPlace*>& GetPlacesRegistry();
void CreatePlacesRegistry();
void DeletePlacesRegistry();
// Each seated customer learns the customers beside it, leaving ones counting as none.
void LinkNeighbours();
