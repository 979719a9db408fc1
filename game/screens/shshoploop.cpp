/*
 * Runs the shop window between story levels: a restaurant scene (TSHLevel) behind a black overlay
 * whose alpha follows mFadeValue, and a TSHUpgradesList whose buttons sit in the buttons panel.
 * Animate drives it all. With no scene it calls Leave, which on the first frame or on a rebuild
 * calls Build. Build starts a fade-in, after which UpdateShopping runs each frame until a
 * script-bound action calls StartFadeOut. When the fade-out reaches full black, EndFadeOut deletes
 * the list and scene, so the same Animate call reaches Leave and takes the chosen exit.
 */
#include "game/screens/shshoploop.h"

#include "engine/files/xmlnode.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/platform/platform.h"
#include "engine/system/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/text.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"
#include "engine/uiscript/windowscript.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/app/utils.h"
#include "game/screens/menuwindows.h"
#include "game/screens/metrics.h"
#include "game/screens/restaurantscreen.h"
#include "game/screens/shbuttonspanel.h"
#include "game/screens/shlevel.h"
#include "game/screens/shpaneltutorial.h"
#include "game/screens/shupgradeslist.h"
#include "game/sim/bwflytext.h"
#include "game/sim/gametext.h"

namespace {


TUserData& ShopData()
{
    // Dereferences the user data singleton without a check, so it must exist whenever the shop
    // runs.
    return *TUserData::Get();
}

void ClearSpriteHolder()
{
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->Clear();
}

void PlayShopSound(const char* name)
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound(name);
}

void ShowMessage(const char* label)
{
    // The fly text is not kept here. Animate updates and flushes fly texts through TBWFlyText's
    // static calls, and the destructor removes any that are left with DeleteAll.
    new TBWFlyText(50000, GameText(label), TVec2(400, 250), "config/curves/fx_message_shop.xml", TVec2(200, 200));
}

}  // namespace

TSHShopLoop::TSHShopLoop()
{
    ClearSpriteHolder();
    // Exposes the five actions to the window's scripts under these names.
    mScriptFunctions.Bind("ToMenu", this, &TSHShopLoop::ToMenu);
    mScriptFunctions.Bind("ToGame", this, &TSHShopLoop::ToGame);
    mScriptFunctions.Bind("RollLeft", this, &TSHShopLoop::RollLeft);
    mScriptFunctions.Bind("RollRight", this, &TSHShopLoop::RollRight);
    mScriptFunctions.Bind("Upgrade", this, &TSHShopLoop::Upgrade);
}

TSHShopLoop::~TSHShopLoop()
{
    EndRestaurantScreen(*this);
    delete mList;
    delete mScene;
    if (mButtonsPanel)
        mButtonsPanel->ClearButtons();
    TBWFlyText::DeleteAll();
}

void TSHShopLoop::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    // The returned sprite is the fade curtain: PostDraw draws it and Animate sets its alpha.
    mOverlay = StartRestaurantScreen(*this);
    MetricsStartUpgradeScreen();
    TResourceManager* resources = TResourceManager::Get();
    TPlatform* platform = GetPlatform();
    if (resources && platform && platform->GetPlatformWin32())
        platform->SetCursor(resources->GetPermanentTexture("cursor/arrow"), 1, 1, false);
}

void TSHShopLoop::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    mButtonsPanel = FindChildOf<TSHButtonsPanel>(this, "shbuttonspanel");
    mTutorialPanel = FindChildOf<TSHPanelTutorial>(this, "bwpaneltutorialsh");
    mLeftArrow = FindChildOf<TButton>(this, "left_arrow");
    mRightArrow = FindChildOf<TButton>(this, "right_arrow");
    mToMenu = FindChildOf<TButton>(this, "tomainmenu");
    mContinue = FindChildOf<TButton>(this, "continue");
    mDescription = FindChildOf<TText>(this, "description");
    mCash = FindChildOf<TText>(this, "cash");
}

void TSHShopLoop::Draw()
{
    DrawRestaurantSprites();
}

void TSHShopLoop::PostDraw()
{
    // At fade 0 the curtain is fully clear and is skipped; at 1 it covers the screen.
    if (mFadeValue <= 0 || !mOverlay)
        return;
    TBegin2dScope scope;
    mOverlay->Draw(TDrawParams(), -1);
}

void TSHShopLoop::Build()
{
    // Build runs from Leave once the scene is gone, both on the first frame and after each rebuild
    // fade.
    mExitAction = kExitRebuild;
    ClearSpriteHolder();
    mScene = new TSHLevel();
    mList = new TSHUpgradesList(mButtonsPanel);
    UpdateArrows();
    StartTutorial();
    // The fade starts fully opaque and Animate lowers it by mFadeSpeed per second, so at the
    // default 2.0 the fade-in lasts half a second, for example five frames of dt 0.1.
    mFadeValue = 1;
    mFadingIn = true;
    mFadingOut = false;
}

// The shop explains itself once, before the third level of the story.
void TSHShopLoop::StartTutorial()
{
    // The leave buttons stay hidden only while the tutorial panel is shown, since UpdateShopping
    // shows them again every frame once it is not.
    if (mTutorialPanel && mTutorialPanel->StartShopTutorial(mList))
        ShowLeaveButtons(false);
}

bool TSHShopLoop::Animate()
{
    TUtils* utils = TUtils::Get();
    float dt = 0;
    if (utils) {
        utils->TickTimers();
        // Timer 0's delta is the frame time; without utils dt stays 0 and neither the fades nor
        // the scene advance.
        dt = utils->mTimers[0].GetDelta();
    }
    TBWFlyText::ForEach([](TBWFlyText* text) { text->Update(); });
    TBWFlyText::Flush();
    if (mFadingIn) {
        mFadeValue -= mFadeSpeed * dt;
        if (mFadeValue <= 0) {
            mFadeValue = 0;
            EndFadeIn();
        }
    } else if (mFadingOut) {
        mFadeValue += mFadeSpeed * dt;
        if (mFadeValue >= 1) {
            mFadeValue = 1;
            EndFadeOut();
        }
    } else if (mScene) {
        UpdateShopping(dt);
    }
    mOverlay->params.alpha = mFadeValue;
    // The scene is null before the first Build and right after EndFadeOut; that is what triggers
    // the exit or the rebuild.
    if (!mScene)
        Leave();
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
    return true;
}

// "story_new_upgrades" needs a button, so the two messages never fly together.
void TSHShopLoop::EndFadeIn()
{
    mFadingIn = false;
    if (!mList)
        return;
    if (mList->HasNewUpgrades())
        ShowMessage("story_new_upgrades");
    // An empty strip means no upgrade is left to offer after unsold ones were dropped.
    if (mList->GetButtonCount() == 0)
        ShowMessage("all_upgrades_purchased");
}

void TSHShopLoop::EndFadeOut()
{
    mFadingOut = false;
    delete mList;
    // Nulling both pointers makes the rest of this Animate call reach Leave.
    mList = nullptr;
    delete mScene;
    mScene = nullptr;
    if (mButtonsPanel)
        mButtonsPanel->ClearButtons();
    ClearSpriteHolder();
}

void TSHShopLoop::UpdateShopping(float dt)
{
    mScene->Update(dt);
    mList->Update(dt);
    if (mDescription)
        mDescription->SetLabel(ShopSelection().description);
    if (mCash)
        mCash->SetLabel(TString::Format("Cash: %d", mList->GetCash()));
    UpdateArrows();
    if (!mTutorialPanel || !mTutorialPanel->IsShown())
        ShowLeaveButtons(true);
}

void TSHShopLoop::Leave()
{
    // The game exit swaps in the game loop script, and the menu exit sets load part 1 and swaps in
    // the loader. Any other value, including kExitRebuild, builds the shop again.
    switch (mExitAction) {
    case kExitToGame:
        RunScript("SwapToModal('scripts/bw_game_loop.lua')");
        break;
    case kExitToMenu:
        if (TUtils* utils = TUtils::Get())
            utils->SetLoadPart(1);
        RunScript("SwapToModal('scripts/loader.lua')");
        break;
    default:
        Build();
        break;
    }
}

void TSHShopLoop::UpdateArrows()
{
    // Arrows appear only when the strip overflows: 7 buttons with room for 5 show them, 5 do not.
    // A shop file without a maximum reads 0, so then any button shows them.
    bool roll = mList && mList->GetButtonCount() > mList->GetMaxButtons();
    ShowWindow(mLeftArrow, roll);
    ShowWindow(mRightArrow, roll);
}

void TSHShopLoop::ShowLeaveButtons(bool show)
{
    ShowWindow(mToMenu, show);
    ShowWindow(mContinue, show);
}

void TSHShopLoop::StartFadeOut(int exitAction)
{
    mExitAction = exitAction;
    // The fade-out starts from a clear curtain, whatever point the fade-in had reached.
    mFadeValue = 0;
    mFadingIn = false;
    mFadingOut = true;
}

// The visit's purchases stay in the working record, which the next level chosen replaces.
void TSHShopLoop::ToMenu()
{
    StartFadeOut(kExitToMenu);
    ShopData().SaveProgress();
}

void TSHShopLoop::ToGame()
{
    // Purchases are committed at once, before the fade, even though Leave only runs when the fade
    // ends.
    TSHUpgradesList::CommitPurchases();
    StartFadeOut(kExitToGame);
    // The continue button stays hidden through the fade because UpdateShopping, which would show
    // it again, does not run while fading out.
    ShowWindow(mContinue, false);
}

void TSHShopLoop::RollLeft()
{
    if (mList)
        mList->RollLeft();
}

void TSHShopLoop::RollRight()
{
    if (mList)
        mList->RollRight();
}

void TSHShopLoop::Upgrade()
{
    if (mList)
        mList->Upgrade();
}

bool TSHShopLoop::OnKeyDown(uint8_t key, int)
{
    // Every key reports handled; only 'R' in cheat mode does anything.
    if (!IsEnabled("cheatmode") || key != 'R')
        return true;
    TResourceManager* resources = TResourceManager::Get();
    resources->ClearXmlCache();
    resources->PreloadConfigFiles();
    // The config caches are reloaded either way; only with a scene does the reload also rebuild
    // the shop through a fade.
    if (mScene) {
        // Re-applies the current level number through its setter before the rebuild.
        ShopData().SetCurrLevelNum(ShopData().GetCurrLevelNum());
        StartFadeOut(kExitRebuild);
    }
    PlayShopSound("audio/sfx/game_interface/cheat.ogg");
    return true;
}

void TSHShopLoop::RunScript(const char* text)
{
    TWindowManager* manager = GetWindowManager();
    // The script text is dropped silently when there is no window manager or script.
    if (manager && manager->GetScript())
        manager->GetScript()->DoLuaString(text);
}
