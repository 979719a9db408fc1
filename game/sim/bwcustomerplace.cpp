/*
 * Runs one seat: a chair, a tray and a chain-number sprite placed from the place config, plus the
 * customer it owns after a drop. Seat compares the customer's colour with the chair's, then either
 * scores and grows a chain or recolours the chair. Interact moves items from the heroine's two
 * hands to the customer, and Update deletes a customer that reached state 25 and slides the chair.
 * Frame 1 marks an empty chair: it shows the chain number and pulls the chair out. A shared
 * registry keeps the level's places in order so that adjacent customers can be linked.
 */
#include "game/sim/bwcustomerplace.h"

#include <algorithm>

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/animatedtexture.h"
#include "game/app/levelfields.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwscoresys.h"
#include "game/sim/walkgrid.h"

namespace {

const char* const kChairNames[] = {"chair_gray01", "chair_red01", "chair_green01", "chair_blue01",
                                   "chair_yellow01", "chair_purple01", "chair_turquoise01"};
const char* const kTrayNames[] = {"tray_grey01", "tray_red01", "tray_green01", "tray_blue01",
                                  "tray_yellow01", "tray_purple01", "tray_turquoise01"};
// Origin passed to every polygon hit test of the place.
const TVec2 kScreenCentre(400, 300);
// The chain sprite has frames for chains of 2 to 4, so the count stops at 4.
constexpr int kLongestShownChain = 4;
constexpr int kEmptyFrame = 1;
constexpr int kCoffeeItem = 6;

std::unique_ptr<std::vector<TBWCustomerPlace*>> gPlaces;

bool IsColour(int colour)
{
    return colour >= 0 && colour < TBWCustomerPlace::kColourCount;
}

TVec2 PlacePair(TXmlNode* element, const char* x, const char* y)
{
    return element ? TVec2(element->GetAttribute(x).ToFloat(), element->GetAttribute(y).ToFloat()) : TVec2(0, 0);
}

int PlaceInt(TXmlNode* element, const char* name)
{
    return element ? element->GetAttribute(name).ToInt() : 0;
}

void ReadBox(TXmlNode* place, const char* name, TPolygon& box)
{
    if (TXmlNode* element = place ? place->FindChild(name) : nullptr)
        TBWGameObject::ReadPolygon(element, box);
}

void PlaceSpriteAt(TSprite& sprite, const TVec2& position)
{
    sprite.params.transform[2] = TVec3(position.x, position.y, 1.0f);
}

template <class TSpriteType>
std::shared_ptr<TSpriteType> Hold(std::shared_ptr<TSpriteType> sprite)
{
    sprite->params.blendMode = 0;
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->AddSprite(sprite);
    return sprite;
}

}  // namespace

TBWCustomerPlace::TBWCustomerPlace()
    : mChairSprite(Hold(TAnimatedSprite::Create(0))), mTraySprite(Hold(TSprite::Create(0))),
      mChainSprite(Hold(TAnimatedSprite::Create(0)))
{
}

TBWCustomerPlace::~TBWCustomerPlace()
{
    // The owned customer is deleted before the sprites leave the holder.
    mCustomer.reset();
    if (TSpriteHolder* holder = TSpriteHolder::Get()) {
        holder->RemoveSprite(mChairSprite);
        holder->RemoveSprite(mTraySprite);
        holder->RemoveSprite(mChainSprite);
    }
}

void TBWCustomerPlace::LoadConfig(int placeCount, int index)
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* root =
        FindRoot(resources ? resources->GetXml("config/c_customer_places.xml") : nullptr, "customer_places");
    // The layout comes from set<placeCount>/place<index>; a missing element leaves positions and
    // layers at zero.
    TXmlNode* set = root ? root->FindChild(TString::Format("set%d", placeCount).CStr()) : nullptr;
    TXmlNode* place = set ? set->FindChild(TString::Format("place%d", index).CStr()) : nullptr;
    if (root)
        ReadPointerOffsets(root);
    ReadBox(place, "bbox_empty", mEmptyBox);
    ReadBox(place, "bbox_busy", mBusyBox);
    ReadBox(place, "bbox_sitting", mSeatedBox);
    mChairPosition = PlacePair(place, "chair_pos_x", "chair_pos_y");
    mChairLayer = PlaceInt(place, "chair_layer");
    mTrayPosition = PlacePair(place, "tray_pos_x", "tray_pos_y");
    mTrayLayer = PlaceInt(place, "tray_layer");
    mCustomerPosition = PlacePair(place, "customer_pos_x", "customer_pos_y");
    mCustomerLayer = PlaceInt(place, "customer_layer");
    mEmptyChairOffset = PlacePair(root, "off_chair_empty_x", "off_chair_empty_y");
    mChairSpeed = root ? root->GetAttribute("chair_move_speed").ToFloat() : 0.0f;
    // A place starts with its chair pulled out to the empty offset.
    mChairOffset = mEmptyChairOffset;
    TUserData* data = TUserData::Get();
    // A restaurant value of 5, or no user data, loads the art from folder 1.
    unsigned restaurant = data && data->mRestaurant != 5 ? data->mRestaurant : 1;
    TString folder = TString::Format("restaurants/%u/chairs/", restaurant);
    for (int colour = 0; colour < kColourCount; ++colour) {
        if (!resources)
            break;
        mChairs[colour] = std::dynamic_pointer_cast<TAnimatedTexture>(
            resources->GetTextureCopy(folder + kChairNames[colour]));
        mTrays[colour] = resources->GetTexture(folder + kTrayNames[colour]);
    }
    if (resources)
        mChainSprite->SetTexture(resources->GetTextureCopy(folder + "chair_nums"));
    // The colour needs the textures loaded above, and SetPosition and SetLayer ignore their
    // arguments and use the config values read above.
    SetColour(mColour);
    SetPosition(mTrayPosition);
    SetLayer(0);
    SetChairFrame(kEmptyFrame);
}

void TBWCustomerPlace::SetColour(int colour)
{
    if (!IsColour(colour))
        return;
    mChairSprite->SetTexture(mChairs[colour]);
    mTraySprite->SetTexture(mTrays[colour]);
    mColour = colour;
}

void TBWCustomerPlace::Seat(TBWCustomer* customer)
{
    // The place takes ownership, deleting any customer it held.
    mCustomer.reset(customer);
    customer->mCounts = true;
    customer->SetState(8);
    customer->SetPosition(mCustomerPosition);
    customer->SetLayer(mCustomerLayer);
    // A customer without a colour takes the chair's, which then counts as a match on any chair but
    // grey.
    if (customer->GetColour() == 0)
        customer->SetColour(mColour);
    // Example: a blue chair with chain 1 seats a blue customer, who scores with 1 and leaves the
    // chain at 2; the next blue scores with 2. A red customer resets the chain to 1 and turns the
    // chair red.
    if (customer->GetColour() == mColour && mColour != 0) {
        if (TBWScoreSys* score = TBWScoreSys::Get())
            score->OnColourMatch(mColour, mChainCount, customer->GetPosition());
        PlaySimSound("audio/sfx/game/color_match_bonus.ogg");
        customer->mHappySound = false;
        customer->GainMood(0);
        customer->SetState(8);
        mChainCount = std::min(mChainCount + 1, kLongestShownChain);
    } else {
        mChainCount = 1;
        SetColour(customer->GetColour());
    }
    // Frame 0 marks the chair as taken, and the chain number hides while someone sits.
    SetChairFrame(0);
    mChainSprite->SetVisible(false);
    PlaySimSound("audio/sfx/game/people_sit.ogg");
}

bool TBWCustomerPlace::HitTest(const TPoint& mouse, const TDrawParams& params)
{
    if (IsDisabled())
        return false;
    // An empty place, or one whose customer is at state 24 or beyond, answers with the empty
    // outline.
    if (!mCustomer || mCustomer->GetState() >= 24)
        return PointInPolygon(mouse, kScreenCentre, mEmptyBox);
    return mCustomer->HitTest(mouse, params) || PointInPolygon(mouse, kScreenCentre, mBusyBox);
}

bool TBWCustomerPlace::HitTestSitting(const TPoint& mouse)
{
    return !IsDisabled() && PointInPolygon(mouse, kScreenCentre, mSeatedBox);
}

void TBWCustomerPlace::SetLayer(int)
{
    mChairSprite->SetLayer(mChairLayer);
    mTraySprite->SetLayer(mTrayLayer);
    mChainSprite->SetLayer(mTrayLayer + 1);
    // The object's own layer sits 30 above the customer's.
    TBWGameObject::SetLayer(mCustomerLayer + 30);
}

bool TBWCustomerPlace::SetItem(TItemInfo item)
{
    return mCustomer && mCustomer->SetItem(item);
}

int TBWCustomerPlace::RequestState() const
{
    int state = mCustomer->GetState();
    // Needs a customer. For states 5, 7, 18, 19 and 20, GetItem and Interact see the underlying
    // state.
    return state == 5 || state == 7 || state == 18 || state == 19 || state == 20 ? mCustomer->GetUnderlyingState()
                                                                                : state;
}

TItemInfo TBWCustomerPlace::GetItem()
{
    // Without a customer the place reports its own item.
    if (!mCustomer)
        return mItem;
    if (RequestState() == 21)
        return TItemInfo{0, false, 1};
    return mCustomer->GetItem();
}

void TBWCustomerPlace::SetPosition(const TVec2&)
{
    mPosition = mTrayPosition;
    TBWGameObject::SetPosition(mTrayPosition);
    PlaceSpriteAt(*mChairSprite, mChairPosition + mChairOffset);
    PlaceSpriteAt(*mTraySprite, mTrayPosition);
    PlaceSpriteAt(*mChainSprite, mTrayPosition);
}

bool TBWCustomerPlace::Interact(TItemInfo* hand0, TItemInfo* hand1, bool testOnly)
{
    if (!mCustomer)
        return false;
    int request = GetItem().code;
    int state = RequestState();
    // A customer reacting to noise is still ready to pay by its request, but takes coffee.
    if (mCustomer->GetState() == 20)
        state = 20;
    // Coffee is refused only at request states 21 and 10.
    bool coffeeWanted = state != 21 && state != 10;
    TItemInfo given;
    bool changed = true;
    // Coffee is checked before the request: with request 4, coffee in the first hand and item 4 in
    // the second, the coffee is given. A request of 2 makes Interact return false whatever the
    // hands hold.
    if (hand0->code == kCoffeeItem && coffeeWanted && request != 2) {
        given = TItemInfo{0, false, kCoffeeItem};
        *hand0 = TItemInfo();
    } else if (hand1->code == kCoffeeItem && coffeeWanted) {
        if (request == 2)
            return false;
        given = TItemInfo{0, false, kCoffeeItem};
        *hand1 = TItemInfo();
    } else if (request == 2) {
        return false;
    } else if (request != 0 && request == hand0->code) {
        given = *hand0;
        *hand0 = TItemInfo();
    } else if (request != 0 && request == hand1->code) {
        given = *hand1;
        *hand1 = TItemInfo();
    } else {
        changed = false;
    }
    // Requests 9 and 1 succeed with nothing handed over, and the customer then gets an empty item.
    if (!changed && request != 9 && request != 1)
        return false;
    if (!testOnly)
        SetItem(given);
    return true;
}

void TBWCustomerPlace::SetTint(float r, float g, float b, float a)
{
    mChairSprite->params.color = TColor{r, g, b, a};
    mTraySprite->params.color = TColor{r, g, b, a};
}

void TBWCustomerPlace::SetChairFrame(int frame)
{
    mChairSprite->SetCurrentFrame(frame);
    // Only the empty frame shows the chain number. Another frame hides it only while someone sits,
    // so previewing a free chair leaves its number as it was.
    if (frame == kEmptyFrame)
        ShowChainNumber();
    else if (mCustomer)
        mChainSprite->SetVisible(false);
}

int TBWCustomerPlace::GetChairFrame() const
{
    return mChairSprite->GetCurrentFrame();
}

void TBWCustomerPlace::ShowChainNumber()
{
    // Chains of 2 to 4 show frames 0 to 2, e.g. a chain of 3 shows frame 1; a chain of 1 hides the
    // number.
    bool shown = mChainCount >= 2;
    mChainSprite->SetVisible(shown);
    mChainSprite->SetCurrentFrame(shown ? mChainCount - 2 : 0);
}

void TBWCustomerPlace::SetCloudBlink(bool on)
{
    if (mCustomer)
        mCustomer->SetCloudBlink(on);
}

void TBWCustomerPlace::Update(float dt)
{
    // A customer at state 25 is deleted and the chair goes back to empty, showing the chain from
    // its last seating.
    if (mCustomer && mCustomer->GetState() == 25) {
        mCustomer.reset();
        SetChairFrame(kEmptyFrame);
    } else if (mCustomer) {
        // Patience stops only while the place is highlighted and the customer's cloud blinks.
        mCustomer->mFrozenByPlace = IsHighlighted() && mCustomer->IsCloudBlinking();
        mCustomer->Update(dt);
    }
    UpdateChairSlide(dt);
}

void TBWCustomerPlace::UpdateChairSlide(float dt)
{
    float x = mChairOffset.x;
    // An empty chair slides out to the empty offset and a taken one slides back in to 0, moving
    // speed × dt per update. With an offset of -20, speed 100 and dt 0.05, it moves 5 per update
    // and needs four updates.
    if (GetChairFrame() == kEmptyFrame) {
        if (x != mEmptyChairOffset.x)
            x = std::max(x - mChairSpeed * dt, mEmptyChairOffset.x);
    } else if (x < 0) {
        x = std::min(x + mChairSpeed * dt, 0.0f);
    }
    // Nothing moved, so the sprite is not placed again.
    if (x == mChairOffset.x)
        return;
    mChairOffset = TVec2(x, mEmptyChairOffset.y);
    PlaceSpriteAt(*mChairSprite, mChairPosition + mChairOffset);
}

std::vector<TBWCustomerPlace*>& GetPlacesRegistry()
{
    // Created on first use.
    if (!gPlaces)
        CreatePlacesRegistry();
    return *gPlaces;
}

void CreatePlacesRegistry()
{
    gPlaces = std::make_unique<std::vector<TBWCustomerPlace*>>();
    gPlaces->reserve(6);
}

void DeletePlacesRegistry()
{
    gPlaces.reset();
}

namespace {

TBWCustomer* Neighbour(const std::vector<TBWCustomerPlace*>& places, size_t index)
{
    TBWCustomer* customer = index < places.size() ? places[index]->GetCustomer() : nullptr;
    // An index past the end, an empty seat, or a customer at state 22 or beyond gives no
    // neighbour.
    return customer && customer->GetState() < 22 ? customer : nullptr;
}

}  // namespace

void LinkNeighbours()
{
    if (!gPlaces)
        return;
    const std::vector<TBWCustomerPlace*>& places = *gPlaces;
    for (size_t i = 0; i < places.size(); ++i) {
        TBWCustomer* customer = places[i]->GetCustomer();
        if (!customer)
            continue;
        bool leaving = customer->GetState() >= 22 && customer->GetState() <= 25;
        // Neighbours come from adjacent registry entries, so an empty seat between two customers
        // leaves both unlinked on that side.
        customer->mLeftNeighbour = leaving || i == 0 ? nullptr : Neighbour(places, i - 1);
        customer->mRightNeighbour = leaving ? nullptr : Neighbour(places, i + 1);
    }
}

// Types 0 and 1 are grey, 2 to 7 the colours; a control point off the walk grid would be a table
// the heroine can never reach.
void TBWCustomerPlace::ReadPlaceElement(const TLevelFieldReader& element)
{
    int type = element.Int("type", 0, kLastPlaceType, 0);
    SetColour(type >= 2 ? type - 1 : 0);
    SetControlPoint(TPoint(element.Clamped("x", 0, TWalkGrid::kColumns - 1),
                           element.Clamped("y", 0, TWalkGrid::kRows - 1)));
}
