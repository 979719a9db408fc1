/*
 * The world map window. Init builds the fire and background sprites and reads from the style the
 * slot positions bx1, by1 onward and the fire offset. PostInit finds the texts and restaurant
 * buttons, shows the story or the endless texts, and sets up the restaurant buttons from the
 * profile's world flags. In story mode it also creates one script-made button per level and
 * selects the stored restaurant. On each frame, Animate unlocks the restaurants the player has
 * reached, refreshes the score texts and places the fire. SetDifficulty starts a game through the
 * loader script.
 */
#include "game/screens/map.h"

#include "engine/data/stringtable.h"
#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/renderer.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowstyle.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/userdata.h"
#include "game/app/utils.h"
#include "game/screens/menuwindows.h"
#include "game/screens/metrics.h"

namespace {

constexpr int kFireLayer = 100;
constexpr int kBackgroundLayer = 10;
constexpr int kLevels = TUserData::kLevelCount;
constexpr char kUnlockSound[] = "audio/sfx/menu/location_unlock.ogg";

const char* const kTextNames[] = {"bestscore", "bestscore_shadow", "customerslost", "customerslost_shadow",
    "cafe_name_st", "cafe_name_st_shadow", "endless_easy_score", "endless_easy_score_shadow",
    "endless_normal_score", "endless_normal_score_shadow", "endless_hard_score", "endless_hard_score_shadow",
    "cafe_name", "cafe_name_shadow"};
const char* const kButtonNames[] = {"cafe_zib_button", "cafe_velka_button", "cafe_italian_button",
    "cafe_japan_button", "cafe_zib_tv_button"};
const char* const kStoryNames[] = {"zib_cafe_name", "velka_cafe_name", "italian_cafe_name", "japan_cafe_name",
    "zibtv_cafe_name"};
const char* const kEndlessNames[] = {"zib_cafe_name", "velka_cafe_name", "italian_cafe_name",
    "japan_cafe_name_endless", "zibtv_cafe_name"};
const char* const kDifficultyLabels[] = {"best_easy_score_map", "best_normal_score_map", "best_hard_score_map"};

constexpr char kLockedButton[] = "MakeDialog{  \n   Button{ name='%s',x=%d,y=%d,type=kPush,graphics=%s,};} \n";
constexpr char kOpenButton[] =
    "MakeDialog{  \n    Button{  \n          sound = 'audio/sfx/menu/click_level_button.ogg',"
    "          name='%s',x=%d,y=%d,type=kRadio,graphics=%s,          CreateMapRadioButtonText('%s'),"
    "          command= function() SetCurrLevelNum(%s); end          }; \n} \n";
constexpr char kStartGame[] = "SetCurrentGameMode(%d);    \nSetCurrLevelNum(GetCurrLevelNum());    \n"
                              "SetLoadPart(2);    \nSwapToModal('scripts/loader.lua');    \n";

// Looks the label up in the platform's string table, passing argument along. Without a platform or
// a table it returns an empty string.
TString Text(const char* label, const TString& argument = TString())
{
    TPlatform* platform = GetPlatform();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    return strings ? strings->Lookup(label, argument) : TString();
}

// Example: bestscoremap and 1200 give that label's text followed by " 1200".
TString LabelAndNumber(const char* label, int number)
{
    return Text(label) + TString::Format(" %d", number);
}

// Truncates each coordinate toward zero, so 12.7 becomes 12, and sets the third component to 1, as
// the background transform uses.
TVec3 At(const TVec2& position)
{
    return TVec3(static_cast<float>(static_cast<int>(position.x)), static_cast<float>(static_cast<int>(position.y)),
                 1.0f);
}

// Restaurant r holds levels 10r-9 to 10r. Restaurant 3 covers 21 to 30, so level 30 is in it and
// level 31 is not.
bool InRestaurant(int level, int restaurant)
{
    return level >= 10 * restaurant - 9 && level <= 10 * restaurant;
}

int ReachableRestaurants(int level)
{
    // Levels 1-10 reach one restaurant, 11-20 two, and so on; any level above 40 reaches all five.
    // For example, 25 gives 3.
    return level > 40 ? 5 : level > 30 ? 4 : level > 20 ? 3 : level > 10 ? 2 : 1;
}

}  // namespace

TMap::TMap()
{
    mScriptFunctions.Bind("SetDifficulty", this, &TMap::SetDifficulty);
    mScriptFunctions.Bind("ChooseRestaurant", this, &TMap::ChooseRestaurant);
    mScriptFunctions.Bind("StartComicsTimer", this, &TMap::StartComicsTimer);
}

TMap::~TMap() = default;

bool TMap::IsStory() const
{
    TUserData* data = TUserData::Get();
    // Story mode is game mode 0. Any other mode, or missing user data, counts as endless.
    return data && data->mGameMode == 0;
}

void TMap::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    TResourceManager* resources = TResourceManager::Get();
    mFire = TAnimatedSprite::Create(kFireLayer);
    mBackground = TSprite::Create(kBackgroundLayer);
    if (resources) {
        mFire->SetTexture(resources->GetTextureCopy("map/pan_fire"));
        mBackground->SetTexture(resources->GetTexture("map/background"));
    }
    mFire->SetVisible(false);
    if (TUtils* utils = TUtils::Get())
        mFire->SetClock(&utils->mTimers[TUtils::kPanelSpriteTimer].GetClock());
    mFire->Play("DoAnim");
    mBackground->params.transform[2] = TVec3(400, 300, 1);
    // Slots are indexed from 1, matching the style keys bx1 and by1 and the 1-based slot that
    // MakeLevelButton and PlaceFire compute.
    for (int k = 1; k <= kLevelsPerRestaurant; ++k) {
        mButtonPositions[k] = TVec2(static_cast<float>(style.GetInt(TString::Format("bx%d", k).CStr(), 0)),
                                    static_cast<float>(style.GetInt(TString::Format("by%d", k).CStr(), 0)));
    }
    mFireOffset = TVec2(static_cast<float>(style.GetInt("fire_off_x", 0)),
                        static_cast<float>(style.GetInt("fire_off_y", 0)));
    SetAnimTiming(0, true, true, false);
}

void TMap::FindChildren()
{
    for (int i = 0; i < kTextCount; ++i)
        mTexts[i] = FindChildOf<TText>(this, kTextNames[i]);
    for (int r = 0; r < kRestaurants; ++r)
        mRestaurantButtons[r] = FindChildOf<TButton>(this, kButtonNames[r]);
}

void TMap::ShowByMode()
{
    bool story = IsStory();
    if (!story)
        ShowWindow(FindChild("play"), false);
    // Each mode's texts must form one contiguous run of indices, so a new text has to go inside
    // its mode's run.
    for (int i = kBestScore; i <= kStoryNameShadow; ++i)
        ShowWindow(mTexts[i], story);
    for (int i = kEasy; i <= kEndlessNameShadow; ++i)
        ShowWindow(mTexts[i], !story);
}

void TMap::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    FindChildren();
    ShowByMode();
    TUserData* data = TUserData::Get();
    if (!data)
        return;
    // A world flag of 1 means unlocked, and only then is that restaurant's button shown.
    for (int r = 1; r <= kRestaurants; ++r)
        SetUpRestaurantButton(r, data->mWorlds[r - 1] == 1);
    if (!IsStory())
        return;
    // Stores the current level again through its setter before the level buttons read it.
    data->SetCurrLevelNum(data->GetCurrLevelNum());
    MakeLevelButtons();
    ChooseRestaurant(static_cast<int>(data->mRestaurant));
}

void TMap::SetUpRestaurantButton(int restaurant, bool shown)
{
    TButton* button = FindChildOf<TButton>(this, kButtonNames[restaurant - 1]);
    if (!button)
        return;
    ShowWindow(button, shown);
    TUserData* data = TUserData::Get();
    // The stored restaurant's button starts toggled, matching the ChooseRestaurant call in
    // PostInit.
    if (data && static_cast<int>(data->mRestaurant) == restaurant)
        button->SetToggled(true);
    // The cloud is hidden once the last restaurant's button is shown.
    if (restaurant == kRestaurants && shown)
        ShowWindow(FindChild("cloud"), false);
}

void TMap::MakeLevelButtons()
{
    for (int level = 1; level <= kLevels; ++level)
        MakeLevelButton(level);
}

void TMap::MakeLevelButton(int level)
{
    TUserData* data = TUserData::Get();
    // Every restaurant reuses the same slot positions: level k takes slot (k-1) mod
    // kLevelsPerRestaurant + 1.
    const TVec2& position = mButtonPositions[(level - 1) % kLevelsPerRestaurant + 1];
    int x = static_cast<int>(position.x);
    int y = static_cast<int>(position.y);
    TString name = TString::Format("level%d", level);
    // Levels past the map level get a locked push button with no command. The others get a radio
    // button whose command sets that level.
    if (level > static_cast<int>(data->GetMapLevel())) {
        RunInWindow(this, TString::Format(kLockedButton, name.CStr(), x, y, "MapLockedButtonGraphics"));
        return;
    }
    // An expert flag of 1 selects the expert look.
    const char* graphics = data->mLevels[level].mExpertFlag == 1 ? "MapExpertButtonGraphics" : "MapGoalButtonGraphics";
    TString number = TString::Format("%d", level);
    RunInWindow(this, TString::Format(kOpenButton, name.CStr(), x, y, graphics, number.CStr(), number.CStr()));
    // The button is found by the name the script just gave it.
    TButton* button = FindChildOf<TButton>(this, name);
    if (!button)
        return;
    if (level == data->GetCurrLevelNum())
        button->SetToggled(true);
    // Only the first open button built while mBeginGroup is set gets style flag 1, because the
    // flag is then cleared.
    if (mBeginGroup) {
        button->SetStyleFlags(1);
        mBeginGroup = false;
    }
}

void TMap::ChooseRestaurant(int restaurant)
{
    if (IsStory()) {
        mChosenRestaurant = restaurant;
        // An out-of-range restaurant clears the name instead of indexing past kStoryNames.
        TString name = restaurant >= 1 && restaurant <= kRestaurants ? Text(kStoryNames[restaurant - 1]) : TString();
        SetTexts(kStoryName, 2, name);
    }
    TUserData* data = TUserData::Get();
    int current = data ? data->GetCurrLevelNum() : 0;
    // The fire and the level buttons show only for this restaurant. Outside story mode,
    // mChosenRestaurant keeps its earlier value.
    mFire->SetVisible(InRestaurant(current, restaurant));
    for (int level = 1; level <= kLevels; ++level)
        ShowWindow(FindChild(TString::Format("level%d", level)), InRestaurant(level, restaurant));
}

void TMap::SetDifficulty(int mode)
{
    // Hides every restaurant button before the script sets load part 2 and swaps to the loader.
    for (TButton* button : mRestaurantButtons)
        ShowWindow(button, false);
    RunInWindow(this, TString::Format(kStartGame, mode));
}

void TMap::StartComicsTimer()
{
    MetricsStartComicScreen();
}

void TMap::Draw()
{
    TBegin2dScope scope;
    mBackground->Draw(TDrawParams(), -1);
    mFire->Draw(TDrawParams(), -1);
}

bool TMap::Animate()
{
    if (TUtils* utils = TUtils::Get())
        utils->TickTimers();
    // The unlock sound plays on any frame that unlocked at least one restaurant.
    if (UnlockRestaurants()) {
        if (TAudioManager* audio = TAudioManager::Get())
            audio->PlaySound(kUnlockSound);
    }
    if (IsStory())
        ShowStoryTexts();
    else
        ShowEndlessTexts();
    PlaceFire();
    // The whole window is marked dirty every frame, since the fire animates and the texts can
    // change.
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
    return true;
}

// The flags are the profile's; its next save keeps them.
bool TMap::UnlockRestaurants()
{
    TUserData* data = TUserData::Get();
    if (!data)
        return false;
    // Story mode unlocks by the highest level reached, endless mode by the current level. A value
    // of 25 sets flags 1 to 3.
    int reached = static_cast<int>(IsStory() ? data->mHighLevel : data->mCurrLevel);
    bool unlocked = false;
    // Flags already set are skipped, so only a new unlock reports true.
    for (int r = 1; r <= ReachableRestaurants(reached); ++r) {
        if (data->mWorlds[r - 1] == 1)
            continue;
        data->mWorlds[r - 1] = 1;
        SetUpRestaurantButton(r, true);
        unlocked = true;
    }
    return unlocked;
}

void TMap::SetTexts(int first, int count, const TString& text)
{
    // Texts come in pairs, text then shadow, which is why callers pass a count of 2.
    for (int i = first; i < first + count; ++i) {
        if (mTexts[i])
            mTexts[i]->SetLabel(text);
    }
}

void TMap::ShowStoryTexts()
{
    TUserData* data = TUserData::Get();
    int level = data->GetCurrLevelNum();
    // A level out of range leaves the texts as they were.
    if (level < 1 || level > kLevels)
        return;
    const TLevelData& record = data->mLevels[level];
    TString best = LabelAndNumber("bestscoremap", static_cast<int>(record.mBestScore));
    // Customers lost adds those lost in the queue and those lost at tables.
    TString lost = LabelAndNumber("customerslostmap", record.mCustomersLostOnQueue + record.mCustomersLostOnTable);
    SetTexts(kBestScore, 2, best);
    SetTexts(kCustomersLost, 2, lost);
}

void TMap::ShowEndlessTexts()
{
    int hovered = 0;
    // The first visible restaurant button not in its normal state counts as hovered. With none,
    // every endless text is cleared.
    for (int r = 1; r <= kRestaurants && !hovered; ++r) {
        TButton* button = mRestaurantButtons[r - 1];
        if (button && button->IsVisibleInTree() && button->GetState() != TButton::kStateNormal)
            hovered = r;
    }
    if (!hovered) {
        SetTexts(kEasy, kEndlessNameShadow - kEasy + 1, TString());
        return;
    }
    TUserData* data = TUserData::Get();
    SetTexts(kEndlessName, 2, Text(kEndlessNames[hovered - 1]));
    // Difficulty d fills the pair at kEasy + 2d, so with d from 0 the easy, normal and hard pairs
    // follow kDifficultyLabels.
    for (int d = 0; d < TUserData::kDifficultyCount; ++d)
        SetTexts(kEasy + 2 * d, 2, LabelAndNumber(kDifficultyLabels[d], data->mEndlessBest[hovered - 1][d]));
}

void TMap::PlaceFire()
{
    TUserData* data = TUserData::Get();
    if (!data || !IsStory()) {
        mFire->SetVisible(false);
        return;
    }
    // The fire sits at the slot of the restaurant level, shifted by fire_off_x and fire_off_y. Out
    // of range, it keeps its last place.
    int place = static_cast<int>(data->mRestaurantLevel);
    if (place >= 1 && place <= kLevelsPerRestaurant)
        mFire->params.transform[2] = At(mButtonPositions[place] + mFireOffset);
    // Visible only when the current level lies in the restaurant chosen on the map.
    mFire->SetVisible(InRestaurant(data->GetCurrLevelNum(), mChosenRestaurant));
}
