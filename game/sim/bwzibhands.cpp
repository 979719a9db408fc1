// The heroine at work: the exchange with the object she stands at, the rules by which an offered
// item lands in a hand, and the order marks that follow from her queue.
#include <utility>

#include "game/app/audiomanager.h"
#include "game/sim/bwitem.h"
#include "game/sim/bwzib.h"
#include "game/sim/itemcodes.h"

namespace {

constexpr int kTypePlace = 3;
constexpr int kTypeTrash = 17;
constexpr int kTypeJukebox = 22;

bool IsEmpty(const TItemInfo& hand)
{
    return hand.code == itemcode::kNothing;
}

// An item alone in the left hand moves to the right one, which is always tried first.
void GatherHands(TItemInfo& a, TItemInfo& b)
{
    if (!IsEmpty(a) && IsEmpty(b)) {
        b = a;
        a = TItemInfo();
    }
}

// An empty hand takes a part together with a plate.
int PlateFor(const TItemInfo& hand)
{
    return IsEmpty(hand) ? itemcode::kPlate : 0;
}

bool IsCookedPart(int code)
{
    return code >= itemcode::kLeftUnit && code < itemcode::kSauceUnit;
}

// A dish stays well cooked only while every cooked part put on it was taken ready.
void AddToHand(TItemInfo& hand, const TItemInfo& item, int plate)
{
    if (IsCookedPart(item.code)) {
        const bool fresh = IsEmpty(hand) || hand.code == itemcode::kSauceOnly1 || hand.code == itemcode::kSauceOnly2;
        hand.wellCooked = (hand.wellCooked && item.wellCooked) || (fresh && item.wellCooked);
    }
    hand.code += item.code + plate;
    if (hand.chili == 0)
        hand.chili = item.chili;
}

bool InRange(int code, int first, int last)
{
    return code >= first && code <= last;
}

void PlayTakeSound()
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound("audio/sfx/game/zib_take.ogg");
}

}  // namespace

bool RawFitsProduct(int product, int item)
{
    if (product == 1000 || product == 2000 || product == 5000)
        return InRange(item, 12, 14);
    if (product == 10000 || product == 20000 || product == 50000)
        return InRange(item, 15, 17);
    if (product == itemcode::kSmoothie1 || product == itemcode::kSmoothie2)
        return item == 24 || item == 25;
    return false;
}

bool IsRawOf(int product, int item)
{
    static constexpr std::pair<int, int> kPairs[] = {{1000, 12}, {2000, 13}, {5000, 14}, {10000, 15},
        {20000, 16}, {50000, 17}, {itemcode::kSmoothie1, 24}, {itemcode::kSmoothie2, 25}};
    for (const auto& [made, raw] : kPairs) {
        if (product == made && item == raw)
            return true;
    }
    return (InRange(product, 18, 20) && InRange(item, 12, 14)) || (InRange(product, 21, 23) && InRange(item, 15, 17));
}

void TBWZib::ActOnTarget()
{
    TBWGameObject* target = mTarget;
    target->SetHighlight(false);
    TItemInfo b = mHands[0]->GetItem();
    TItemInfo a = mHands[1]->GetItem();
    if (target->GetType() == kTypeJukebox) {
        if (target->Interact(&b, &a, false))
            SetPose(kTune);
        else
            ClearActions();
    } else if (!Exchange(target, a, b)) {
        ClearActions();
    }
    mTarget = nullptr;
    if (mPose != kTune)
        SetPose(kStand);
    SetPosition(mPosition);
}

// The raw item an order needs goes to the right hand, where the object looks first.
bool TBWZib::Exchange(TBWGameObject* target, TItemInfo& a, TItemInfo& b)
{
    if (IsRawForOrder(a.code) && !IsRawForOrder(b.code))
        std::swap(a, b);
    if (mPose == kTune) {
        SetPose(kStand);
        b = mHands[0]->GetItem();
        a = mHands[1]->GetItem();
    }
    bool result = target->Interact(&b, &a, false);
    if ((!result && target->GetType() != kTypePlace) || target->GetItem().code == itemcode::kPayment ||
        target->GetItem().code == itemcode::kDirtyPlate)
        result = TakeOffered(target, a, b, true);
    GatherHands(a, b);
    UpdateHand(0, b);
    UpdateHand(1, a);
    return result;
}

// Taking a product while holding the raw item it is made from leaves the raw item in the object.
bool TBWZib::TakeOffered(TBWGameObject* target, TItemInfo& a, TItemInfo& b, bool play)
{
    const TItemInfo offered = target->GetItem();
    TItemInfo setAside;
    if (RawFitsProduct(offered.code, b.code))
        std::swap(setAside, b);
    else if (RawFitsProduct(offered.code, a.code))
        std::swap(setAside, a);
    GatherHands(a, b);
    const bool taken = TakeIntoHands(a, b, offered);
    if (taken && play) {
        target->SetItem(TItemInfo());
        if (!IsEmpty(setAside))
            target->SetItem(setAside);
        PlayTakeSound();
    }
    return taken;
}

// The same exchange as a test: nothing outside the two copies changes.
void TBWZib::SimulateAction(TBWGameObject* target, TItemInfo& a, TItemInfo& b)
{
    if (IsRawForOrder(a.code) && !IsRawForOrder(b.code))
        std::swap(a, b);
    const bool result = target->Interact(&b, &a, true);
    const int offered = target->GetItem().code;
    if ((!result && target->GetType() != kTypePlace) || offered == itemcode::kPayment || offered == itemcode::kDirtyPlate)
        TakeOffered(target, a, b, false);
    GatherHands(a, b);
}

// A hand is redrawn from empty, as a picture draws new layers over what it shows.
void TBWZib::UpdateHand(int index, const TItemInfo& record)
{
    const TItemInfo shown = mHands[index]->GetItem();
    if (shown.code == record.code && shown.chili == record.chili)
        return;
    mHands[index]->SetItem(TItemInfo());
    mHands[index]->SetItem(record);
}

bool TBWZib::TakeIntoHands(TItemInfo& a, TItemInfo& b, const TItemInfo& item)
{
    if (item.code == itemcode::kPayment)
        return true;
    if (item.code >= itemcode::kDirtyPlate && item.code < itemcode::kPlate) {
        TItemInfo* free = IsEmpty(b) ? &b : IsEmpty(a) ? &a : nullptr;
        if (!free)
            return false;
        *free = TItemInfo{item.chili, false, item.code};
        return true;
    }
    if (!(item.code > itemcode::kPlate && item.code <= itemcode::kLargestDish) && item.chili <= 0)
        return false;
    TItemInfo* hands[] = {&b, &a};
    // First a hand whose dish becomes an order, then one whose dish nobody wants, then any.
    for (TItemInfo* hand : hands) {
        if (IsWantedByPlace(hand->code + item.code + PlateFor(*hand)) && CanAddToItem(*hand, item)) {
            AddToHand(*hand, item, PlateFor(*hand));
            return true;
        }
    }
    for (TItemInfo* hand : hands) {
        if (CanAddToItem(*hand, item) && !IsWantedByPlace(hand->code + PlateFor(*hand))) {
            AddToHand(*hand, item, PlateFor(*hand));
            return true;
        }
    }
    for (TItemInfo* hand : hands) {
        if (CanAddToItem(*hand, item)) {
            AddToHand(*hand, item, 0);
            return true;
        }
    }
    return false;
}

// Chili goes once onto a dish with a part or onto the cook's dishes; a part onto a dish that has
// none of its kind.
bool TBWZib::CanAddToItem(const TItemInfo& hand, const TItemInfo& item)
{
    if (item.chili > 0) {
        const bool dish = hand.code > itemcode::kPlate || hand.code == itemcode::kCookDish1 || hand.code == itemcode::kCookDish2;
        return dish && hand.code != itemcode::kSauceOnly1 && hand.code != itemcode::kSauceOnly2 && hand.chili == 0;
    }
    if (IsEmpty(hand))
        return true;
    if (hand.code < itemcode::kPlate)
        return false;
    return itemcode::IsPartFree(hand.code, itemcode::PartUnit(item.code));
}

// A dish is wanted when it is some wish, or when each part it has is the one a wish has.
bool TBWZib::IsWantedByPlace(int code)
{
    if (code == itemcode::kPlate)
        return false;
    const int digits[] = {code / 100000, (code % 100000) / 10000, (code % 10000) / 1000};
    for (const TPlace& place : mPlaces) {
        const int wish = place.object->GetItem().code;
        const int wished[] = {wish / 100000, (wish % 100000) / 10000, (wish % 10000) / 1000};
        bool match = true;
        for (int k = 0; k < 3; ++k)
            match = match && (digits[k] == 0 || digits[k] == wished[k]);
        if (wish == code || match)
            return true;
    }
    return false;
}

bool TBWZib::IsRawForOrder(int code)
{
    for (const TPlace& place : mPlaces) {
        const int wish = place.object->GetItem().code;
        if (wish > itemcode::kPlate) {
            const int x = (wish - itemcode::kPlate) % itemcode::kSauceUnit;
            if (x >= itemcode::kRightUnit && IsRawOf(x - x % itemcode::kRightUnit, code))
                return true;
            if (x % itemcode::kRightUnit >= itemcode::kLeftUnit && IsRawOf(x % itemcode::kRightUnit - x % itemcode::kLeftUnit, code))
                return true;
        } else if ((wish == itemcode::kSmoothie1 || wish == itemcode::kSmoothie2) && RawFitsProduct(wish, code)) {
            return true;
        }
    }
    return false;
}

void TBWZib::UpdateOrderMarks()
{
    for (const TPlace& place : mPlaces) {
        const int wish = place.object->GetItem().code;
        if (wish == itemcode::kNothing || wish == itemcode::kDirtyPlate)
            continue;
        const bool mark = MarkFor(wish);
        if (place.role)
            place.role->SetCloudBlink(mark);
    }
}

// Plays her target and queue forward on copies of her hands: the order is marked while she
// holds, or will hold, the wished dish, unless a queued trash bin comes first; a queued customer
// place reached with the dish in hand settles it.
bool TBWZib::MarkFor(int wish)
{
    TItemInfo h1 = mHands[1]->GetItem();
    TItemInfo h0 = mHands[0]->GetItem();
    int previous1 = h1.code;
    int previous0 = h0.code;
    bool mark = h1.code == wish || h0.code == wish;
    bool lock = false;
    auto visit = [&](TBWGameObject* object) {
        if (object->GetType() == kTypePlace && (h1.code == wish || h0.code == wish))
            lock = true;
        else if (!lock)
            mark = mark && object->GetType() != kTypeTrash;
        SimulateAction(object, h1, h0);
        if (h1.code > itemcode::kPlate && h1.code != previous1 && !lock) {
            ClearMarksFor(previous1);
            if (previous1 == h0.code)
                SetMarksFor(h0.code);
            mark = false;
        }
        if (h0.code > itemcode::kPlate && h0.code != previous0 && !lock) {
            ClearMarksFor(previous0);
            if (previous0 == h1.code)
                SetMarksFor(h1.code);
            mark = false;
        }
        previous1 = h1.code;
        previous0 = h0.code;
        if (h1.code == wish || h0.code == wish)
            mark = true;
    };
    if (mTarget)
        visit(mTarget);
    for (TBWGameObject* object : mActions)
        visit(object);
    return mark;
}

void TBWZib::ClearMarksFor(int code)
{
    for (const TPlace& place : mPlaces) {
        if (place.role && place.object->GetItem().code == code)
            place.role->SetCloudBlink(false);
    }
}

void TBWZib::SetMarksFor(int code)
{
    if (code == itemcode::kNothing || code == itemcode::kDirtyPlate)
        return;
    for (const TPlace& place : mPlaces) {
        if (place.role && place.object->GetItem().code == code)
            place.role->SetCloudBlink(true);
    }
}
