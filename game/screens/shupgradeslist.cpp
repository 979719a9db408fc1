/*
 * Builds the shop's strip of upgrade buttons and the scene objects they preview, and carries out
 * the buying. Construction sets the cash from earlier levels' score and creates an object for each
 * upgrade. It then compares the working record with the restaurant's first level to mark each
 * upgrade bought, charge the cash for it, or offer it as a button. Buttons point at objects that
 * this list owns in mObjects. The strip can be rolled, and Upgrade buys the selected button and
 * writes the purchase into the working record.
 */
#include "game/screens/shupgradeslist.h"

#include <algorithm>

#include "game/app/audiomanager.h"
#include "game/app/userdata.h"
#include "game/screens/metrics.h"
#include "game/screens/shbuttonspanel.h"
#include "game/screens/shccafenamebadge.h"
#include "game/screens/shopupgrades.h"
#include "game/screens/shshopbutton.h"
#include "game/screens/shtwopartobject.h"
#include "game/sim/bwlevel.h"

namespace {

// Upgrade indices; they index mObjects and are passed to the object and button constructors.
enum { kZibSpeed = 0, kVelkaSpeed = 1, kCoffeePower = 2, kSmoothieDouble = 3, kTwoPlaces = 4, kLeftDouble = 5,
    kLeftSpeed = 6, kRightDouble = 7, kRightSpeed = 8, kCounters = 9, kJukebox = 10, kInterior01 = 11, kChili = 12,
    kCoffee = 13, kFloor = 14, kWall = 15, kLeftFlame = 16, kRightFlame = 17, kChair = 18, kInterior02 = 19,
    kInterior03 = 20, kChiliPower = 21, kJukeboxPower = 22 };

TUserData& UpgradesData()
{
    return *TUserData::Get();
}

int UpgradesRestaurant()
{
    return static_cast<int>(UpgradesData().mRestaurant);
}

TSHShopObject* MakeObject(int index)
{
    int restaurant = UpgradesRestaurant();
    // No object is made for kChair, so its slot stays null; Charge reads a null object's cost as
    // 0.
    if (index == kChair)
        return nullptr;
    if (index == kCounters)
        return new TSHCounters(index);
    if (restaurant == 2 && index == kInterior01)
        return new TSHTrees(index);
    if ((restaurant == 2 && index == kInterior03) || (restaurant == 5 && index == kInterior01))
        return new TSHCCafeNameBadge(index);
    return new TSHShopObject(index);
}

}  // namespace

TSHUpgradesList::TSHUpgradesList(TSHButtonsPanel* panel) : mPanel(panel)
{
    TUserData& data = UpgradesData();
    mCash = data.GetEarlierLevelsScore();
    // In game mode 0 the story record starts from the previous record before anything is decided.
    if (data.GetCurrGameMode() == 0)
        data.mStoryRecord.Assign(data.mPreviousRecord);
    Build();
}

TSHUpgradesList::~TSHUpgradesList()
{
    for (TSHShopObject*& object : mObjects) {
        delete object;
        object = nullptr;
    }
    for (TSHShopButton* button : mButtons)
        delete button;
}

void TSHUpgradesList::Build()
{
    ReadStrip();
    CreateObjects();
    // The reference is the restaurant's first level: restaurant 1 gives level 1, restaurant 2
    // gives kLevelsPerRestaurant + 1.
    int reference = TUserData::kLevelsPerRestaurant * (UpgradesRestaurant() - 1) + 1;
    DecideUpgrades(UpgradesData().GetWorkingRecord(), UpgradesData().mLevels[reference]);
    // Unsold buttons are dropped before mNewUpgrades is taken, so a dropped new offer does not
    // count as new.
    DropUnsold();
    mNewUpgrades = std::any_of(mButtons.begin(), mButtons.end(), [](TSHShopButton* b) { return b->IsNew(); });
    Layout();
}

void TSHUpgradesList::ReadStrip()
{
    TXmlNode* root = ShopFileRoot();
    // With no shop file every value here reads 0.
    mMaxButtons = ShopInt(root, "max_num_buttons_in_list");
    mFirstButtonPosition = TVec2(ShopFloat(root, "first_button_pos_x"), ShopFloat(root, "first_button_pos_y"));
    mButtonOffset = TVec2(ShopFloat(root, "buttons_off_x"), ShopFloat(root, "buttons_off_y"));
    mRollSpeed = ShopFloat(root, "roll_speed");
}

void TSHUpgradesList::CreateObjects()
{
    for (int index = 0; index < kShopUpgradeCount; ++index) {
        // Objects must exist before DecideUpgrades, which sets their states and deletes the ones
        // it does not need.
        mObjects[index] = MakeObject(index);
        if (mObjects[index]) {
            mObjects[index]->Load();
            mObjects[index]->SetState(TSHShopObject::kStateOld);
        }
    }
}

void TSHUpgradesList::DecideUpgrades(const TLevelData& w, const TLevelData& r)
{
    using L = TBWLevel;
    Decide(kInterior01, w, r);
    // In restaurant 2, kInterior02 appears only once owned; until then it gets no button and its
    // object is deleted.
    if (IsShopUpgradeOwned(kInterior02, w) || UpgradesRestaurant() != 2)
        Decide(kInterior02, w, r);
    else
        DeleteObject(kInterior02);
    for (int index : {kInterior03, kCounters, kWall, kFloor, kZibSpeed, kVelkaSpeed})
        Decide(index, w, r);
    DecidePair(kChili, kChiliPower, L::kChili, w, r);
    DecidePair(kJukebox, kJukeboxPower, L::kJukebox, w, r);
    DecidePair(kCoffee, kCoffeePower, L::kCoffee, w, r);
    Decide(kTwoPlaces, w, r);
    DecideSmoothie(w, r);
    DecidePair(kLeftDouble, kLeftSpeed, L::kMainLeft2, w, r);
    DecideFlame(kLeftFlame, L::kMainLeft2, w, r);
    DecidePair(kRightDouble, kRightSpeed, L::kMainRight2, w, r);
    DecideFlame(kRightFlame, L::kMainRight2, w, r);
}

// An owned upgrade shows bought and has cost the cash unless the restaurant started with it.
void TSHUpgradesList::Decide(int index, const TLevelData& w, const TLevelData& r)
{
    if (IsShopUpgradeOwned(index, w)) {
        mObjects[index]->SetState(TSHShopObject::kStateBought);
        Charge(index, IsShopUpgradeOwned(index, r));
    } else {
        AddButton(index, false);
    }
}

// Two stages on one field: once the first is owned only the second's object shows the station.
void TSHUpgradesList::DecidePair(int first, int second, int field, const TLevelData& w, const TLevelData& r)
{
    // The field is read as 0 for no stage, 2 for both stages, and any other value as the first
    // stage only. For example, working 1 and reference 0 charges the first stage, deletes its
    // object and offers the second.
    if (w.mUpgrades[field] == 0) {
        DeleteObject(second);
        AddButton(first, false);
        return;
    }
    // Charge runs before DeleteObject because it reads the cost from the object.
    Charge(first, r.mUpgrades[field] != 0);
    DeleteObject(first);
    if (w.mUpgrades[field] == 2) {
        mObjects[second]->SetState(TSHShopObject::kStateBought);
        Charge(second, r.mUpgrades[field] == 2);
    } else {
        AddButton(second, IsNewOffer(field));
    }
}

void TSHUpgradesList::DecideSmoothie(const TLevelData& w, const TLevelData& r)
{
    using L = TBWLevel;
    // Without the first smoothie stage there is neither an object nor a button.
    if (w.mUpgrades[L::kSmoothie1] == 0) {
        DeleteObject(kSmoothieDouble);
    } else if (w.mUpgrades[L::kSmoothie2] != 0) {
        mObjects[kSmoothieDouble]->SetState(TSHShopObject::kStateBought);
        Charge(kSmoothieDouble, r.mUpgrades[L::kSmoothie2] != 0);
    } else {
        AddButton(kSmoothieDouble, IsNewOffer(L::kSmoothie1));
    }
}

// A super flame is offered only for a station that has both its stages.
void TSHUpgradesList::DecideFlame(int index, int station, const TLevelData& w, const TLevelData& r)
{
    if (IsShopUpgradeOwned(index, w)) {
        mObjects[index]->SetState(TSHShopObject::kStateBought);
        Charge(index, IsShopUpgradeOwned(index, r));
    } else if (w.mUpgrades[station] == 2) {
        AddButton(index, IsNewOffer(station));
    }
}

void TSHUpgradesList::Charge(int index, bool referenceOwns)
{
    int cost = mObjects[index] ? mObjects[index]->GetCost() : 0;
    // A cost equal to kNotSold is never charged. For example, a cost of 300 that the reference
    // does not own takes the cash from 1000 to 700.
    if (!referenceOwns && cost != kNotSold)
        mCash -= cost;
}

void TSHUpgradesList::DeleteObject(int index)
{
    delete mObjects[index];
    mObjects[index] = nullptr;
}

// New offers lead the strip.
void TSHUpgradesList::AddButton(int index, bool isNew)
{
    // The button keeps a pointer to the object, which may be null; Upgrade checks for that.
    auto* button = new TSHShopButton(mPanel ? mPanel->GetSprite() : nullptr, index, isNew);
    button->SetObject(mObjects[index]);
    if (mPanel)
        mPanel->AddButton(button);
    // Inserting each new offer at the front reverses their order: new A followed by new B leaves B
    // before A.
    mButtons.insert(isNew ? mButtons.begin() : mButtons.end(), button);
}

// The first stage was bought in the visit before the previous level.
bool TSHUpgradesList::IsNewOffer(int field) const
{
    TUserData& data = UpgradesData();
    int level = data.GetCurrLevelNum();
    // The level < 2 test also keeps level - 2 a valid index. At level 5, for example, the records
    // of levels 4 and 3 are compared.
    if (data.mRestaurantLevel == 2 || level < 2)
        return false;
    return data.mLevels[level - 1].mUpgrades[field] != data.mLevels[level - 2].mUpgrades[field];
}

void TSHUpgradesList::DropUnsold()
{
    // Copying first keeps the loop off mButtons, which RemoveButton erases from.
    std::vector<TSHShopButton*> unsold;
    std::copy_if(mButtons.begin(), mButtons.end(), std::back_inserter(unsold),
                 [](TSHShopButton* b) { return b->GetCost() == kNotSold; });
    for (TSHShopButton* button : unsold)
        RemoveButton(button);
}

void TSHUpgradesList::RemoveButton(TSHShopButton* button)
{
    if (mPanel)
        mPanel->RemoveButton(button);
    // The button must be in mButtons.
    mButtons.erase(std::find(mButtons.begin(), mButtons.end(), button));
    delete button;
}

void TSHUpgradesList::Update(float dt)
{
    for (TSHShopObject* object : mObjects)
        if (object)
            object->Update(dt);
    for (TSHShopButton* button : mButtons)
        button->Update(dt);
}

// Cash and costs compare as signed numbers: a cash below 0 affords nothing.
void TSHUpgradesList::Layout()
{
    TVec2 position = mFirstButtonPosition;
    for (TSHShopButton* button : mButtons) {
        // Layout only disables buttons and never re-enables one. Positions step by the offset:
        // with the first at (100,500) and offset (80,0), the third sits at (260,500).
        if (mCash < button->GetCost())
            button->SetState(TSHShopButton::kStateDisabled);
        button->SetPosition(position);
        position += mButtonOffset;
    }
}

void TSHUpgradesList::RollLeft()
{
    if (mButtons.empty())
        return;
    // The left roll moves the first button to the end; the right roll below moves the last one to
    // the front through reverse iterators.
    std::rotate(mButtons.begin(), mButtons.begin() + 1, mButtons.end());
    Layout();
}

void TSHUpgradesList::RollRight()
{
    if (mButtons.empty())
        return;
    std::rotate(mButtons.rbegin(), mButtons.rbegin() + 1, mButtons.rend());
    Layout();
}

void TSHUpgradesList::Upgrade()
{
    int index = ShopSelection().upgradeIndex;
    // The selection is cleared even when no button matches it.
    ShopSelection().Clear();
    auto it = std::find_if(mButtons.begin(), mButtons.end(),
                           [index](TSHShopButton* b) { return b->GetUpgradeIndex() == index; });
    if (it == mButtons.end())
        return;
    TSHShopButton* button = *it;
    if (button->GetObject())
        button->GetObject()->SetState(TSHShopObject::kStateBought);
    int cost = button->GetCost();
    mCash -= cost;
    // The cash is reported after the charge. The Layout that follows the removal closes the gap
    // and disables any button the lower cash can no longer pay for.
    MetricsReportUpgradeItem(index, UpgradesData().GetCurrLevelNum(), mCash, cost);
    RemoveButton(button);
    Layout();
    ApplyPurchase(index);
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound("audio/sfx/shop/click_buy_button.ogg");
    mBought = true;
}

void TSHUpgradesList::SetButtonsEnabled(bool enable)
{
    mButtonsEnabled = enable;
    for (TSHShopButton* button : mButtons) {
        // Every button is disabled first, then enabled only when enabling is asked for and its
        // cost is strictly below the cash: a cost of 500 with cash 500 stays disabled.
        button->SetState(TSHShopButton::kStateDisabled);
        if (enable && button->GetCost() < mCash)
            button->SetState(TSHShopButton::kStateNormal);
    }
}

void TSHUpgradesList::ApplyPurchase(int upgradeIndex)
{
    if (TUserData* data = TUserData::Get())
        ApplyShopUpgrade(upgradeIndex, data->GetWorkingRecord());
}

void TSHUpgradesList::CommitPurchases()
{
    TUserData& data = UpgradesData();
    // This is static, so the shop loop calls it without a list; the level number is then
    // re-applied through its setter.
    data.CommitLevelResult();
    data.SetCurrLevelNum(data.GetCurrLevelNum());
}
