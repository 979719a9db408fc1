#pragma once

#include <cstdint>

#include "engine/base/math.h"
#include "engine/base/string.h"
#include "game/app/gamesingleton.h"

// Turns what happens in the restaurant into money: the restaurant's price table, chain bonuses
// for runs of deliveries, payments and cleared tables, tips by mood, the colour bonus and the
// penalties. Every amount goes into the level score of the working record, shows as a fly text
// beside where it happened and is counted in the level statistics.
class TBWScoreSys : public TGameSingleton<TBWScoreSys> {
public:
    enum TPrice {
        kDonut, kYoghurt, kCoffee, kSmoothie, kDish, kDessert, kDeliver, kClear, kPenalty, kColor,
        kExtraTips, kStar, kTipsMin, kTipsMax, kMaxMood, kGoodCooking, kFoodLoss, kPriceCount
    };
    static constexpr int kLongestChain = 6;

    // Deletes an existing instance first; the prices stay unset until Load.
    static TBWScoreSys* Create();

    virtual ~TBWScoreSys() = default;
    TBWScoreSys(const TBWScoreSys&) = delete;
    TBWScoreSys& operator=(const TBWScoreSys&) = delete;

    // The chains restart and the current restaurant's prices are read.
    void Load();
    int GetPrice(uint32_t index) const { return index < kPriceCount ? mPrices[index] : 0; }
    // The level score never drops below 0.
    void AddMoney(int amount);
    int ComputeTips(int mood) const;

    void OnDeliver(const TVec2& position, bool wellCooked, bool dessert);
    void OnPay(const TVec2& position, int price, int mood);
    void OnClear(const TVec2& position);
    void OnColourMatch(int colour, int count, const TVec2& position);
    void OnCustomerLeft(const TVec2& position);
    void OnTrash(const TVec2& position, int count);

    int GetPayChain() const { return mPayChain; }
    int GetClearChain() const { return mClearChain; }

private:
    enum TCurve { kCurveCenter, kCurveLeft, kCurveRight };

    TBWScoreSys() = default;
    // The labelled message as a fly text at the position plus the offset.
    void Show(const TString& text, const TVec2& position, const TVec2& offset, TCurve curve);
    TString Message(const char* label, int a1) const;
    TString Message(const char* label, int a1, int a2) const;
    // The chain just used grows (up to 6); the other two restart.
    void AdvanceChain(int& chain);
    void CheerChain(int n);

    int32_t mPrices[kPriceCount] = {};
    int32_t mDeliverChain = 1;
    int32_t mPayChain = 1;
    int32_t mClearChain = 1;
};
