// The level's cooking stations and super flames: building them from the station flags, the
// endless upgrades that replace or add them, the cook's coughing and the tutorials' locks and
// queries.
#include <algorithm>

#include "game/sim/bwcook.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwlevelroles.h"
#include "game/sim/bwmainst.h"
#include "game/sim/bwsuperflame.h"
#include "game/sim/kitchenparts.h"

namespace {

TString FlameFile(bool left)
{
    return kitchen::RestaurantPath(left ? "config/%d/o_super_flame_left.xml" : "config/%d/o_super_flame_right.xml");
}

}  // namespace

// Per side: one station numbered 101 (or 102 when only the second flag is set), or 201 and 202;
// then the side's super flame when it is owned. The left side comes first.
void TBWLevel::BuildCookingStations()
{
    for (bool left : {true, false}) {
        const int first = left ? kMainLeft1 : kMainRight1;
        TBWMainSt** fields = left ? mMainLeft : mMainRight;
        const int count = (kitchen::Upgrade(first) != 0) + (kitchen::Upgrade(first + 1) != 0);
        for (int k = 0; k < 2; ++k) {
            if (kitchen::Upgrade(first + k))
                AddObject(fields[k] = new TBWMainSt(100 * count + k + 1, left));
        }
        if (kitchen::Upgrade(left ? kFlamesLeft : kFlamesRight))
            AddSuperFlame(left);
    }
}

void TBWLevel::ReplaceCookingStations(bool left, bool both)
{
    TBWMainSt** fields = left ? mMainLeft : mMainRight;
    TBWMainSt* fresh[2] = {new TBWMainSt(201, left), new TBWMainSt(202, left)};
    for (int k = 0; k < 2; ++k) {
        if (TBWMainSt* old = fields[k]) {
            RetireObject(old, fresh[k]);
            if (k == 0 || both)
                fresh[k]->CopyStateFrom(old);
            delete old;
        }
    }
    for (int k = 0; k < 2; ++k)
        AddObject(fields[k] = fresh[k]);
    if (TBWSuperFlame* flame = GetSuperFlame(left))
        flame->SetStations(fields[0], fields[1]);
}

// A side has one flame at most: a second would keep pointing at stations that later upgrades
// delete.
void TBWLevel::AddSuperFlame(bool left)
{
    TBWSuperFlame*& field = left ? mSuperFlameLeft : mSuperFlameRight;
    if (field)
        return;
    TBWMainSt** stations = left ? mMainLeft : mMainRight;
    AddObject(field = new TBWSuperFlame(FlameFile(left), stations[0], stations[1]));
}

void TBWLevel::UpdateCough()
{
    if (!mCook)
        return;
    TBWMainSt* stations[] = {mMainLeft[0], mMainLeft[1], mMainRight[0], mMainRight[1]};
    const bool burnt = std::any_of(std::begin(stations), std::end(stations),
        [](TBWMainSt* station) { return station && station->GetState() == TBWMainSt::kBurnt; });
    if (burnt)
        mCook->StartCoughing();
    else
        mCook->StopCoughing();
}

void TBWLevel::SetMainLeft1Disabled(bool disabled)
{
    if (mMainLeft[0])
        mMainLeft[0]->SetDisabled(disabled);
}

void TBWLevel::SetMainRight1Disabled(bool disabled)
{
    if (mMainRight[0])
        mMainRight[0]->SetDisabled(disabled);
}

bool TBWLevel::IsMainLeft1Ready()
{
    return mMainLeft[0] && mMainLeft[0]->GetState() == TBWMainSt::kReady;
}

bool TBWLevel::IsMainRight1Burning()
{
    return mMainRight[0] && mMainRight[0]->GetState() == TBWMainSt::kBurning;
}

void TBWLevel::SetMainLeft1HoldReady(bool hold)
{
    if (mMainLeft[0])
        mMainLeft[0]->SetHoldReady(hold);
}

void TBWLevel::SetMainRight1HoldBurning(bool hold)
{
    if (mMainRight[0])
        mMainRight[0]->SetHoldBurning(hold);
}

bool TBWLevel::IsSuperFlameLeftReady()
{
    return mSuperFlameLeft && mSuperFlameLeft->IsCharged();
}

bool TBWLevel::IsSuperFlameRightReady()
{
    return mSuperFlameRight && mSuperFlameRight->IsCharged();
}
