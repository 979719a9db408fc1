/*
 * Keeps a party of customers who arrived together and moves them between three layouts: queued in
 * a slot, trailing the mouse while dragged, and previewed on a run of adjacent free places. The
 * same pointers are held in three orders. The arrival order owns them and is used in the slot, the
 * pick order has the grabbed member first, and the live order is the one Layout places. HitTest
 * and PickUp choose the grabbed member, DragTo rebuilds the run on each move, and DropOnPlaces or
 * ReturnToSlot end the drag.
 */
#include "game/sim/bwcustomergroup.h"

#include <algorithm>
#include <iterator>

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "game/app/resourcemanager.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomerplace.h"

namespace {

constexpr int kDragLayer = 2000;
constexpr int kWaiting = 2;
constexpr int kSeatedPreview = 6;

// States 22 to 25 count as gone: mood changes skip such members, and they hide their mood sprite
// while dragged.
bool IsGone(const TBWCustomer* customer)
{
    return customer->GetState() >= 22 && customer->GetState() <= 25;
}

}  // namespace

TBWCustomerGroup::TBWCustomerGroup()
{
    Init();
}

TBWCustomerGroup::~TBWCustomerGroup()
{
    // Only the arrival order is deleted, since the other two orders hold the same pointers. After
    // a drop all three are empty, so customers now owned by places are not deleted here.
    for (TBWCustomer* customer : mArrivalOrder)
        delete customer;
}

void TBWCustomerGroup::Init()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* root =
        FindRoot(resources ? resources->GetXml("config/c_customers_queue.xml") : nullptr, "customers_queue");
    // Without the queue config both spacings stay zero and every member draws on the same point.
    if (!root)
        return;
    mQueueSpacing = TVec2(root->GetAttribute("off_between_customers_x").ToFloat(), 0);
    mDragSpacing = TVec2(0, root->GetAttribute("off_between_customers_y").ToFloat());
}

void TBWCustomerGroup::Update(float dt)
{
    for (TBWCustomer* customer : mMembers)
        customer->Update(dt);
}

bool TBWCustomerGroup::HitTest(const TPoint& mouse, const TDrawParams& params)
{
    if (IsDisabled())
        return false;
    mHovered = -1;
    // Tests from the last member down, because later members get higher layers and draw on top.
    // The first hit becomes the hovered one, and every member in front of it (lower index) lowers
    // its hand.
    for (int i = static_cast<int>(mMembers.size()) - 1; i >= 0; --i) {
        if (mHovered >= 0)
            mMembers[i]->RaiseHand(false);
        else if (mMembers[i]->HitTest(mouse, params))
            mHovered = i;
    }
    return mHovered >= 0;
}

void TBWCustomerGroup::AddMember(TBWCustomer* customer)
{
    if (!customer)
        return;
    mMembers.push_back(customer);
    mArrivalOrder.push_back(customer);
    mPickOrder.push_back(customer);
}

void TBWCustomerGroup::MoveTo(const TVec2& position)
{
    mSlotPosition = position;
    Layout();
}

void TBWCustomerGroup::Unhover()
{
    mHovered = -1;
    for (auto it = mMembers.rbegin(); it != mMembers.rend(); ++it)
        (*it)->RaiseHand(false);
}

void TBWCustomerGroup::PickUp()
{
    if (mHovered < 0)
        return;
    // Moves the hovered member to the front and keeps the rest in order: with [A, B, C] and B
    // hovered this gives [B, A, C].
    std::rotate(mMembers.begin(), mMembers.begin() + mHovered, mMembers.begin() + mHovered + 1);
    mPickOrder = mMembers;
    mHovered = -1;
    mGrabbed = 0;
    Layout();
}

void TBWCustomerGroup::DragTo(const TPoint& mouse, TBWCustomerPlace* place)
{
    mDragPosition = TVec2(static_cast<float>(mouse.x), static_cast<float>(mouse.y));
    if (mGrabbed < 0)
        return;
    // Type 3 is a customer place. While any member is leaving, the group is never previewed on
    // seats.
    if (place && place->GetType() == 3 && !IsAnyLeaving()) {
        if (HoverPlace(place)) {
            SetAllStates(kSeatedPreview);
            Layout();
            return;
        }
        // HoverPlace failed: undo any reordering it made before everyone stands again.
        RestorePickOrder();
    } else {
        ClearTargets(1, true);
        RestorePickOrder();
        // Leaving members keep their state; only their positions follow the mouse.
        if (IsAnyLeaving()) {
            Layout();
            return;
        }
    }
    SetAllStates(kWaiting);
    Layout();
}

bool TBWCustomerGroup::HoverPlace(TBWCustomerPlace* place)
{
    if (place->GetCustomer()) {
        ClearTargets(1, true);
        return false;
    }
    auto found = std::find(mTargets.begin(), mTargets.end(), place);
    // The place is already in the run, so the grabbed member moves to its index and the run stays
    // put. With [A, B, C] on P2..P4 and A grabbed, hovering P3 gives [B, A, C] and mGrabbed 1.
    if (found != mTargets.end()) {
        int k = static_cast<int>(std::distance(mTargets.begin(), found));
        TBWCustomer* grabbed = mMembers[mGrabbed];
        mMembers.erase(mMembers.begin() + mGrabbed);
        mMembers.insert(mMembers.begin() + k, grabbed);
        mGrabbed = k;
    } else {
        // A new run: mGrabbed places before the hovered one and the rest after it, one place per
        // member. Layout and DropOnPlaces rely on that count.
        ClearTargets(1, true);
        mTargets.push_back(place);
        TBWCustomerPlace* walk = place;
        // Walking off either end of mPlaces pushes one null and stops; the check below rejects the
        // run.
        for (int i = 0; i < mGrabbed && walk; ++i) {
            walk = PreviousPlace(walk);
            mTargets.push_front(walk);
        }
        walk = place;
        for (size_t i = mGrabbed + 1; i < mMembers.size() && walk; ++i) {
            walk = NextPlace(walk);
            mTargets.push_back(walk);
        }
        bool free = std::all_of(mTargets.begin(), mTargets.end(),
                                [](TBWCustomerPlace* target) { return target && !target->GetCustomer(); });
        if (!free) {
            // Nulls go first because ClearTargets dereferences every target.
            mTargets.remove(nullptr);
            ClearTargets(1, true);
            return false;
        }
    }
    for (TBWCustomerPlace* target : mTargets)
        target->SetChairFrame(0);
    return true;
}

void TBWCustomerGroup::DropOnPlaces()
{
    // A member whose patience ran out while the group was held over the places has left and was
    // counted lost: nobody of the group sits down, and it goes back to its slot to leave with it.
    if (mGrabbed < 0 || mTargets.empty() || IsAnyLeaving()) {
        ReturnToSlot();
        return;
    }
    // Targets follow the live order, so the grabbed member lands on the hovered place; neighbours
    // are relinked after each seat.
    auto target = mTargets.begin();
    for (TBWCustomer* customer : mMembers) {
        (*target++)->Seat(customer);
        LinkNeighbours();
    }
    mHovered = mGrabbed = -1;
    // The places now own the customers, and emptying all three orders keeps the destructor from
    // deleting them.
    mMembers.clear();
    mArrivalOrder.clear();
    mPickOrder.clear();
    // Every target now has a guest, so this only empties the list.
    ClearTargets(0, true);
}

void TBWCustomerGroup::ReturnToSlot()
{
    mHovered = mGrabbed = -1;
    ClearTargets(1, true);
    RestoreArrivalOrder();
    // Members previewing a seat stand again; others, such as leaving ones, keep their state.
    for (TBWCustomer* customer : mMembers)
        if (customer->GetState() == kSeatedPreview)
            customer->SetState(kWaiting);
    Layout();
}

void TBWCustomerGroup::Layout()
{
    auto target = mTargets.begin();
    for (size_t i = 0; i < mMembers.size(); ++i) {
        TBWCustomer* customer = mMembers[i];
        float step = static_cast<float>(i);
        int offset = 3 * static_cast<int>(i);
        if (mGrabbed < 0) {
            // Member i goes to slot + i × spacing on layer slot y + 3i. Example: slot (100, 400)
            // with spacing 60 puts member 2 at (220, 400) on layer 406. Only the front member at
            // state 5 or below shows its mood.
            customer->SetPosition(mSlotPosition + mQueueSpacing * step);
            customer->SetLayer(static_cast<int>(mSlotPosition.y) + offset);
            customer->GetMoodSprite()->SetVisible(i == 0 && customer->GetState() <= 5);
        } else if (mTargets.empty()) {
            customer->SetPosition(mDragPosition + mDragSpacing * step);
            customer->SetLayer(kDragLayer + offset);
            customer->GetMoodSprite()->SetVisible(!IsGone(customer) && customer->GetState() != 1);
        } else {
            TBWCustomerPlace* place = *target++;
            customer->SetPosition(place->GetCustomerPosition());
            customer->SetLayer(place->GetCustomerLayer());
            customer->GetMoodSprite()->SetVisible(customer->GetState() != 1);
        }
    }
}

void TBWCustomerGroup::SetAllStates(int state)
{
    for (TBWCustomer* customer : mMembers)
        if (customer->GetState() != state)
            customer->SetState(state);
}

// A member that has already faded out counts as leaving: the queue deletes its group only on its
// next update, and a drag or drop before then must not stand it up again or seat it.
bool TBWCustomerGroup::IsAnyLeaving() const
{
    return std::any_of(mMembers.begin(), mMembers.end(),
                       [](TBWCustomer* c) { return c->GetState() == 1 || c->GetState() == 25; });
}

bool TBWCustomerGroup::IsFinished() const
{
    // An empty group counts as finished, which is its state right after a drop.
    return mMembers.empty() ||
           std::any_of(mMembers.begin(), mMembers.end(), [](TBWCustomer* c) { return c->GetState() == 25; });
}

void TBWCustomerGroup::RestoreArrivalOrder()
{
    mMembers = mArrivalOrder;
}

void TBWCustomerGroup::RestorePickOrder()
{
    mMembers = mPickOrder;
    // The pick order always has the grabbed member first.
    mGrabbed = 0;
}

TBWCustomerPlace* TBWCustomerGroup::NextPlace(TBWCustomerPlace* place) const
{
    auto found = std::find(mPlaces.begin(), mPlaces.end(), place);
    if (found == mPlaces.end() || std::next(found) == mPlaces.end())
        return nullptr;
    return *std::next(found);
}

TBWCustomerPlace* TBWCustomerGroup::PreviousPlace(TBWCustomerPlace* place) const
{
    auto found = std::find(mPlaces.begin(), mPlaces.end(), place);
    if (found == mPlaces.end() || found == mPlaces.begin())
        return nullptr;
    return *std::prev(found);
}

void TBWCustomerGroup::ClearTargets(int chairFrame, bool empty)
{
    // A chair with a guest on it stays as the guest has it.
    for (TBWCustomerPlace* target : mTargets)
        if (!target->GetCustomer())
            target->SetChairFrame(chairFrame);
    if (empty)
        mTargets.clear();
}

void TBWCustomerGroup::JukeboxMoodUp()
{
    for (TBWCustomer* customer : mMembers)
        if (!IsGone(customer))
            customer->JukeboxMoodUp();
}

void TBWCustomerGroup::ChangeMood(int amount)
{
    for (TBWCustomer* customer : mMembers) {
        if (IsGone(customer))
            continue;
        // Zero or a negative amount goes to LoseMood with its sign flipped, so zero calls
        // LoseMood(0).
        if (amount > 0)
            customer->GainMood(amount);
        else
            customer->LoseMood(-amount);
    }
}

void TBWCustomerGroup::SetPatienceFrozen(bool frozen)
{
    for (TBWCustomer* customer : mMembers)
        customer->mFrozen = frozen;
}
