#include "game/sim/bwlevel.h"

#include <algorithm>

#include "engine/files/xmlnode.h"
#include "engine/platform/log.h"
#include "engine/platform/platform.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/screens/statistics.h"
#include "game/sim/bwflytext.h"
#include "game/sim/bwfxhippieheart.h"
#include "game/sim/bwfxnoise.h"
#include "game/sim/bwfxnote.h"
#include "game/sim/bwfxsnowflake.h"
#include "game/sim/bwgameobject.h"
#include "game/sim/bwlevelroles.h"
#include "game/sim/bwzib.h"

namespace {

constexpr int kTypeQueue = 1;
constexpr int kTypeSuperFlame = 23;

struct TStationAttribute {
    const char* name;
    int station;
    uint32_t greatest;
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

const char* const kCursorNames[] = {"", "cursor/click", "cursor/open", "cursor/grab", "cursor/arrow"};
const char* const kDifficulties[] = {"easy", "medium", "hard"};

TUserData& Data()
{
    return *TUserData::Get();
}

bool IsEndless()
{
    return Data().GetCurrGameMode() != 0;
}

TXmlNode* EndlessElement()
{
    TResourceManager* resources = TResourceManager::Get();
    int mode = Data().GetCurrGameMode();
    if (!resources || mode < 1 || mode > 3)
        return nullptr;
    TXmlNode* root = FindRoot(resources->GetXml("config/levels/endless.xml"), "endless");
    return root ? root->FindChild(kDifficulties[mode - 1]) : nullptr;
}

}  // namespace

TBWLevel::TBWLevel()
{
    TUserData& data = Data();
    data.GetWorkingRecord().mLevelScore = 0;
    TStatistics::Get()->Reset();
    TStatistics::Get()->SetLevel(data.GetCurrLevelNum());
    SetCursor(kCursorArrow);
    if (IsEndless())
        data.GetWorkingRecord().mEndlessAllowance = 6 - data.GetCurrGameMode();
    ReadStationFlags();
    if (IsEndless()) {
        ReadEndlessSettings();
        NextEndlessGoal();
    }
    AddObject(new TBWZib());
}

TBWLevel::~TBWLevel()
{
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
    if (auto* zib = dynamic_cast<TBWHeroineRole*>(object))
        mZib = zib;
    if (auto* queue = dynamic_cast<TBWQueueRole*>(object))
        mQueue = queue;
}

void TBWLevel::ReadStationFlags()
{
    TXmlNode* level = Data().mLevelElement;
    if (!level)
        return;
    int32_t* flags = Data().GetWorkingRecord().mUpgrades;
    for (const TStationAttribute& attribute : kStationAttributes) {
        uint32_t value = static_cast<uint32_t>(level->GetAttribute(attribute.name).ToInt());
        if (value > static_cast<uint32_t>(flags[attribute.station]) && value <= attribute.greatest)
            flags[attribute.station] = static_cast<int32_t>(value);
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
        int step = std::max(Data().mGoal, 1);
        Log("Endless settings of game mode %d have no goal step; each goal grows by %d",
            Data().GetCurrGameMode(), step);
        mEndlessGoalSteps.push_back(step);
    }
}

void TBWLevel::NextEndlessGoal()
{
    TUserData& data = Data();
    data.mGoal += mEndlessGoalSteps.front();
    data.mExpert = 2 * data.mGoal;
    if (mEndlessGoalSteps.size() > 1)
        mEndlessGoalSteps.erase(mEndlessGoalSteps.begin());
}

bool TBWLevel::OnMouseMove(const TPoint& point)
{
    if (mQueue)
        mQueue->DragGroups(point);
    if (mCursor != kCursorGrab) {
        mHovered = nullptr;
        TDrawParams params;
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
        if (type == kTypeQueue) {
            if (mQueue)
                mQueue->PickUpGroups();
        } else if (type == kTypeSuperFlame) {
            TItemInfo empty;
            mHovered->Interact(&empty, &empty, false);
        } else if (!mHovered->IsDisabled() && mZib) {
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
    if (mCursor != kCursorArrow)
        mCursor = kCursorNone;
    UpdateCursor();
    return true;
}

void TBWLevel::UpdateCursor()
{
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
    if (shape == mCursor)
        return;
    mCursor = shape;
    TResourceManager* resources = TResourceManager::Get();
    TPlatform* platform = GetPlatform();
    if (resources && platform && platform->GetPlatformWin32())
        platform->SetCursor(resources->GetPermanentTexture(kCursorNames[shape]), 1, 1, false);
}

void TBWLevel::ChangeAllMoods(int amount)
{
    if (mQueue)
        mQueue->ChangeMood(amount);
}

bool TBWLevel::IsTimeAlmostUp()
{
    return Data().GetLevelTime() < 10.0f;
}

void TBWLevel::SetAllObjectsDisabled(bool disabled)
{
    for (TBWGameObject* object : mObjects)
        object->SetDisabled(disabled);
}
