/*
 * Builds a still copy of the restaurant for the shop from the previous level's upgrade record: the
 * room chosen by restaurant number, a TBWTrashSt, the stations whose upgrade fields are set, then
 * the customer places read from the level's place elements. All objects live in mObjects, which
 * the destructor deletes; mPlaces holds the same place pointers again and owns nothing. After
 * building, every object is tinted half grey.
 */
#include "game/screens/shlevel.h"

#include <initializer_list>

#include "engine/files/xmlnode.h"
#include "game/app/levelfields.h"
#include "game/app/userdata.h"
#include "game/screens/shroom.h"
#include "game/sim/bwchilist.h"
#include "game/sim/bwcustomerplace.h"
#include "game/sim/bwitemst.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwtrashst.h"
#include "game/sim/bwyoghurtst.h"

namespace {

constexpr float kGrey = 0.5f;

struct TStationGroup {
    int firstField;
    std::initializer_list<int> itemCodes;  // one per field, in field order
    bool yoghurt = false;                  // machines rather than item stations
};

// Side stations by their upgrade fields.
const TStationGroup kSideStations[] = {
    {TBWLevel::kSnackTop1, {4, 5}, true},
    {TBWLevel::kFruit1, {24, 25}},
    {TBWLevel::kCookProduct1, {10, 11}},
    {TBWLevel::kLeftProduct1, {12, 13, 14}},
    {TBWLevel::kRightProduct1, {15, 16, 17}},
    {TBWLevel::kSauce1, {100000, 200000}},
};

const TLevelData& Previous()
{
    return TUserData::Get()->mPreviousRecord;
}

}  // namespace

TSHLevel::TSHLevel()
{
    // The working record's level score is set to zero each time this scene is built.
    TUserData::Get()->GetWorkingRecord().mLevelScore = 0;
    BuildRoom();
    mObjects.push_back(new TBWTrashSt());
    BuildStations();
    BuildPlaces();
    for (TBWGameObject* object : mObjects)
        object->SetTint(kGrey, kGrey, kGrey, 1);
}

TSHLevel::~TSHLevel()
{
    // Deletes each object once; places sit in both vectors, so they must never also be deleted
    // through mPlaces.
    for (TBWGameObject* object : mObjects)
        delete object;
}

void TSHLevel::BuildRoom()
{
    // Restaurants 2 and 4 share one room; any number other than 2, 4 and 5 gets TSHRoom01.
    switch (TUserData::Get()->mRestaurant) {
    case 2:
    case 4:
        mObjects.push_back(new TSHRoom02());
        break;
    case 5:
        mObjects.push_back(new TSHRoom05());
        break;
    default:
        mObjects.push_back(new TSHRoom01());
        break;
    }
}

// A group numbers its stations 100 x (stations built) + place, counting only the fields set.
void TSHLevel::BuildStations()
{
    const int32_t* upgrades = Previous().mUpgrades;
    if (upgrades[TBWLevel::kChili] > 0)
        mObjects.push_back(new TBWChiliSt(upgrades[TBWLevel::kChili]));
    if (upgrades[TBWLevel::kSnackBottom] > 0)
        mObjects.push_back(new TBWItemSt(0, 3));
    if (upgrades[TBWLevel::kDessert] > 0)
        mObjects.push_back(new TBWItemSt(0, 9));
    // Each group reads the consecutive fields firstField, firstField + 1 and so on, one per item
    // code. Example: left products with only the first and third fields set give count 2, so
    // number starts at 200 and the stations become 201 with code 12 and 202 with code 14.
    for (const TStationGroup& group : kSideStations) {
        int count = 0;
        for (size_t k = 0; k < group.itemCodes.size(); ++k)
            count += upgrades[group.firstField + k] > 0 ? 1 : 0;
        int number = 100 * count;
        const int* code = group.itemCodes.begin();
        for (size_t k = 0; k < group.itemCodes.size(); ++k, ++code)
            if (upgrades[group.firstField + k] > 0)
                mObjects.push_back(group.yoghurt ? static_cast<TBWGameObject*>(new TBWYoghurtSt(++number, *code))
                                                 : new TBWItemSt(++number, *code));
    }
}

void TSHLevel::BuildPlaces()
{
    for (const TLevelFieldReader& element : TBWLevel::PlaceElements()) {
        auto* place = new TBWCustomerPlace();
        place->ReadPlaceElement(element);
        mObjects.push_back(place);
        mPlaces.push_back(place);
    }
    // LoadConfig needs the total, so it runs only after every place has been read; positions are
    // 1-based, from 1 to count.
    int count = static_cast<int>(mPlaces.size());
    for (int k = 0; k < count; ++k) {
        mPlaces[k]->LoadConfig(count, k + 1);
        mPlaces[k]->SetTint(kGrey, kGrey, kGrey, 1);
    }
}
