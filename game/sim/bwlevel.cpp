/*
 * Builds a level in a fixed order: the level description raises station flags, endless mode reads
 * its goal steps and sets the first goal, then the room, heroine, kitchen, stations, plate places,
 * dispensers and customer places are added, the queue last. AddObject takes ownership and keeps
 * the heroine and queue by role. Mouse moves hover the first object in mObjects that hits, a press
 * routes by object type, a release drops dragged groups, and each event recomputes the cursor. The
 * tutorial lock helpers toggle one object's disabled flag and skip objects the level lacks.
 */
#include "game/sim/bwlevel.h"

#include <algorithm>

#include "engine/files/xmlnode.h"
#include "engine/platform/platform.h"
#include "engine/system/log.h"
#include "game/app/levelfields.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/screens/statistics.h"
#include "game/sim/bwchilist.h"
#include "game/sim/bwcoffeest.h"
#include "game/sim/bwcook.h"
#include "game/sim/bwcustomer.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwcustomerqueue.h"
#include "game/sim/bwflytext.h"
#include "game/sim/bwfxhippieheart.h"
#include "game/sim/bwfxnoise.h"
#include "game/sim/bwfxnote.h"
#include "game/sim/bwfxsnowflake.h"
#include "game/sim/bwgameobject.h"
#include "game/sim/bwitemplace.h"
#include "game/sim/bwitemst.h"
#include "game/sim/bwjukebox.h"
#include "game/sim/bwlevelroles.h"
#include "game/sim/bwroom02.h"
#include "game/sim/bwroom04.h"
#include "game/sim/bwroom05.h"
#include "game/sim/bwtrashst.h"
#include "game/sim/bwzib.h"

namespace {

// GetType values of the customer queue and of a super flame.
constexpr int kTypeQueue = 1;
constexpr int kTypeSuperFlame = 23;

// An attribute of the level element, the flag index it raises and the greatest value read.
struct TStationAttribute {
    const char* name;
    int station;
    int greatest;
};

// The level description can add these stations, never remove what the shop added.
const TStationAttribute kStationAttributes[] = {
    {"is_coffee", TBWLevel::kCoffee, 2}, {"is_snack_bottom", TBWLevel::kSnackBottom, 1},
    {"is_snack_top1", TBWLevel::kSnackTop1, 1}, {"is_snack_top2", TBWLevel::kSnackTop2, 1},
    {"is_dessert", TBWLevel::kDessert, 1}, {"is_smoothie1", TBWLevel::kSmoothie1, 1},
    {"is_smoothie2", TBWLevel::kSmoothie2, 1}, {"is_main_left_st1", TBWLevel::kMainLeft1, 2},
    {"is_main_left_st2", TBWLevel::kMainLeft2, 2}, {"is_main_right_st1", TBWLevel::kMainRight1, 2},
    {"is_main_right_st2", TBWLevel::kMainRight2, 2}, {"is_mc_item_place", TBWLevel::kItemPlace, 1},
    {"is_fruit1", TBWLevel::kFruit1, 1}, {"is_fruit2", TBWLevel::kFruit2, 1},
    {"is_mc_prod1", TBWLevel::kCookProduct1, 1}, {"is_mc_prod2", TBWLevel::kCookProduct2, 1},
    {"is_ml_prod1", TBWLevel::kLeftProduct1, 1}, {"is_ml_prod2", TBWLevel::kLeftProduct1 + 1, 1},
    {"is_ml_prod3", TBWLevel::kLeftProduct1 + 2, 1}, {"is_mr_prod1", TBWLevel::kRightProduct1, 1},
    {"is_mr_prod2", TBWLevel::kRightProduct1 + 1, 1}, {"is_mr_prod3", TBWLevel::kRightProduct1 + 2, 1},
    {"is_souse1", TBWLevel::kSauce1, 1}, {"is_souse2", TBWLevel::kSauce2, 1},
    {"is_chili", TBWLevel::kChili, 2}, {"is_jukebox", TBWLevel::kJukebox, 2},
};

// Indexed by TCursor.
const char* const kCursorNames[] = {"", "cursor/click", "cursor/open", "cursor/grab", "cursor/arrow"};
// Indexed by game mode minus 1, for modes 1 to 3.
const char* const kDifficulties[] = {"easy", "medium", "hard"};

TUserData& LevelUserData()
{
    return *TUserData::Get();
}

TBWGameObject* NewRoom()
{
    // Any restaurant but 2, 4 and 5 gets the first room.
    switch (LevelUserData().mRestaurant) {
    case 2: return new TBWRoom02();
    case 4: return new TBWRoom04();
    case 5: return new TBWRoom05();
    default: return new TBWRoom01();
    }
}

bool IsEndlessLevel()
{
    return LevelUserData().GetCurrGameMode() != 0;
}

TXmlNode* EndlessElement()
{
    TResourceManager* resources = TResourceManager::Get();
    int mode = LevelUserData().GetCurrGameMode();
    // Null here leaves ReadEndlessSettings with no steps, so it falls back to the current goal.
    if (!resources || mode < 1 || mode > 3)
        return nullptr;
    TXmlNode* root = FindRoot(resources->GetXml("config/levels/endless.xml"), "endless");
    return root ? root->FindChild(kDifficulties[mode - 1]) : nullptr;
}

}  // namespace

TBWLevel::TBWLevel()
{
    CreatePlacesRegistry();
    TUserData& data = LevelUserData();
    data.GetWorkingRecord().mLevelScore = 0;
    TStatistics::Get()->Reset();
    TStatistics::Get()->SetLevel(data.GetCurrLevelNum());
    SetCursor(kCursorArrow);
    if (IsEndlessLevel())
        data.GetWorkingRecord().mEndlessAllowance = 6 - data.GetCurrGameMode();
    // Flags must be final before the builders below read mUpgrades, and the steps must be read
    // before NextEndlessGoal takes the first one.
    ReadStationFlags();
    if (IsEndlessLevel()) {
        ReadEndlessSettings();
        NextEndlessGoal();
    }
    // Order matters: mObjects is the hover order, the cook must exist before plate places and cook
    // counters link to it, and mZib must be set before ReadPlaces queues places for her.
    AddObject(NewRoom());
    AddObject(new TBWZib());
    BuildKitchen();
    BuildCookingStations();
    BuildPlatePlaces();
    BuildDispensers();
    auto* queue = new TBWCustomerQueue();
    ReadPlaces(queue);
    AddObject(queue);
}

TBWLevel::~TBWLevel()
{
    DeletePlacesRegistry();
    // Objects are deleted in insertion order, then the effects kept in their own lists.
    for (TBWGameObject* object : mObjects)
        delete object;
    mObjects.clear();
    TBWFlyText::DeleteAll();
    TBWFXNote::DeleteAll();
    TBWFXHippieHeart::DeleteAll();
    TBWFXNoise::DeleteAll();
    TBWFXSnowflake::DeleteAll();
}

void TBWLevel::AddObject(TBWGameObject* object)
{
    mObjects.push_back(object);
    // A later object of the same role replaces the earlier pointer.
    if (auto* zib = dynamic_cast<TBWHeroineRole*>(object))
        mZib = zib;
    if (auto* queue = dynamic_cast<TBWQueueRole*>(object))
        mQueue = queue;
}

std::vector<TLevelFieldReader> TBWLevel::PlaceElements()
{
    std::vector<TLevelFieldReader> elements;
    TXmlNode* level = LevelUserData().mLevelElement;
    TXmlNode* places = level ? level->FindChild("places") : nullptr;
    TString name;
    TXmlNode* element = nullptr;
    if (places)
        places->ResetChildIterator();
    while (places && places->NextChild(name, element))
        elements.emplace_back(element, level->GetName() + " places/" + name);
    return elements;
}

void TBWLevel::ReadPlaces(TBWCustomerQueue* queue)
{
    for (const TLevelFieldReader& element : PlaceElements()) {
        auto* place = new TBWCustomerPlace();
        AddObject(place);
        mPlaces.push_back(place);
        if (mZib)
            mZib->QueuePlace(place);
        queue->AddPlace(place);
        place->ReadPlaceElement(element);
    }
    // Endless levels pass 6 as the count to every place, other levels the number of places; the
    // second argument numbers places from 1 in file order.
    int count = IsEndlessLevel() ? 6 : static_cast<int>(mPlaces.size());
    for (size_t i = 0; i < mPlaces.size(); ++i) {
        mPlaces[i]->LoadConfig(count, static_cast<int>(i) + 1);
        GetPlacesRegistry().push_back(mPlaces[i]);
    }
}

void TBWLevel::ReadStationFlags()
{
    TXmlNode* level = LevelUserData().mLevelElement;
    if (!level)
        return;
    TLevelFieldReader read(level, level->GetName());
    int32_t* flags = LevelUserData().GetWorkingRecord().mUpgrades;
    for (const TStationAttribute& attribute : kStationAttributes) {
        int value = read.Int(attribute.name, 0, attribute.greatest, 0);
        // Only raises: a shop level of 2 stays when the level asks for 1, and a 0 there never
        // removes anything.
        if (value > flags[attribute.station])
            flags[attribute.station] = value;
    }
}

void TBWLevel::ReadEndlessSettings()
{
    mEndlessGoalSteps.clear();
    TXmlNode* element = EndlessElement();
    if (element) {
        mSpeedUpDelay = element->GetAttribute("delay_speed_up").ToFloat();
        mSpeedUpCountdown = mSpeedUpDelay;
        mSpeedUpStep = element->GetAttribute("koef_speed_up").ToFloat();
        mSpeedUpMaximum = element->GetAttribute("max_koef_speed").ToFloat();
        // Reads dgoal_0, dgoal_1 and on until the first missing attribute.
        for (int i = 0;; ++i) {
            TString text = element->GetAttribute(TString::Format("dgoal_%d", i).CStr());
            if (text.IsEmpty())
                break;
            // A step of 0 or less would pay the goal credit on every frame.
            if (text.ToInt() <= 0) {
                Log("Endless goal step dgoal_%d = %s refused; the steps end before it", i, text.CStr());
                break;
            }
            mEndlessGoalSteps.push_back(text.ToInt());
        }
    }
    if (mEndlessGoalSteps.empty()) {
        // Falls back to the current goal, at least 1, so front() always has a step.
        int step = std::max(LevelUserData().mGoal, 1);
        Log("Endless settings of game mode %d have no goal step; each goal grows by %d",
            LevelUserData().GetCurrGameMode(), step);
        mEndlessGoalSteps.push_back(step);
    }
}

void TBWLevel::NextEndlessGoal()
{
    TUserData& data = LevelUserData();
    // Steps are used in order and the last repeats. Example with steps 50 and 80 from goal 0:
    // goals 50, 130, 210 with experts 100, 260, 420.
    data.mGoal += mEndlessGoalSteps.front();
    data.mExpert = 2 * data.mGoal;
    if (mEndlessGoalSteps.size() > 1)
        mEndlessGoalSteps.erase(mEndlessGoalSteps.begin());
}

bool TBWLevel::OnMouseMove(const TPoint& point)
{
    if (mQueue)
        mQueue->DragGroups(point);
    // While the cursor shows the grab shape, the hovered object is left as it was.
    if (mCursor != kCursorGrab) {
        mHovered = nullptr;
        TDrawParams params;
        // The first object in insertion order that hits wins, so earlier objects shadow later ones
        // where they overlap.
        for (TBWGameObject* object : mObjects) {
            if (object->HitTest(point, params)) {
                mHovered = object;
                break;
            }
        }
    }
    UpdateCursor();
    return true;
}

bool TBWLevel::OnMouseDown()
{
    if (mHovered) {
        int type = mHovered->GetType();
        // Queue and super flame clicks act at once, disabled or not; the super flame gets two
        // empty hands and no heroine walk.
        if (type == kTypeQueue) {
            if (mQueue)
                mQueue->PickUpGroups();
        } else if (type == kTypeSuperFlame) {
            TItemInfo empty;
            mHovered->Interact(&empty, &empty, false);
        } else if (!mHovered->IsDisabled() && mZib) {
            // Everything else becomes an action for the heroine, unless disabled.
            mZib->QueueAction(mHovered);
        }
    }
    UpdateCursor();
    return true;
}

bool TBWLevel::OnMouseUp()
{
    if (mQueue)
        mQueue->DropGroups();
    // Any shape but the arrow is reset to none, so UpdateCursor below applies its shape anew
    // instead of skipping it as unchanged.
    if (mCursor != kCursorArrow)
        mCursor = kCursorNone;
    UpdateCursor();
    return true;
}

void TBWLevel::UpdateCursor()
{
    // Priority: dragging a group, then hovering one, then any hovered object, else the arrow.
    if (mQueue && mQueue->IsGroupDragged())
        SetCursor(kCursorGrab);
    else if (mQueue && mQueue->IsGroupHovered())
        SetCursor(kCursorOpen);
    else if (mHovered)
        SetCursor(kCursorClick);
    else
        SetCursor(kCursorArrow);
}

void TBWLevel::SetCursor(TCursor shape)
{
    // Unchanged shapes return early, so the texture is not fetched on every mouse move.
    if (shape == mCursor)
        return;
    mCursor = shape;
    TResourceManager* resources = TResourceManager::Get();
    TPlatform* platform = GetPlatform();
    // The picture is set only on the Win32 platform.
    if (resources && platform && platform->GetPlatformWin32())
        platform->SetCursor(resources->GetPermanentTexture(kCursorNames[shape]), 1, 1, false);
}

void TBWLevel::ChangeAllMoods(int amount)
{
    for (TBWCustomerPlace* place : mPlaces) {
        TBWCustomer* customer = place->GetCustomer();
        // Empty places and customers in state 22 or above are skipped.
        if (!customer || customer->GetState() >= 22)
            continue;
        // Positive amounts gain mood, others lose the absolute value; 0 calls LoseMood(0).
        if (amount > 0)
            customer->GainMood(amount);
        else
            customer->LoseMood(-amount);
    }
    if (mQueue)
        mQueue->ChangeMood(amount);
}

// The cook, the jukebox, the coffee machine, the chili station and the donut and dessert
// dispensers, when their flags are set.
void TBWLevel::BuildKitchen()
{
    const int32_t* flags = LevelUserData().GetWorkingRecord().mUpgrades;
    // The cook and the trash bin are built in every level.
    AddObject(mCook = new TBWCook());
    AddObject(mTrash = new TBWTrashSt());
    if (flags[kJukebox])
        AddObject(mJukebox = new TBWJukeBox());
    if (flags[kCoffee])
        AddObject(mCoffee = new TBWCoffeeSt());
    if (flags[kChili])
        AddObject(mChili = new TBWChiliSt(flags[kChili]));
    if (flags[kSnackBottom])
        AddObject(new TBWItemSt(0, 3));
    if (flags[kDessert])
        AddObject(new TBWItemSt(0, 9));
    BuildDrinks();
}

// One place numbered 101, or two numbered 201 and 202 with the upgrade; the cook fills them.
void TBWLevel::BuildPlatePlaces()
{
    int count = LevelUserData().GetWorkingRecord().mUpgrades[kItemPlace] ? 2 : 1;
    for (int k = 1; k <= count; ++k) {
        // Example: without the upgrade one place, 101; with it 201 and 202. Every place is linked
        // to the cook.
        auto* place = new TBWItemPlace(100 * count + k);
        AddObject(mItemPlaces[k - 1] = place);
        if (mCook)
            mCook->AddLinkedObject(place);
    }
}

// A group of dispensers, one per set flag, numbered 100 x (flags set) + position; the built ones go
// into `fields` where it is given.
void TBWLevel::BuildDispenserGroup(int firstFlag, const std::vector<int>& codes, TBWItemSt** fields)
{
    const int32_t* flags = LevelUserData().GetWorkingRecord().mUpgrades + firstFlag;
    // Counts the set flags of the group; example flags 1, 0, 1 give count 2 and numbers 201 and
    // 203, since each position keeps its gap.
    int count = static_cast<int>(std::count_if(flags, flags + codes.size(), [](int32_t flag) { return flag != 0; }));
    for (size_t k = 0; k < codes.size(); ++k) {
        if (!flags[k])
            continue;
        auto* dispenser = new TBWItemSt(100 * count + static_cast<int>(k) + 1, codes[k]);
        AddObject(dispenser);
        // fields[k] is written only for built dispensers, so the caller's slots must start null.
        if (fields)
            fields[k] = dispenser;
    }
}

// Fruit, the cook's order counters, the raw items of the cooking stations and the sauces.
void TBWLevel::BuildDispensers()
{
    BuildDispenserGroup(kFruit1, {24, 25}, mFruits);
    BuildDispenserGroup(kCookProduct1, {10, 11}, mCookCounters);
    // Linked so that an order counter's SetItem reaches the cook.
    for (TBWItemSt* counter : mCookCounters) {
        if (counter)
            counter->AddLinkedObject(mCook);
    }
    TBWItemSt* leftRaw[3] = {};
    BuildDispenserGroup(kLeftProduct1, {12, 13, 14}, leftRaw);
    // Only the first raw dispenser of each side is kept, for the tutorial locks.
    mLeftRaw1 = leftRaw[0];
    TBWItemSt* rightRaw[3] = {};
    BuildDispenserGroup(kRightProduct1, {15, 16, 17}, rightRaw);
    mRightRaw1 = rightRaw[0];
    // The sauce dispensers are not kept.
    BuildDispenserGroup(kSauce1, {100000, 200000}, nullptr);
}

bool TBWLevel::IsCookCooking()
{
    return mCook && mCook->GetState() == TBWCook::kCooking;
}

namespace {

void LockObject(TBWGameObject* object, bool disabled)
{
    // A missing object is skipped.
    if (object)
        object->SetDisabled(disabled);
}

}  // namespace

bool TBWLevel::IsItemPlace1Busy()
{
    // Busy while the first plate place shows an item with a non-zero code; false with no place.
    return mItemPlaces[0] && mItemPlaces[0]->GetItem().code != 0;
}

void TBWLevel::SetItemPlace1Disabled(bool disabled)
{
    LockObject(mItemPlaces[0], disabled);
}

void TBWLevel::SetCookCounter1Disabled(bool disabled)
{
    LockObject(mCookCounters[0], disabled);
}

void TBWLevel::SetLeftRawSt1Disabled(bool disabled)
{
    LockObject(mLeftRaw1, disabled);
}

void TBWLevel::SetRightRawSt1Disabled(bool disabled)
{
    LockObject(mRightRaw1, disabled);
}

void TBWLevel::SetFruit1Disabled(bool disabled)
{
    LockObject(mFruits[0], disabled);
}

int TBWLevel::GetHeldItemCount()
{
    return mZib ? mZib->CountHeldItems() : 0;
}

void TBWLevel::SetZibDisabled(bool disabled)
{
    // Null when the heroine's role object is no game object, which LockObject skips.
    LockObject(dynamic_cast<TBWGameObject*>(mZib), disabled);
}

bool TBWLevel::IsTimeAlmostUp()
{
    return LevelUserData().GetLevelTime() < 10.0f;
}
