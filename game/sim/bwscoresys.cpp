/*
 * Keeps the restaurant's score rules: Load reads the current restaurant's price table and restarts
 * the chains, and each On handler turns an event into money. A handler shows its amount as a fly
 * text beside the event, adds it to the working record's level score through AddMoney, counts
 * combos in the statistics and, for a run of two or more, lets the studio audience cheer. The
 * chain handlers read their chain before paying and advance it afterwards, so the multiplier is
 * the run length including the current event.
 */
#include "game/sim/bwscoresys.h"

#include <algorithm>
#include <cstdlib>

#include "engine/files/xmlnode.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/screens/statistics.h"
#include "game/sim/bwflytext.h"
#include "game/sim/bwfxcrowd.h"
#include "game/sim/gametext.h"

namespace {

// Attribute names of the scores element, in TPrice order; the array size ties them to kPriceCount.
const char* const kPriceNames[TBWScoreSys::kPriceCount] = {"donut", "yoghurt", "coffee", "smoothie", "dish",
    "dessert", "deliver", "clear", "penalty", "color", "extra_tips", "star", "tips_min", "tips_max", "max_mood",
    "good_cooking", "food_loss"};
// Index 0 is empty; only colours 1 to 6 are looked up.
const char* const kColourCodes[] = {"", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFDD"};
// Indexed by TCurve: centre, left, right.
const char* const kCurveFiles[] = {"config/curves/fx_message_center.xml", "config/curves/fx_message_left.xml",
    "config/curves/fx_message_right.xml"};
const TVec2 kBeside(60, -20);
const TVec2 kBesideHigh(60, -30);

TString Number(int n)
{
    return TString::Format("%d", n);
}

}  // namespace

TBWScoreSys* TBWScoreSys::Create()
{
    // Any old instance goes first, so at most one exists; a new one has all prices 0 and every
    // chain at 1.
    Destroy();
    return Install(new TBWScoreSys());
}

void TBWScoreSys::Load()
{
    mDeliverChain = mPayChain = mClearChain = 1;
    TResourceManager* resources = TResourceManager::Get();
    // The restaurant number picks the file; a missing manager, file or root leaves every price at
    // 0.
    TString name = TString::Format("config/%u/scores.xml", TUserData::Get()->mRestaurant);
    TXmlNode* scores = FindRoot(resources ? resources->GetXml(name) : nullptr, "scores");
    for (int i = 0; i < kPriceCount; ++i)
        mPrices[i] = scores ? scores->GetAttribute(kPriceNames[i]).ToInt() : 0;
}

void TBWScoreSys::AddMoney(int amount)
{
    uint32_t& score = TUserData::Get()->GetWorkingRecord().mLevelScore;
    // Summed in 64 bits so a negative amount can't wrap the unsigned score; e.g. score 30 plus a
    // penalty of -50 gives -20, stored as 0.
    int64_t sum = static_cast<int64_t>(score) + amount;
    score = static_cast<uint32_t>(std::max<int64_t>(sum, 0));
}

int TBWScoreSys::ComputeTips(int mood) const
{
    // Tips are rounded down to a multiple of 5 and never below tips_min; e.g. min 10, max 60 gives
    // step 5, mood 7 gives 35, mood 1 gives 5 and so 10.
    int step = (mPrices[kTipsMax] - mPrices[kTipsMin]) / 10;
    int tips = ((mood * step) / 5) * 5;
    return std::max(tips, mPrices[kTipsMin]);
}

TString TBWScoreSys::Message(const char* label, int a1) const
{
    return GameText(label, Number(a1));
}

TString TBWScoreSys::Message(const char* label, int a1, int a2) const
{
    return GameText(label, Number(a1), Number(a2));
}

void TBWScoreSys::AdvanceChain(int& chain)
{
    // Next is computed before the reset, because `chain` is one of the three members and the reset
    // would set it to 1 first; e.g. pay chain 3 becomes 4, a chain of 6 stays 6.
    int next = std::min(chain + 1, kLongestChain);
    mDeliverChain = mPayChain = mClearChain = 1;
    chain = next;
}

// The studio audience applauds a run of deliveries, payments, cleared tables or one colour and
// throws hats for it.
void TBWScoreSys::CheerChain(int n)
{
    // Outside the studio cafe no audience reacts.
    if (!TBWFXCrowd::IsStudio())
        return;
    TBWFXCrowd* crowd = TBWFXCrowd::Get();
    crowd->ReactToChain(n);
    // Half the chain in hats, rounded down: a chain of 5 throws 2.
    crowd->LaunchHats(n / 2);
    crowd->PlayChainApplause(n);
}

void TBWScoreSys::OnDeliver(const TVec2& position, bool wellCooked, bool dessert)
{
    int n = mDeliverChain;
    int deliver = mPrices[kDeliver];
    // With deliver 20 and a chain of 3 the combo message shows 3 and 60; the main amount flies
    // left when a bonus will fly right.
    TString text = n > 1 ? Message("deliver_combo_m", n, n * deliver) : Message("deliver_combo", deliver);
    Show(text, position, kBeside, wellCooked || dessert ? kCurveLeft : kCurveCenter);
    AddMoney(n * deliver);
    if (wellCooked) {
        Show(Message("deliver_good_cooking", mPrices[kGoodCooking]), position, kBeside, kCurveRight);
        AddMoney(mPrices[kGoodCooking]);
    }
    if (dessert) {
        Show(Message("pay_dessert", mPrices[kDessert]), position, kBeside, kCurveRight);
        AddMoney(mPrices[kDessert]);
    }
    if (n > 1) {
        // A chain of 2 is counted as combo 0.
        TStatistics::Get()->AddDeliverCombo(n - 2);
        CheerChain(n);
    }
    AdvanceChain(mDeliverChain);
}

void TBWScoreSys::OnPay(const TVec2& position, int price, int mood)
{
    int n = mPayChain;
    Show(n > 1 ? Message("pay_money_m", n, n * price) : Message("pay_money", price), position, kBeside, kCurveLeft);
    AddMoney(n * price);
    // A mood of 10 earns the max_mood bonus instead of tips.
    if (mood == 10) {
        Show(Message("pay_max_mood", mPrices[kMaxMood]), position, kBeside, kCurveRight);
        AddMoney(mPrices[kMaxMood]);
    } else if (int tips = ComputeTips(mood); tips > 0) {
        Show(Message("pay_tips", tips), position, kBeside, kCurveRight);
        AddMoney(tips);
    }
    if (n > 1) {
        TStatistics::Get()->AddPayCombo(n - 2);
        CheerChain(n);
    }
    AdvanceChain(mPayChain);
}

void TBWScoreSys::OnClear(const TVec2& position)
{
    int n = mClearChain;
    int clear = mPrices[kClear];
    Show(n > 1 ? Message("clear_combo_m", n, n * clear) : Message("clear_combo", clear), position, kBesideHigh,
        kCurveCenter);
    AddMoney(n * clear);
    if (n > 1) {
        TStatistics::Get()->AddClearCombo(n - 2);
        CheerChain(n);
    }
    AdvanceChain(mClearChain);
}

void TBWScoreSys::OnColourMatch(int colour, int count, const TVec2& position)
{
    // A colour outside 1 to 6 gets an empty code.
    TString code = colour >= 1 && colour <= 6 ? TString(kColourCodes[colour]) : TString();
    int color = mPrices[kColor];
    TString text = count > 1 ? GameText("color_combo_m", code, Number(count), Number(count * color))
                             : GameText("color_combo", code, Number(color));
    AddMoney(count * color);
    // Every match is paid count times the colour price, but only a match of two or more cheers;
    // the statistics get count - 1 either way.
    if (count > 1)
        CheerChain(count);
    Show(text, position, kBesideHigh, kCurveCenter);
    TStatistics::Get()->AddColorCombo(colour, count - 1);
}

void TBWScoreSys::OnCustomerLeft(const TVec2& position)
{
    // The message shows the penalty's magnitude while the signed price is added, so a negative
    // penalty lowers the score, down to 0 at most.
    Show(Message("customer_left", std::abs(mPrices[kPenalty])), position, kBesideHigh, kCurveCenter);
    AddMoney(mPrices[kPenalty]);
}

void TBWScoreSys::OnTrash(const TVec2& position, int count)
{
    // Nothing lost, nothing shown.
    if (count == 0)
        return;
    int amount = mPrices[kFoodLoss] * count;
    // Two lost items pick the plural label; the amount is food_loss times the count, shown by its
    // magnitude.
    Show(Message(count == 2 ? "trash_penalty_m" : "trash_penalty", std::abs(amount)), position, TVec2(0, -120),
        kCurveCenter);
    AddMoney(amount);
}

void TBWScoreSys::Show(const TString& text, const TVec2& position, const TVec2& offset, TCurve curve)
{
    // The curve indexes kCurveFiles; the fly text is created with new and not kept here.
    new TBWFlyText(900, text, position + offset, kCurveFiles[curve], TVec2(200, 200));
}
