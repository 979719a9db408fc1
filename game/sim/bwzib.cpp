/*
 * The heroine's body and hands. Construction builds the walk grid, reads the configuration and
 * textures, and places her standing at the start cell. Each Update first refreshes the order
 * marks, then does exactly one of three things in order of priority: walk along the waypoints,
 * work the reached target, or pop the next queued object and search a path to it. Setting her
 * position moves the body and hands and switches between two drawing layers by height. Setting her
 * pose swaps the body texture by pose and by the number of items held.
 */
#include "game/sim/bwzib.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/animatedsprite.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/app/utils.h"
#include "game/sim/bwfxsprite.h"
#include "game/sim/bwitem.h"

namespace {

constexpr int kPoseCount = 5;
constexpr int kSpeedUpgrade = 0;  // the heroine's entry among the record's upgrades
constexpr float kLowerFloor = 300.0f;
const TPoint kStartCell(19, 14);

const char* const kPoseAnimations[kPoseCount] = {"zib/stand", "zib/run_u", "zib/run_d", "zib/run_r", "zib/run_r"};
const char* const kPoseElements[kPoseCount] = {"stand", "up", "down", "left", "right"};

float ZibFloat(TXmlNode* element, const char* name)
{
    return element ? element->GetAttribute(name).ToFloat() : 0.0f;
}

}  // namespace

TBWZib::TBWZib()
{
    BuildWalkGrid();
    // The hands must exist before Init runs, since Init's SetLayer call sets their layers too.
    mHands[0] = std::make_unique<TBWItem>();
    mHands[1] = std::make_unique<TBWItem>();
    Init();
    SetPosition(GridToPixel(kStartCell));
    SetPose(kStand);
    AddToSpriteHolder(mBody);
}

TBWZib::~TBWZib()
{
    mHands[0].reset();
    mHands[1].reset();
    mPlaces.clear();
    RemoveFromSpriteHolder(mBody);
}

void TBWZib::Init()
{
    ReadConfig();
    TResourceManager* resources = TResourceManager::Get();
    if (resources) {
        mTuneAnimation = resources->GetTextureCopy("zib/tune");
        for (int pose = 0; pose < kPoseCount; ++pose) {
            // The suffix is the number of items she carries.
            mPoseAnimations[pose * 3] = resources->GetTextureCopy(kPoseAnimations[pose]);
            for (int held = 1; held < 3; ++held)
                mPoseAnimations[pose * 3 + held] = resources->GetTextureCopy(TString::Format("%s%d", kPoseAnimations[pose], held));
        }
    }
    TUserData* data = TUserData::Get();
    // The upgrade applies only above level 1, and the configured upgraded value then replaces the
    // base speed.
    if (data && data->GetWorkingRecord().mUpgrades[kSpeedUpgrade] > 1)
        mSpeed = mUpgradedSpeed;
    mBody = TAnimatedSprite::Create(mLayer);
    if (TUtils* utils = TUtils::Get())
        mBody->SetClock(&utils->mTimers[TUtils::kGameTimer].GetClock());
    mBody->params = TDrawParams(mPosition, 1.0f, 1.0f, 0);
    SetLayer(mLayer);
}

void TBWZib::ReadConfig()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* zib = resources ? FindRoot(resources->GetXml("config/c_zib.xml"), "zib") : nullptr;
    mSpeed = ZibFloat(zib, "speed");
    mUpgradedSpeed = ZibFloat(zib, "upg_speed_increase");
    mLayer = zib ? zib->GetAttribute("layer").ToInt() : 0;
    mLowerLayer = zib ? zib->GetAttribute("layer2").ToInt() : 0;
    mHandOffsetBase = TVec2(ZibFloat(zib, "hand_pos_off_x"), ZibFloat(zib, "hand_pos_off_y"));
    mCentreOffset = TVec2(0, ZibFloat(zib, "center_pos_off_y"));
    for (int pose = 0; pose < kPoseCount; ++pose) {
        TXmlNode* element = zib ? zib->FindChild(kPoseElements[pose]) : nullptr;
        for (int side = 0; side < 2; ++side) {
            const float multiplier = ZibFloat(element, side == 0 ? "right_hand_pos_off_x" : "left_hand_pos_off_x");
            // The multiplier scales only x, while y is the shared base. Entry pose*2 is the right
            // hand and pose*2+1 the left.
            mHandOffsets[pose * 2 + side] = TVec2(multiplier * mHandOffsetBase.x, mHandOffsetBase.y);
        }
    }
}

void TBWZib::Update(float dt)
{
    UpdateOrderMarks();
    // Only one step happens per frame: walking comes before acting, and the next target is fetched
    // only after the current one is worked.
    if (!mGrid.GetWaypoints().empty())
        Walk(dt);
    else if (mTarget)
        ActOnTarget();
    else if (!mActions.empty())
        NextTarget();
}

// An unreachable target is worked from where she stands: the failed search leaves no waypoints.
void TBWZib::NextTarget()
{
    mTarget = mActions.front();
    mActions.pop_front();
    FindPath(mTarget->GetControlPoint());
}

void TBWZib::BuildWalkGrid()
{
    TUserData* data = TUserData::Get();
    mGrid.Build(data ? data->mPathElement : nullptr);
}

bool TBWZib::FindPath(TPoint target)
{
    return mGrid.FindPath(mPosition, target);
}

void TBWZib::Walk(float dt)
{
    // The grid reports kNoPose while the direction is unchanged, so the body animation is replaced
    // only when she turns.
    const TWalkGrid::TStep step = mGrid.Walk(dt, mSpeed, mPosition, mPose);
    if (step.pose != TWalkGrid::TStep::kNoPose)
        SetPose(step.pose);
    if (step.moved)
        SetPosition(step.position);
}

void TBWZib::SetLayer(int layer)
{
    mBody->SetLayer(layer);
    for (const auto& hand : mHands)
        hand->SetLayer(layer + 1);
    TBWGameObject::SetLayer(layer);
}

void TBWZib::SetPosition(const TVec2& position)
{
    TBWGameObject::SetPosition(position);
    const TVec2 body = position + mCentreOffset;
    mBody->params.transform[2] = TVec3(body, 1.0f);
    // In the tune pose the hands are hidden, so they are not moved.
    if (mPose != kTune)
        PlaceHands(mPose);
    // When the body is lower on screen than y 300, it is drawn on mLowerLayer. SetLayer runs only
    // when the layer actually changes, and it also puts the hands one layer above.
    const int layer = body.y > kLowerFloor ? mLowerLayer : mLayer;
    if (layer != mBody->GetLayer())
        SetLayer(layer);
}

// Before her first pose she stands.
void TBWZib::PlaceHands(int pose)
{
    const int row = pose >= 0 && pose < kPoseCount ? pose : kStand;
    mHands[0]->SetPosition(mPosition + mHandOffsets[row * 2]);
    mHands[1]->SetPosition(mPosition + mHandOffsets[row * 2 + 1]);
}

void TBWZib::SetPose(int pose)
{
    // Any value other than 0 to 4 and kTune is ignored, and the current pose stays.
    if (pose != kTune && (pose < 0 || pose >= kPoseCount))
        return;
    if (pose == kTune && mPose != kTune) {
        mHands[0]->SetShown(false);
        mHands[1]->SetShown(false);
    } else if (mPose == kTune && pose != kTune) {
        mHands[0]->SetShown(true);
        mHands[1]->SetShown(true);
        PlaceHands(kStand);
    }
    // The held count picks one of the pose's three textures; with both hands full it is 2, the
    // last of them.
    const int held = CountHeldItems();
    mPose = pose;
    mBody->Die();
    mBody->SetTexture(pose == kTune ? mTuneAnimation : mPoseAnimations[pose * 3 + held]);
    // Flag 1 mirrors the body for kLeft, which shares the run_r animation with kRight.
    mBody->params.flags = pose == kLeft ? 1 : 0;
    mBody->Play("DoAnim");
}

int TBWZib::CountHeldItems()
{
    // An item whose code is 0 counts as empty, so the result is 0, 1 or 2.
    return (mHands[0]->GetItem().code != 0) + (mHands[1]->GetItem().code != 0);
}

TItemInfo TBWZib::GetHandItem(int index)
{
    return index == 0 || index == 1 ? mHands[index]->GetItem() : TItemInfo();
}

void TBWZib::ApplySpeedUpgrade()
{
    mSpeed = mUpgradedSpeed;
}

void TBWZib::QueueAction(TBWGameObject* object)
{
    // New clicks are dropped only when she is locked and already has a target; a locked heroine
    // with no target still queues.
    if ((mDisabled && mTarget) || !object)
        return;
    mActions.push_back(object);
    object->SetHighlight(true);
}

void TBWZib::QueuePlace(TBWGameObject* place)
{
    // The dynamic_cast yields null when the object does not derive from TBWPlaceRole.
    if (place)
        mPlaces.push_back(TPlace{place, dynamic_cast<TBWPlaceRole*>(place)});
}

void TBWZib::ClearActions()
{
    // The highlights are cleared so that no dropped object stays lit, while mTarget is left as it
    // is.
    for (TBWGameObject* object : mActions)
        object->SetHighlight(false);
    mActions.clear();
}

void TBWZib::ReplaceTarget(TBWGameObject* old, TBWGameObject* replacement)
{
    if (!replacement)
        return;
    // Every queued occurrence is replaced, since the same object may be queued several times.
    for (TBWGameObject*& object : mActions) {
        if (object == old) {
            object = replacement;
            replacement->SetHighlight(true);
        }
    }
    if (mTarget == old) {
        mTarget = replacement;
        replacement->SetHighlight(true);
    }
}
