/*
 * Offers up to three upgrades during an endless game. CollectCandidates lists what the working
 * record can still take. DrawOffer picks from that list into a static offer that outlives each
 * panel instance. PostInit turns the offer into script-built buttons. Animate shows the
 * description of the button under the mouse. A button's command buys its upgrade and hides the
 * panel with a request for a new offer, while "upgradelater" leaves the offer as it is.
 */
#include "game/screens/bwepanelupgrade.h"

#include <algorithm>

#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/windowmanager.h"
#include "game/app/userdata.h"
#include "game/screens/metrics.h"
#include "game/screens/shopupgrades.h"
#include "game/sim/bwlevel.h"
#include "game/sim/gametext.h"

namespace {

// The chair is a candidate only while the record's simulation counter is below this.
constexpr int kMostExtraPlaces = 3;
// Upgrade index of the chair; it is always pushed first in CollectCandidates, which DrawOffer
// relies on.
constexpr int kChairUpgrade = 18;

// The process's offer: kept from one opening of the panel to the next.
bool sNewOffer = true;
// Slots that were not filled hold kNoShopUpgrade, and PostInit makes no button for them.
int sOffer[TBWEPanelUpgrade::kOfferSize] = {kNoShopUpgrade, kNoShopUpgrade, kNoShopUpgrade};

// Format arguments, in order: button name, x offset (95 is added inside the script), upgrade index
// passed to EndlessUpgrade, icon path.
const char* const kButtonTemplate =
    "MakeDialog{  \n    Button{  \n          name='%s',x=%d + 95,y=kCenter - 60,type=kPush,"
    "          sound = 'audio/sfx/shop/click_upg_button.ogg',"
    "          rolloversound = 'audio/sfx/shop/activate_upg_button.ogg',"
    "          graphics={'ui/buttons/shop_frame.png','ui/buttons/shop_frame_p.png','ui/buttons/shop_frame_a.png'},"
    "          command= function() EndlessUpgrade(%d); HideEndlessUpgradePanel(true); end;\t\t\tBitmap{  \n"
    "\t\t\t\tx=kCenter,y=kCenter,\t\t\t\timage='%s',\t\t\t\t};\n          }; \n} \n";

int OfferRestaurant()
{
    return static_cast<int>(TUserData::Get()->mRestaurant);
}

}  // namespace

TBWEPanelUpgrade::TBWEPanelUpgrade()
    : TBWPanel("upgradelater", "audio/sfx/game_interface/panel_appear.ogg",
               {"SetPauseMenuCanShow(true)", "SetConfirmExitCanShow(true)", "SetGamePause(false)", "CloseWindow()"})
{
    TPlatform* platform = GetPlatform();
    // Without a platform the generator is seeded with 0, so the draws repeat from run to run.
    mGenerator.Seed(platform ? platform->GetRandom() : 0);
    mScriptFunctions.Bind("HideEndlessUpgradePanel", this, &TBWEPanelUpgrade::HideEndlessUpgradePanel);
}

void TBWEPanelUpgrade::RequestNewOffer()
{
    sNewOffer = true;
}

const int* TBWEPanelUpgrade::GetOffer()
{
    return sOffer;
}

std::vector<int> TBWEPanelUpgrade::CollectCandidates()
{
    using L = TBWLevel;
    const TLevelData& record = TUserData::Get()->GetWorkingRecord();
    // Current level of the record for one station; each test below compares against it.
    auto upg = [&record](int station) { return record.mUpgrades[station]; };
    std::vector<int> candidates;
    auto offer = [&candidates](bool condition, int upgrade) {
        if (condition)
            candidates.push_back(upgrade);
    };
    // Order matters: the chair must be the first candidate so that DrawOffer can force index 0.
    // Most stations offer one index at level 0 and another at level 1; for example, the jukebox
    // gives 10, then 22, then nothing from level 2 on.
    offer(record.mSimulationCounter < kMostExtraPlaces, kChairUpgrade);
    offer(upg(L::kJukebox) == 0, 10);
    offer(upg(L::kJukebox) == 1, 22);
    offer(upg(L::kChili) == 0, 12);
    offer(upg(L::kChili) == 1, 21);
    offer(upg(L::kZib) < 2, 0);
    offer(upg(L::kVelka) < 2, 1);
    offer(upg(L::kCoffee) == 0, 13);
    offer(upg(L::kCoffee) == 1, 2);
    offer(upg(L::kItemPlace) == 0, 4);
    offer(upg(L::kSmoothie2) == 0, 3);
    offer(upg(L::kMainLeft2) == 0, 5);
    offer(upg(L::kMainLeft2) == 1, 6);
    // The left flame upgrade appears only after the left main station has reached level 2, and
    // only while no flames are fitted.
    offer(upg(L::kMainLeft2) == 2 && upg(L::kFlamesLeft) == 0, 16);
    offer(upg(L::kMainRight2) == 0, 7);
    offer(upg(L::kMainRight2) == 1, 8);
    offer(upg(L::kMainRight2) == 2 && upg(L::kFlamesRight) == 0, 17);
    return candidates;
}

TString TBWEPanelUpgrade::GetDescriptionLabel(int upgrade, int restaurant)
{
    switch (upgrade) {
    case 0: return "zib_speed_up";
    // Restaurant 5 has labels of its own for upgrades 1 and 4; the station upgrades 5 to 8, 16 and
    // 17 have labels formatted per restaurant, e.g. upgrade 5 in restaurant 2 gives "ml_double_2".
    case 1: return restaurant == 5 ? "pockle_speed_up" : "velka_speed_up";
    case 2: return "coffee_power_up";
    case 3: return "smoothie_double";
    case 4: return restaurant == 5 ? "mc_two_places5" : "mc_two_places";
    case 5: return TString::Format("ml_double_%d", restaurant);
    case 6: return TString::Format("ml_speed_up_%d", restaurant);
    case 7: return TString::Format("mr_double_%d", restaurant);
    case 8: return TString::Format("mr_speed_up_%d", restaurant);
    case 10: return "jukebox";
    case 12: return "chili";
    case 13: return "coffee";
    case 16: return TString::Format("ml_super_flame_%d", restaurant);
    case 17: return TString::Format("mr_super_flame_%d", restaurant);
    case 18: return "chair";
    case 21: return "chili_power_up";
    case 22: return "jukebox_power_up";
    default: return TString();
    }
}

// The style is read before the buttons' script runs, which leaves it unusable.
void TBWEPanelUpgrade::PostInit(const TWindowStyle& style)
{
    TBWPanel::PostInit(style);
    TWindow* description = FindChild("text_desc");
    mDescription = description && description->IsKindOf(TText::ClassId()) ? static_cast<TText*>(description) : nullptr;
    std::vector<int> candidates = CollectCandidates();
    // Set to the number of candidates first; DrawOffer lowers it to kOfferSize when it has to
    // draw.
    mOfferCount = static_cast<int>(candidates.size());
    // Unless a new offer was requested, the stored offer is shown again without drawing.
    if (sNewOffer)
        DrawOffer(std::move(candidates));
    // Limits the button loop to the three slots of sOffer, e.g. 7 candidates with a kept offer
    // still make 3 buttons.
    mOfferCount = std::min(mOfferCount, kOfferSize);
    for (int i = 0; i < mOfferCount; ++i) {
        if (sOffer[i] != kNoShopUpgrade)
            MakeButton(i);
    }
    MetricsStartEndlessUpgradeScreen();
}

void TBWEPanelUpgrade::DrawOffer(std::vector<int> candidates)
{
    std::fill(std::begin(sOffer), std::end(sOffer), kNoShopUpgrade);
    // With three or fewer candidates all of them are offered in list order, and no random draw is
    // made.
    if (candidates.size() > static_cast<size_t>(kOfferSize)) {
        // The same test CollectCandidates uses for the chair, so the chair is known to be at index
        // 0.
        bool chairFirst = TUserData::Get()->GetWorkingRecord().mSimulationCounter < kMostExtraPlaces;
        for (int i = 0; i < kOfferSize; ++i) {
            double u = mGenerator.NextReal53();
            // u lies in [0,1), so k lies in [0,size); e.g. u 0.5 with 6 candidates gives k 3.
            size_t k = static_cast<size_t>(u * static_cast<double>(candidates.size()));
            if (i == 0 && chairFirst)
                k = 0;
            sOffer[i] = candidates[k];
            // Overwrites the pick with the last element and pops, so no upgrade can be drawn twice
            // in one offer.
            candidates[k] = candidates.back();
            candidates.pop_back();
        }
        mOfferCount = kOfferSize;
    } else {
        // Slots beyond the candidates keep the kNoShopUpgrade set by the fill above.
        std::copy(candidates.begin(), candidates.end(), sOffer);
    }
    // Cleared so that "upgradelater" and the next opening show this same offer.
    sNewOffer = false;
}

void TBWEPanelUpgrade::MakeButton(int i)
{
    TWindow* panel = FindChild("panel");
    TWindowManager* manager = GetWindowManager();
    if (!panel || !manager)
        return;
    TString name = TString::Format("upg_button_%d", i);
    TString icon = ShopRestaurantPath(ShopButtonIcons[sOffer[i]], OfferRestaurant());
    // Runs the formatted script inside the "panel" child, then looks the new button up by name so
    // Animate can check whether the mouse is over it.
    manager->RunLuaInWindow(panel, TString::Format(kButtonTemplate, name.CStr(), 110 * i, sOffer[i], icon.CStr()));
    mButtons[i] = panel->FindChild(name);
}

bool TBWEPanelUpgrade::Animate()
{
    UpdateDescription();
    return TBWPanel::Animate();
}

// A script without "text_desc" shows no description.
void TBWEPanelUpgrade::UpdateDescription()
{
    if (!mDescription)
        return;
    // Cleared every frame, so the text disappears as soon as the mouse leaves all buttons.
    mDescription->SetLabel(TString());
    for (int i = 0; i < kOfferSize; ++i) {
        TWindow* button = mButtons[i];
        if (!button || !button->IsKindOf(TButton::ClassId()))
            continue;
        if (static_cast<TButton*>(button)->GetState() != TButton::kStateRollover)
            continue;
        TString label = GetDescriptionLabel(sOffer[i], OfferRestaurant());
        if (!label.IsEmpty()) {
            mDescription->SetLabel(GameText(label.CStr()));
            return;
        }
    }
}

// The upgrade buttons go with "upgradelater": a click during the exit curve would buy again.
void TBWEPanelUpgrade::HideEndlessUpgradePanel(bool newOffer)
{
    // true (from an upgrade button) makes the next opening draw again; false keeps the current
    // offer.
    sNewOffer = newOffer;
    Hide();
    for (TWindow* button : mButtons) {
        if (button)
            button->SetFlags(button->GetFlags() & ~kWindowShown);
    }
}

void TBWEPanelUpgrade::OnLeft()
{
    MetricsStartEndlessMode();
}
