/*
 * Runs the waiting line at the door. Init reads the slot count, the slot positions and the shuffle
 * bounds from the queue config, then ReadSchedule turns the level's line/customer elements into a
 * list of spawn entries, with mPosition marking the next one. Each Update first updates and
 * compacts the groups in mSlots. Then, while the level clock or the endless allowance lasts,
 * UpdateArrivals counts down the entry at mPosition; once it expires and the last slot is free, it
 * pushes groups back and builds a new group in slot 0, each member using one entry through
 * Advance. In the endless modes the position starts at a random entry, wraps at the end and jumps
 * ahead on a shuffle timer, and new customers are eased by stage.
 */
#include "game/sim/bwcustomerqueue.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/files/xmlnode.h"
#include "engine/platform/platform.h"
#include "engine/system/log.h"
#include "game/app/levelfields.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomergroup.h"
#include "game/sim/bwcustomerplace.h"

namespace {

// In the endless modes a colour is shifted and wrapped modulo this in MakeMember.
constexpr int kColourSteps = 6;
constexpr float kFirstArrival = 1.0f;
constexpr float kForcedStep = 0.1f;
constexpr int kDessertCode = 9;
// Order part for a plated dish: SetOrder puts it in part 0, and PlaceOrder leaves it out of the
// order sum.
constexpr int kPlate = 100;

// Customer kind by restaurant (rows 1 to 5) and schedule type (columns 1 to 5).
constexpr int kGroupKinds[5][5] = {
    {1, 2, 0, 0, 0}, {1, 2, 3, 4, 5}, {6, 7, 8, 4, 5}, {6, 7, 8, 9, 2}, {1, 9, 3, 4, 5},
};

// Item code by schedule order number 1 to 17.
constexpr int kOrderCodes[] = {
    10, 11, 1000, 2000, 10000, 20000, 100000, 200000, 9, 3, 0, 7, 5000, 50000, 4, 5, 8,
};

TUserData* QueueData()
{
    return TUserData::Get();
}

bool IsEndlessQueue()
{
    // Any game mode other than 0 counts as endless; without user data the queue behaves as in a
    // normal level.
    return QueueData() && QueueData()->GetCurrGameMode() != 0;
}

int QueueInt(TXmlNode* element, const char* name)
{
    return element->GetAttribute(name).ToInt();
}

float QueueFloat(TXmlNode* element, const char* name)
{
    return element->GetAttribute(name).ToFloat();
}

constexpr int kLastType = 5;
constexpr int kLastColour = 5;  // colours count from 0 in the file, -1 is grey
constexpr int kLastOrder = 17;

// A group takes the entries after its first, so a count reaches at most to the schedule's end
// (in the endless modes, which wrap around, over the whole schedule).
TCustomerSpawn ReadSpawn(const TLevelFieldReader& read, long largestCount)
{
    TCustomerSpawn spawn;
    // Any other type is a guest of kind 0, whatever the restaurant.
    spawn.kind = TBWCustomerQueue::CustomerKind(read.Int("type", 1, kLastType, 0, "kind 0"));
    // The file's -1 to 5 becomes 0 to 5, so 0 is the grey colour.
    spawn.colour = read.Int("color", -1, kLastColour, -1) + 1;
    // With 10 entries, entry 7 may ask for at most 3 customers (itself and the two after it), so a
    // group never reads past the end.
    spawn.count = read.Clamped("count", 1, largestCount);
    for (int i = 0; i < 5; ++i)
        spawn.orders[i] = read.Int(TString::Format("order_%d", i + 1).CStr(), 0, kLastOrder, 0);
    spawn.time = read.Seconds("time");
    spawn.absTime = read.Seconds("abs_time");
    return spawn;
}

void SetOrder(TBWCustomer* customer, const TCustomerSpawn& entry)
{
    // A last order below the plate code, other than 1 and the dessert code, makes a single-item
    // order. Otherwise a nonzero first order is used. Otherwise a plated dish is built from orders
    // 2 to 4. Example: orders {0,3,5,0,9} give last 9 and first 0, so the parts become 100, 1000,
    // 10000, 0 with a dessert wish.
    int last = TBWCustomerQueue::OrderPartCode(entry.orders[4]);
    if (last > 1 && last < kPlate && last != kDessertCode) {
        customer->SetOrderPart(0, last);
        return;
    }
    int first = TBWCustomerQueue::OrderPartCode(entry.orders[0]);
    if (first != 0) {
        customer->SetOrderPart(0, first);
        return;
    }
    customer->SetOrderPart(0, kPlate);
    for (int i = 1; i < 4; ++i)
        customer->SetOrderPart(i, TBWCustomerQueue::OrderPartCode(entry.orders[i]));
    customer->SetDessertWish(last == kDessertCode);
}

}  // namespace

TBWCustomerQueue::TBWCustomerQueue()
{
    TPlatform* platform = GetPlatform();
    // With no platform the generator is seeded with 0, so every run draws the same sequence.
    mRandom.Seed(platform ? platform->GetRandom() : 0);
    Init();
}

TBWCustomerQueue::~TBWCustomerQueue()
{
    for (TBWCustomerGroup* group : mSlots)
        delete group;
}

void TBWCustomerQueue::Init()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* root =
        FindRoot(resources ? resources->GetXml("config/c_customers_queue.xml") : nullptr, "customers_queue");
    if (root) {
        // A negative slot count from the file is raised to 0.
        mSlotCount = std::max(QueueInt(root, "num_places_in_queue"), 0);
        mLeastSkip = QueueInt(root, "min_customer_off");
        mGreatestSkip = QueueInt(root, "max_customer_off");
        mLeastShuffle = QueueFloat(root, "min_shuffle_time");
        mGreatestShuffle = QueueFloat(root, "max_shuffle_time");
    } else {
        Log("config/c_customers_queue.xml has no customers_queue element; the queue has no slots");
    }
    // The vectors are sized even without a config, so mSlots and mSlotPositions always hold
    // mSlotCount entries, and every slot starts empty.
    mSlotPositions.assign(mSlotCount, TVec2(0, 0));
    mSlots.assign(mSlotCount, nullptr);
    for (int i = 1; root && i <= mSlotCount; ++i)
        mSlotPositions[i - 1] = TVec2(QueueFloat(root, TString::Format("pos_x%d", i).CStr()),
                                      QueueFloat(root, TString::Format("pos_y%d", i).CStr()));
    ReadSchedule();
    // Set after ReadSchedule; endless play starts at ease stage 1, which AdvanceEase moves through
    // 2 and 3 to 0.
    if (IsEndlessQueue())
        mEaseStage = 1;
}

void TBWCustomerQueue::ReadSchedule()
{
    TXmlNode* level = QueueData() ? QueueData()->mLevelElement : nullptr;
    std::vector<TLevelFieldReader> elements;
    // At most six lines are read. A missing line, or a missing customer within a line, ends the
    // reading, so any gap in the numbering drops everything after it.
    for (int n = 1; level && n <= 6; ++n) {
        TXmlNode* line = level->FindChild(TString::Format("line%d", n).CStr());
        if (!line)
            break;
        for (int k = 1; k <= kLongestLine; ++k) {
            TXmlNode* element = line->FindChild(TString::Format("customer%d", k).CStr());
            if (!element)
                break;
            elements.emplace_back(element, level->GetName() + TString::Format(" line%d/customer%d", n, k));
        }
    }
    // All elements are gathered first, so the total is known before each entry's count limit is
    // worked out.
    long total = static_cast<long>(elements.size());
    for (long i = 0; i < total; ++i)
        mSchedule.push_back(ReadSpawn(elements[static_cast<size_t>(i)], IsEndlessQueue() ? total : total - i));
    // In a normal level this is the first entry; an empty schedule leaves it at end(), which stops
    // arrivals.
    mPosition = mSchedule.begin();
    if (!mSchedule.empty() && IsEndlessQueue())
        RandomStart();
}

void TBWCustomerQueue::RandomStart()
{
    // Steps go through Advance, so in the endless modes the position stays valid even when it
    // reaches the end.
    int steps = mRandom.NextInt(0, static_cast<int>(mSchedule.size()) - 1);
    mPosition = mSchedule.begin();
    for (int i = 0; i < steps; ++i)
        Advance();
}

void TBWCustomerQueue::Advance()
{
    // In a normal level the position stays on end() once reached; only the endless modes wrap back
    // to the first entry.
    if (mPosition != mSchedule.end())
        ++mPosition;
    if (mPosition == mSchedule.end() && IsEndlessQueue())
        mPosition = mSchedule.begin();
}

void TBWCustomerQueue::Update(float dt)
{
    UpdateGroups(dt);
    TUserData* data = QueueData();
    if (!data)
        return;
    // Groups already in the line keep updating after closing time, but no new ones arrive.
    bool open = IsEndlessQueue() ? data->GetWorkingRecord().mEndlessAllowance > 0 : data->GetLevelTime() > 0;
    if (open)
        UpdateArrivals(dt);
}

void TBWCustomerQueue::Shuffle(float dt)
{
    mShuffleTimer -= dt;
    if (mShuffleTimer > 0)
        return;
    float u = static_cast<float>(static_cast<double>(mRandom.Next()) * 2.3283063671497593e-10);
    // The next shuffle comes after a delay between mLeastShuffle and mGreatestShuffle, scaled by a
    // draw taken from Next().
    mShuffleTimer = mLeastShuffle + (mGreatestShuffle - mLeastShuffle) * u;
    // The timer is restarted even when the schedule is empty; only the skipping needs entries.
    if (mSchedule.empty())
        return;
    for (int moves = 0; moves < mRandom.NextInt(mLeastSkip, mGreatestSkip); ++moves)
        Advance();
}

bool TBWCustomerQueue::UpdateArrivals(float dt)
{
    if (IsEndlessQueue())
        Shuffle(dt);
    // A disabled queue, a used-up schedule or a config without slots brings nobody, but the
    // shuffle above still runs.
    if (IsDisabled() || mPosition == mSchedule.end() || mSlotCount == 0)
        return false;
    TCustomerSpawn& first = *mPosition;
    // Only the very first arrival of the queue's life has its scheduled time replaced by one
    // second.
    if (mFirstArrival) {
        first.time = kFirstArrival;
        mFirstArrival = false;
    }
    // In the endless modes the countdown runs faster or slower by the user data's pace factor.
    first.time -= IsEndlessQueue() ? dt * QueueData()->mPaceFactor : dt;
    // A full last slot holds the entry back with its time at or below zero, so it arrives on the
    // first update after room opens.
    if (first.time > 0 || mSlots[mSlotCount - 1])
        return false;
    int kind = first.kind;
    // A count beyond the entries left would read past the schedule; none still brings one.
    int left = IsEndlessQueue() ? static_cast<int>(mSchedule.size())
                           : static_cast<int>(std::distance(mPosition, mSchedule.end()));
    // While easing, every arrival is a single customer, whatever count the schedule gives.
    int count = mEaseStage != 0 ? 1 : std::clamp(first.count, 1, left);
    // The last slot is empty here, and each step of the backward pass leaves the slot below it
    // empty, so slot 0 is always free afterwards.
    MakeRoom();
    auto* group = new TBWCustomerGroup();
    // The group starts with the current place list; AddPlace also appends later places to groups
    // already waiting.
    group->mPlaces = mPlaces;
    for (int j = 0; j < count; ++j)
        group->AddMember(MakeMember(*mPosition, kind, count, j));
    group->MoveTo(mSlotPositions[0]);
    mSlots[0] = group;
    return true;
}

void TBWCustomerQueue::MakeRoom()
{
    for (int i = mSlotCount - 1; i >= 1; --i) {
        if (!mSlots[i] && mSlots[i - 1]) {
            mSlots[i] = mSlots[i - 1];
            mSlots[i - 1] = nullptr;
            mSlots[i]->MoveTo(mSlotPositions[i]);
        }
    }
}

TBWCustomer* TBWCustomerQueue::MakeMember(TCustomerSpawn& entry, int kind, int count, int index)
{
    auto* customer = new TBWCustomer();
    customer->SetKind(kind);
    // Members after the first of a group are not counted, so LeaveAngry skips the score and
    // lost-customer counts for them.
    if (count > 1 && index > 0)
        customer->mCounts = false;
    if (IsEndlessQueue()) {
        // The shift is written back into the schedule entry and carries over when the schedule
        // wraps. Example: colour 4 plus a step of 3 gives 7, wrapped to 1; a result of 0 (grey)
        // becomes 1.
        entry.colour += mRandom.NextInt(0, kColourSteps);
        if (entry.colour >= kColourSteps)
            entry.colour -= kColourSteps;
        if (entry.colour == 0)
            entry.colour = 1;
    }
    customer->SetColour(entry.colour);
    SetOrder(customer, entry);
    // A single customer plays the one-person sound; a group plays the two-person sound once, on
    // its second member.
    if (count == 1)
        PlaySimSound("audio/sfx/game/person_appears.ogg");
    else if (index == 1)
        PlaySimSound("audio/sfx/game/2person_appear.ogg");
    Advance();
    // Easing comes after SetOrder, so it trims the parts that PlaceOrder later adds up.
    if (mEaseStage != 0)
        ApplyEase(customer);
    customer->Init();
    customer->SetState(0);
    return customer;
}

void TBWCustomerQueue::ApplyEase(TBWCustomer* customer)
{
    // Stage s replaces any kind above s with one drawn from schedule types 0 to s; type 0 always
    // maps to kind 0.
    EaseKind(customer, mEaseStage, mEaseStage + 1);
    if (mEaseStage < 3)
        EaseParts(customer);
    if (mEaseStage == 1)
        customer->SetOrderPart(3, 0);
}

void TBWCustomerQueue::EaseKind(TBWCustomer* customer, int above, int types)
{
    if (customer->GetKind() <= above)
        return;
    // Example at stage 1: types is 2, so the draw yields type 0 or 1, that is, kind 0 or the
    // restaurant's first kind.
    customer->SetKind(CustomerKind(static_cast<int>(types * mRandom.NextReal53())));
}

void TBWCustomerQueue::EaseParts(TBWCustomer* customer)
{
    if (customer->GetOrderPart(1) == 0 || customer->GetOrderPart(2) == 0)
        return;
    // For a draw r in [0,1), -2r truncates to 0 when r is below 0.5 and to -1 otherwise, so part 1
    // or part 2 is cleared with about even odds.
    int dropped = static_cast<int>(-2.0 * mRandom.NextReal53());
    customer->SetOrderPart(dropped == 0 ? 1 : 2, 0);
}

void TBWCustomerQueue::UpdateGroups(float dt)
{
    for (TBWCustomerGroup*& group : mSlots) {
        if (!group)
            continue;
        if (group->IsFinished()) {
            // A group that leaves while shown on places lets their chairs out. (Not in the
            // destructor: the level deletes the places before the queue.)
            group->ClearTargets(1, true);
            delete group;
            group = nullptr;
        } else {
            group->Update(dt);
        }
    }
    // Groups move one slot towards slot 0 per update, into a gap left by a finished group.
    for (int i = 1; i < mSlotCount; ++i) {
        if (!mSlots[i - 1] && mSlots[i]) {
            mSlots[i - 1] = mSlots[i];
            mSlots[i] = nullptr;
            mSlots[i - 1]->MoveTo(mSlotPositions[i - 1]);
        }
    }
}

bool TBWCustomerQueue::HitTest(const TPoint& mouse, const TDrawParams& params)
{
    bool hit = false;
    // Slots are tested from the last to the first. Once one reports a hit, every group after it in
    // this order is unhovered instead of tested.
    for (auto it = mSlots.rbegin(); it != mSlots.rend(); ++it) {
        if (!*it)
            continue;
        if (hit)
            (*it)->Unhover();
        else
            hit = (*it)->HitTest(mouse, params);
    }
    return hit;
}

bool TBWCustomerQueue::IsEmpty()
{
    return std::all_of(mSlots.begin(), mSlots.end(), [](TBWCustomerGroup* group) { return !group; });
}

bool TBWCustomerQueue::IsGroupDragged()
{
    return std::any_of(mSlots.begin(), mSlots.end(),
                       [](TBWCustomerGroup* group) { return group && group->GetGrabbedIndex() != -1; });
}

bool TBWCustomerQueue::IsGroupHovered()
{
    return std::any_of(mSlots.begin(), mSlots.end(),
                       [](TBWCustomerGroup* group) { return group && group->GetHoveredIndex() != -1; });
}

void TBWCustomerQueue::PickUpGroups()
{
    for (TBWCustomerGroup* group : mSlots)
        if (group)
            group->PickUp();
}

void TBWCustomerQueue::DragGroups(const TPoint& mouse)
{
    for (TBWCustomerGroup* group : mSlots)
        if (group)
            group->DragTo(mouse, FindPlaceAt(mouse));
}

void TBWCustomerQueue::DropGroups()
{
    for (TBWCustomerGroup* group : mSlots)
        if (group)
            group->DropOnPlaces();
}

TBWCustomerPlace* TBWCustomerQueue::FindPlaceAt(const TPoint& mouse)
{
    for (TBWCustomerPlace* place : mPlaces)
        if (place->HitTestSitting(mouse))
            return place;
    return nullptr;
}

void TBWCustomerQueue::AddPlace(TBWCustomerPlace* place)
{
    if (!place)
        return;
    mPlaces.push_back(place);
    for (TBWCustomerGroup* group : mSlots)
        if (group)
            group->mPlaces.push_back(place);
}

void TBWCustomerQueue::JukeboxMoodUp()
{
    for (TBWCustomerGroup* group : mSlots)
        if (group)
            group->JukeboxMoodUp();
}

void TBWCustomerQueue::ChangeMood(int amount)
{
    for (TBWCustomerGroup* group : mSlots)
        if (group)
            group->ChangeMood(amount);
}

void TBWCustomerQueue::SetGroupsDisabled(bool disabled, int count)
{
    // Only the first count slots are touched; a count of zero or less changes nothing.
    for (int i = 0; i < std::min(count, mSlotCount); ++i)
        if (mSlots[i])
            mSlots[i]->SetDisabled(disabled);
}

void TBWCustomerQueue::SetGroupsPatienceFrozen(bool frozen)
{
    for (TBWCustomerGroup* group : mSlots)
        if (group)
            group->SetPatienceFrozen(frozen);
}

void TBWCustomerQueue::ForceArrivals(int count)
{
    // A locked queue, an exhausted schedule or full slots let nobody in: give up after a while.
    int idle = 0;
    // Each step gives UpdateArrivals a tenth of a second without running UpdateGroups, so slots
    // are not compacted between steps; 600 idle steps equal 60 simulated seconds.
    while (count > 0) {
        if (UpdateArrivals(kForcedStep)) {
            --count;
            idle = 0;
        } else if (++idle >= kMostIdleSteps) {
            Log("The customer queue let nobody in for %d steps; %d forced arrivals dropped", idle, count);
            return;
        }
    }
}

void TBWCustomerQueue::AdvanceEase()
{
    // Stage 0 stays 0, stages 1 and 2 go up by one, and stage 3 ends the easing at 0.
    mEaseStage = mEaseStage >= 3 ? 0 : (mEaseStage == 0 ? 0 : mEaseStage + 1);
}

int TBWCustomerQueue::CustomerKind(int type)
{
    if (type < 1 || type > 5)
        return 0;
    TUserData* data = QueueData();
    unsigned restaurant = data ? data->mRestaurant : 1;
    int row = restaurant >= 1 && restaurant <= 4 ? static_cast<int>(restaurant) - 1 : 4;
    // Restaurants 1 to 4 pick rows 0 to 3, and any other value picks row 4. Example: restaurant 3
    // with type 2 gives kGroupKinds[2][1], kind 7.
    return kGroupKinds[row][type - 1];
}

int TBWCustomerQueue::OrderPartCode(int number)
{
    // Order numbers outside 1 to 17, including the 0 used for an empty order slot, give code 0.
    return number >= 1 && number <= 17 ? kOrderCodes[number - 1] : 0;
}
