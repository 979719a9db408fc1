#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/string.h"
#include "game/app/levelfields.h"

class TBWChiliSt;
class TBWCoffeeSt;
class TBWCook;
class TBWCustomerPlace;
class TBWCustomerQueue;
class TBWGameObject;
class TBWHeroineRole;
class TBWItemPlace;
class TBWItemSt;
class TBWJukeBox;
class TBWMainSt;
class TBWQueueRole;
class TBWSuperFlame;
class TBWSmoothiesSt;
class TBWTrashSt;
class TBWYoghurtSt;
class TLevelData;
class TXmlNode;

// One running level: it owns the restaurant's objects, updates them every frame, routes the mouse
// to them, keeps the clock, shows the goal messages, runs the endless mode and decides when the
// level is over. The game loop builds one at each level start and deletes it when leaving.
class TBWLevel {
public:
    // Station flags of the working record: indices into its upgrade levels.
    enum TStation {
        kZib = 0, kVelka = 1, kCoffee = 2, kSnackBottom = 3, kSnackTop1 = 4, kSnackTop2 = 5,
        kDessert = 6, kSmoothie1 = 7, kSmoothie2 = 8, kMainLeft1 = 9, kMainLeft2 = 10,
        kMainRight1 = 11, kMainRight2 = 12, kItemPlace = 13, kFruit1 = 14, kFruit2 = 15,
        kCookProduct1 = 16, kCookProduct2 = 17, kLeftProduct1 = 18, kRightProduct1 = 21,
        kSauce1 = 24, kSauce2 = 25, kChili = 26, kJukebox = 27, kFlamesLeft = 33, kFlamesRight = 34,
    };

    TBWLevel();
    virtual ~TBWLevel();
    TBWLevel(const TBWLevel&) = delete;
    TBWLevel& operator=(const TBWLevel&) = delete;

    // Construction steps.
    void ReadStationFlags();
    void ReadEndlessSettings();
    void NextEndlessGoal();
    // The customer places of the level description, handed to the queue, which comes last.
    void ReadPlaces(TBWCustomerQueue* queue);
    // The children of the current level element's "places", in file order, each named for the log
    // as "level3 places/place2".
    static std::vector<TLevelFieldReader> PlaceElements();
    // Appends a built object (owned from now on); the heroine and the queue are also kept by role.
    void AddObject(TBWGameObject* object);
    void BuildKitchen();
    void BuildDispensers();
    void BuildDispenserGroup(int firstFlag, const std::vector<int>& codes, TBWItemSt** fields);
    void BuildPlatePlaces();
    // The cooking stations of both sides and their super flames, by the station flags.
    void BuildCookingStations();
    // The yoghurt and smoothie machines, when their flags are set.
    void BuildDrinks();

    // Input from the game loop; each answers true.
    bool OnMouseDown();
    bool OnMouseUp();
    bool OnMouseMove(const TPoint& point);
    void UpdateCursor();

    // Time.
    void Update(float dt);
    bool IsFinished();
    void ApplyEndlessUpgrade(int index);
    // The developer keys' mood change.
    void ChangeAllMoods(int amount);
    // A tuned jukebox cheers the waiting customers up.
    void JukeboxMoodUp();

    // The time left is below 10 seconds.
    bool IsTimeAlmostUp();
    bool IsCookCooking();
    // Tutorial locks and queries of the kitchen.
    bool IsItemPlace1Busy();
    void SetItemPlace1Disabled(bool disabled);
    void SetCookCounter1Disabled(bool disabled);
    void SetLeftRawSt1Disabled(bool disabled);
    void SetRightRawSt1Disabled(bool disabled);
    void SetFruit1Disabled(bool disabled);
    void SetAllObjectsDisabled(bool disabled);
    // Tutorial locks and queries of the cooking stations and super flames.
    void SetMainLeft1Disabled(bool disabled);
    void SetMainRight1Disabled(bool disabled);
    bool IsMainLeft1Ready();
    bool IsMainRight1Burning();
    void SetMainLeft1HoldReady(bool hold);
    void SetMainRight1HoldBurning(bool hold);
    bool IsSuperFlameLeftReady();
    bool IsSuperFlameRightReady();
    // Tutorial locks and queries of the drinks and the trash bin; a machine the level lacks is in
    // no state.
    bool IsYoghurt1Working();
    bool IsYoghurt1Ready();
    bool IsYoghurt1Empty();
    void SetYoghurt1Disabled(bool disabled);
    void SetSmoothies1Disabled(bool disabled);
    bool IsSmoothies1Ready();
    bool IsSmoothies1Working();
    bool IsSmoothies1NotReady();
    void SetTrashDisabled(bool disabled);
    // The heroine's hands holding something, 0 to 2, and her lock.
    int GetHeldItemCount();
    void SetZibDisabled(bool disabled);
    // Tutorial locks and queries of the queue, the places and the customers.
    bool IsQueueEmpty();
    bool IsGroupDragged();
    void SetQueueDisabled(bool disabled);
    void ForceArrivals(int count);
    void SetQueueGroupsDisabled(bool disabled, int count);
    bool IsRequestPending(int code);
    void SetPlacesDisabled(bool disabled, int count);
    bool IsAnyPlaceOccupied();
    bool IsNobodyEatingDish();
    bool IsNobodyEatingOrPaying();
    bool AreSeatedCustomersGone();
    void SetOccupiedPlacesDisabled(bool disabled);
    void SetPayingPlacesDisabled(bool disabled);
    void SetDishEatingPlacesDisabled(bool disabled);
    void SetLeftPlacesDisabled(bool disabled);
    void SetCustomersPatienceFrozen(bool frozen);
    void SetSmoothieCustomersFrozen(bool frozen);
    void SetYoghurtCustomersFrozen(bool frozen);
    void SetDessertCustomersHoldPay(bool hold);

    const std::vector<TBWGameObject*>& GetObjects() const { return mObjects; }
    const std::vector<TBWCustomerPlace*>& GetPlaces() const { return mPlaces; }
    TBWGameObject* GetHovered() const { return mHovered; }
    const std::vector<int32_t>& GetEndlessGoalSteps() const { return mEndlessGoalSteps; }
    bool IsGoalReached() const { return mGoalReached; }
    bool IsExpertReached() const { return mExpertReached; }
    float GetEndCountdown() const { return mEndCountdown; }
    TBWCook* GetCook() const { return mCook; }
    TBWCoffeeSt* GetCoffee() const { return mCoffee; }
    TBWChiliSt* GetChili() const { return mChili; }
    TBWJukeBox* GetJukeBox() const { return mJukebox; }
    TBWItemPlace* GetItemPlace(int index) const { return mItemPlaces[index & 1]; }
    TBWItemSt* GetCookCounter(int index) const { return mCookCounters[index & 1]; }
    TBWMainSt* GetMainSt(bool left, int index) const { return (left ? mMainLeft : mMainRight)[index & 1]; }
    TBWItemSt* GetRawSt1(bool left) const { return left ? mLeftRaw1 : mRightRaw1; }
    TBWSuperFlame* GetSuperFlame(bool left) const { return left ? mSuperFlameLeft : mSuperFlameRight; }
    TBWSmoothiesSt* GetSmoothies(int index) const { return mSmoothies[index & 1]; }
    TBWYoghurtSt* GetYoghurt1() const { return mYoghurt1; }
    TBWTrashSt* GetTrash() const { return mTrash; }

    bool mClockStopped = false;  // tutorial steps freeze the time left with it

private:
    enum TCursor { kCursorNone, kCursorClick, kCursorOpen, kCursorGrab, kCursorArrow };

    void SetCursor(TCursor shape);
    void UpdateStory();
    void UpdateEndless(float dt);
    void ShowMessage(const char* label);
    bool IsStoryFinished();
    void RaiseFlag(int station, int greatest);
    void CountUpgradesLeft();
    void UpdateJukeBox();
    void ReplacePlatePlaces();
    // The n-th extra chair (1 to 3) bought in endless mode.
    void AddExtraPlace(int number);
    // The cook coughs while a dish lies burnt on a station.
    void UpdateCough();
    // New stations 201 and 202 of a side; with both, each carries on where its old one stood,
    // else only the first.
    void ReplaceCookingStations(bool left, bool both);
    void AddSuperFlame(bool left);
    // Two machines numbered 201 and 202; the first goes on where the old first one stood.
    void ReplaceSmoothies();
    // Takes an object out of the level and her queue; the caller carries its state over.
    void RetireObject(TBWGameObject* old, TBWGameObject* fresh);
    // Swaps a kitchen station for the one an endless upgrade built; with carryState the new one
    // goes on where the old one stood.
    template <class T>
    void ReplaceStation(T*& field, T* fresh, bool carryState);

    std::vector<TBWGameObject*> mObjects;  // owned; the update and hover order
    std::vector<TBWCustomerPlace*> mPlaces;  // in mObjects; level-description order
    TCursor mCursor = kCursorNone;
    bool mGoalReached = false;
    bool mExpertReached = false;
    TBWHeroineRole* mZib = nullptr;  // in mObjects
    TBWQueueRole* mQueue = nullptr;  // in mObjects
    TBWGameObject* mHovered = nullptr;
    std::vector<int32_t> mEndlessGoalSteps;
    float mSpeedUpDelay = 0;
    float mSpeedUpCountdown = 0;
    float mSpeedUpStep = 0;
    float mSpeedUpMaximum = 1.0f;
    bool mEndCountdownRunning = false;
    float mEndCountdown = 10.0f;
    TBWCook* mCook = nullptr;
    TBWCoffeeSt* mCoffee = nullptr;
    TBWChiliSt* mChili = nullptr;
    TBWJukeBox* mJukebox = nullptr;
    TBWItemPlace* mItemPlaces[2] = {};
    TBWItemSt* mCookCounters[2] = {};
    TBWItemSt* mFruits[2] = {};
    TBWItemSt* mLeftRaw1 = nullptr;
    TBWItemSt* mRightRaw1 = nullptr;
    TBWMainSt* mMainLeft[2] = {};
    TBWMainSt* mMainRight[2] = {};
    TBWSuperFlame* mSuperFlameLeft = nullptr;
    TBWSuperFlame* mSuperFlameRight = nullptr;
    TBWSmoothiesSt* mSmoothies[2] = {};
    TBWYoghurtSt* mYoghurt1 = nullptr;
    TBWTrashSt* mTrash = nullptr;
};

