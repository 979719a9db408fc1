/*
 * Runs the restaurant's play screen as a window. It owns the current level, the score system and a
 * full-screen fade sprite, and binds its level-flow methods for the panel scripts. Each frame
 * ticks the timers and goes through one of three phases: clearing the fade before play and then
 * opening the start panel, covering the screen after a leave and then deleting the level, or
 * updating the level until it finishes and EndLevel opens the result panel. With no level,
 * RunNextStep acts on mNextStep: shop, comic, loader or StartLevel. The script-bound methods and
 * the developer keys set the step and call LeaveLevel.
 */
#include "game/sim/bwgameloop.h"

#include <algorithm>

#include "engine/data/gamestate.h"
#include "engine/files/archive.h"
#include "engine/files/xmlnode.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "engine/ui/image.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"
#include "game/app/audiomanager.h"
#include "game/app/notices.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/app/utils.h"
#include "game/screens/bwepanelupgrade.h"
#include "game/screens/bwpanelstars.h"
#include "game/screens/bwpanelstatus.h"
#include "game/screens/bwpaneltutorial.h"
#include "game/screens/menuwindows.h"
#include "game/screens/metrics.h"
#include "game/screens/restaurantscreen.h"
#include "game/sim/bwfxcrowd.h"
#include "game/sim/bwlevel.h"
#include "game/sim/bwscoresys.h"

namespace {

constexpr int kLastLevel = TUserData::kLevelCount;

TUserData& LoopData()
{
    // Every step of the loop reads and writes this one user-data instance.
    return *TUserData::Get();
}

bool IsStory()
{
    // Mode 0 is the story; EndLevel stores the other modes' best scores at slot mode - 1.
    return LoopData().GetCurrGameMode() == 0;
}

void PlayLoopSound(const char* name)
{
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlaySound(name);
}

// The studio audience celebrates as for a won level.
void CheerWin()
{
    if (!TBWFXCrowd::IsStudio())
        return;
    TBWFXCrowd* crowd = TBWFXCrowd::Get();
    crowd->ReactToExpert();
    crowd->LaunchHats(7);
    crowd->PlayBigApplause();
}

}  // namespace

TBWGameLoop::TBWGameLoop()
{
    // Drops sprites left from a previous screen before the score system and the level add theirs.
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->Clear();
    TBWScoreSys::Create();
    // The panel scripts call these names to leave the level a given way.
    mScriptFunctions.Bind("NextLevel", this, &TBWGameLoop::NextLevel);
    mScriptFunctions.Bind("ResetLevel", this, &TBWGameLoop::ResetLevel);
    mScriptFunctions.Bind("ToMainMenu", this, &TBWGameLoop::ToMainMenu);
    mScriptFunctions.Bind("ToHighscore", this, &TBWGameLoop::ToHighscore);
    mScriptFunctions.Bind("EndlessUpgrade", this, &TBWGameLoop::EndlessUpgrade);
}

TBWGameLoop::~TBWGameLoop()
{
    // The restaurant screen ends before the level and score system it draws go away.
    EndRestaurantScreen(*this);
    delete mLevel;
    mLevel = nullptr;
    TBWScoreSys::Destroy();
    mFadeSprite.reset();
}

void TBWGameLoop::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    mFadeSprite = StartRestaurantScreen(*this);
}

void TBWGameLoop::PostInit(const TWindowStyle& style)
{
    // Any panel not found stays null, and every use checks it.
    mStatusPanel = FindChildOf<TBWPanelStatus>(this, "bwpanelstatus");
    mStarsPanel = FindChildOf<TBWPanelStars>(this, "bwpanelstars");
    mTutorialPanel = FindChildOf<TBWPanelTutorial>(this, "bwpaneltutorial");
    TWindow::PostInit(style);
    mUnderPause = FindChildOf<TImage>(this, "underpause");
    mPauseButton = FindChild("pause");
    ShowPause(false);
}

void TBWGameLoop::Draw()
{
    DrawRestaurantSprites();
}

void TBWGameLoop::PostDraw()
{
    // The fade is drawn over everything else only while it covers part of the screen.
    if (mFadeAlpha > 0 && mFadeSprite)
        mFadeSprite->Draw(TDrawParams(), -1);
}

bool TBWGameLoop::Animate()
{
    OnFrame();
    return true;
}

bool TBWGameLoop::OnMouseDown(const TPoint& point)
{
    // A press hides the pause button; the release shows it again unless the level is still fading
    // in.
    ShowPause(false);
    if (mTutorialPanel)
        mTutorialPanel->Animate();
    if (mLevel) {
        // The press acts on what is under its own point: the object under the last move may have
        // been locked then and unlocked since, and a press without a move before it has no move.
        mLevel->OnMouseMove(point);
        mLevel->OnMouseDown();
    }
    return true;
}

bool TBWGameLoop::OnMouseUp(const TPoint&)
{
    if (!mFadingIn)
        ShowPause(true);
    if (mLevel)
        mLevel->OnMouseUp();
    return true;
}

bool TBWGameLoop::OnMouseMove(const TPoint& point)
{
    if (mLevel)
        mLevel->OnMouseMove(point);
    return true;
}

bool TBWGameLoop::OnKeyDown(uint8_t key, int)
{
    OnKey(key);
    return true;
}

// The pause button and the picture in its place: one of the two shows.
void TBWGameLoop::ShowPause(bool show)
{
    if (mPauseButton) {
        uint32_t flags = mPauseButton->GetFlags();
        mPauseButton->SetFlags(show ? flags | kWindowShown : flags & ~kWindowShown);
    }
    if (mUnderPause)
        mUnderPause->SetAlpha(show ? 0.0f : 1.0f);
}

void TBWGameLoop::RunScript(const char* text)
{
    TWindowManager* manager = GetWindowManager();
    if (manager && manager->GetScript())
        manager->GetScript()->DoLuaString(text);
}

void TBWGameLoop::OnFrame()
{
    TUtils* utils = TUtils::Get();
    utils->TickTimers();
    // 0 while the game is paused.
    float dt = utils->mTimers[TUtils::kGameTimer].GetDelta();
    // The game stays paused until the start panel closes, so the fades run on the timer that
    // nothing pauses.
    float fadeDt = utils->mTimers[0].GetDelta();
    if (mFadingIn) {
        // True on the frame the fade is fully clear; the start panel opens then, and the pause
        // button waits for a level frame.
        if (FadeOutStep(fadeDt)) {
            mFadingIn = false;
            RunScript(IsStory() ? "DoModal('scripts/bw_panel_start.lua')" : "DoModal('scripts/bwe_panel_start.lua')");
            mPausePending = true;
        }
    } else if (mLeaving) {
        if (FadeInStep(fadeDt)) {
            mLeaving = false;
            // The screen is fully covered when the level goes, and the same frame's RunNextStep
            // below acts on mNextStep.
            delete mLevel;
            mLevel = nullptr;
            if (TSpriteHolder* holder = TSpriteHolder::Get())
                holder->Clear();
        }
    } else if (mLevel) {
        // The pause button is shown once, on the first level frame on which it is not visible in
        // the tree.
        if (mPauseButton && !mPauseButton->IsVisibleInTree() && mPausePending) {
            ShowPause(true);
            mPausePending = false;
        }
        // While the tutorial panel is shown, a finished level keeps updating instead of ending.
        if (mLevel->IsFinished() && !(mTutorialPanel && mTutorialPanel->IsShown()))
            EndLevel();
        else
            mLevel->Update(dt);
    }
    if (!mLevel)
        RunNextStep();
    // The window manager redraws every frame.
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
}

// Runs on every frame on which the level is finished; the panel it opens stops the loop's frames.
void TBWGameLoop::EndLevel()
{
    TUserData& data = LoopData();
    uint32_t score = data.GetLevelScore();
    // An endless level always completes: it plays the expert sting and raises the best score for
    // this restaurant and mode.
    if (!IsStory()) {
        MetricsReportLevelComplete(0);
        PlayLoopSound("audio/music/stings/level_expert.ogg");
        RunScript("DoModal('scripts/bwe_panel_finish.lua')");
        data.RaiseEndlessBest(static_cast<int>(data.mRestaurant), data.GetCurrGameMode() - 1, static_cast<int>(score));
        data.SaveEndlessScores();
    } else if (score >= static_cast<uint32_t>(data.GetLevelGoal())) {
        data.CommitLevelResult();
        bool expert = score >= static_cast<uint32_t>(data.GetLevelExpert());
        PlayLoopSound(expert ? "audio/music/stings/level_expert.ogg" : "audio/music/stings/level_goal.ogg");
        MetricsReportLevelComplete(0);
        RunScript("DoModal('scripts/bw_panel_win.lua')");
    } else {
        MetricsReportLevelComplete(1);
        PlayLoopSound("audio/music/stings/level_bad.ogg");
        RunScript("DoModal('scripts/bw_panel_fail.lua')");
    }
}

void TBWGameLoop::RunNextStep()
{
    switch (mNextStep) {
    case kShop:
        RunScript("SwapToModal('scripts/sh_shop_loop.lua')");
        break;
    // The comic script is named by the step, e.g. step 3 opens comic_3_1.lua; the last comic also
    // sets the current level back to 1.
    case 2: case 3: case 4: case 5: case kLastComic:
        if (mNextStep == kLastComic)
            LoopData().SetCurrLevelNum(1);
        RunScript(TString::Format("SwapToModal('scripts/comic_%d_1.lua')", mNextStep).CStr());
        MetricsStartComicScreen();
        break;
    case kMainMenu:
    case kHiscores:
        // The loader gets part 1 for the main menu and part 3 for the high scores.
        TUtils::Get()->SetLoadPart(mNextStep == kMainMenu ? 1 : 3);
        RunScript("SwapToModal('scripts/loader.lua')");
        break;
    default:
        StartLevel();
        break;
    }
}

void TBWGameLoop::StartLevel()
{
    // A level whose data is damaged is not played: the player is told and goes back to the menu.
    if (!LoopData().IsLevelPlayable()) {
        PostNotice("damageddata", MissingFileSource(LoopData().GetLevelFile()));
        mNextStep = kMainMenu;
        RunNextStep();
        return;
    }
    // A leave that sets no step, as ResetLevel's, comes back to RunNextStep with kStartLevel.
    mNextStep = kStartLevel;
    // The game stays paused until the start panel closes.
    RunScript("SetGamePause(true)");
    if (TSpriteHolder* holder = TSpriteHolder::Get())
        holder->Clear();
    TBWScoreSys::Get()->Load();
    mLevel = new TBWLevel();
    TString key = ChooseTutorial();
    TUserData& data = LoopData();
    TLevelData& record = data.GetWorkingRecord();
    record.mCustomersTotal = record.mCustomersLostOnTable = record.mCustomersLostOnQueue = 0;
    // -1 unless a story tutorial starts below, which sets 0.
    data.mTutorial = -1;
    if (!key.IsEmpty() && IsStory() && mTutorialPanel) {
        data.mTutorial = 0;
        mTutorialPanel->StartTutorial(key, mLevel);
        mTutorialPanel->HoldArrowSprites();
    }
    BeginLevelScreen();
}

TString TBWGameLoop::ChooseTutorial()
{
    TUserData& data = LoopData();
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* levels = FindRootChild(resources ? resources->GetXml("config/levels/tutorial.xml") : nullptr, "levels");
    // The config key is "level" plus the level number, e.g. "level7".
    TString key = levels ? levels->GetAttribute(TString::Format("level%d", data.GetCurrLevelNum()).CStr()) : TString();
    // The first level of a restaurant, or a flame tutorial already shown, keeps the config's key.
    if (data.mRestaurantLevel == 1 || data.mFlamesTutorialShown == 1)
        return key;
    const int32_t* current = data.mLevels[data.GetCurrLevelNum()].mUpgrades;
    const int32_t* previous = data.mPreviousRecord.mUpgrades;
    // A super flame is new when its upgrade differs from the previous record's.
    bool leftNew = current[TBWLevel::kFlamesLeft] != previous[TBWLevel::kFlamesLeft];
    bool rightNew = current[TBWLevel::kFlamesRight] != previous[TBWLevel::kFlamesRight];
    // Each choice of a flame tutorial marks it shown; a new flame that chooses none does not.
    auto choose = [&key, &data](const char* flameKey) {
        key = flameKey;
        data.mFlamesTutorialShown = 1;
    };
    // Later choices overwrite earlier ones: with both flames new and neither at 1, the key ends as
    // super_flame_both. With only the left one new and the right at 0, it is super_flame_left.
    if (leftNew && current[TBWLevel::kFlamesRight] != 1)
        choose("super_flame_left");
    if (rightNew && current[TBWLevel::kFlamesLeft] != 1)
        choose("super_flame_right");
    if (leftNew && rightNew)
        choose("super_flame_both");
    return key;
}

void TBWGameLoop::BeginLevelScreen()
{
    // The screen starts fully covered, and OnFrame clears it before play.
    SetFadeAlpha(1.0f);
    mFadingIn = true;
    mLeaving = false;
    if (mStatusPanel)
        mStatusPanel->SlideIn();
    if (!IsStory() && mStarsPanel)
        mStarsPanel->SlideIn();
    ShowPause(false);
}

void TBWGameLoop::LeaveLevel()
{
    // The fade starts clear and OnFrame covers the screen before the level is deleted.
    SetFadeAlpha(0.0f);
    mFadingIn = false;
    mLeaving = true;
    if (!IsStory()) {
        // Endless play resets the goal and asks for a new upgrade offer before its next level.
        LoopData().mGoal = 0;
        TBWEPanelUpgrade::RequestNewOffer();
    }
    if (mStatusPanel)
        mStatusPanel->SlideOut();
    if (mStarsPanel)
        mStarsPanel->SlideOut();
    if (mTutorialPanel)
        mTutorialPanel->Hide();
}

void TBWGameLoop::NextLevel()
{
    TUserData& data = LoopData();
    int level = data.GetCurrLevelNum();
    int inRestaurant = static_cast<int>(data.mRestaurantLevel);
    int restaurant = static_cast<int>(data.mRestaurant);
    // The last level goes to the last comic. The last level of restaurants 2 to 4 goes to the next
    // restaurant's comic, e.g. restaurant 3 to step 4. Other restaurants' last levels go to
    // kFirstComic, level 1 straight to the next level, and any other level to the shop.
    if (level == kLastLevel)
        mNextStep = kLastComic;
    else if (inRestaurant == TUserData::kLevelsPerRestaurant)
        mNextStep = restaurant >= 2 && restaurant <= 4 ? restaurant + 1 : kFirstComic;
    else
        mNextStep = level == 1 ? kStartLevel : kShop;
    data.SetHighLevel(static_cast<uint32_t>(level + 1), false);
    data.SetCurrLevelNum(level + 1);
    // The level just played was committed when it was won; what is current now is the next
    // level's fresh record, whose zero counts must not overwrite that level's stored one. The
    // new current and highest levels are kept all the same.
    if (level != kLastLevel) {
        data.ComputeTotalScore();
        data.SubmitScores();
        data.SaveProfile();
    }
    LeaveLevel();
    if (TGameState* state = GetGameState())
        state->SetStateInt("LatestLevelStory", static_cast<int>(IsStory() ? data.mHighLevel : data.mCurrLevel));
}

void TBWGameLoop::ResetLevel(bool commit)
{
    if (commit) {
        MetricsReportLevelComplete(3);
        LoopData().SetCurrLevelNum(LoopData().GetCurrLevelNum());
    }
    LeaveLevel();
}

void TBWGameLoop::PreviousLevel()
{
    mNextStep = kStartLevel;
    // The step is set to kStartLevel, so the leave replays the level before the current one.
    LoopData().SetCurrLevelNum(LoopData().GetCurrLevelNum() - 1);
    LeaveLevel();
}

void TBWGameLoop::ToMainMenu()
{
    MetricsReportLevelComplete(2);
    mNextStep = kMainMenu;
    LeaveLevel();
    // Progress is saved after the leave has been set going.
    LoopData().SaveProgress();
}

void TBWGameLoop::ToHighscore()
{
    mNextStep = kHiscores;
    LeaveLevel();
    LoopData().SaveProgress();
}

void TBWGameLoop::OnKey(uint8_t key)
{
    if (!IsEnabled("cheatmode"))
        return;
    if (key == 'R') {
        TResourceManager* resources = TResourceManager::Get();
        // Reloads the XML cache, the config files and the curve sets, then resets a running level,
        // committing in story play.
        resources->ClearXmlCache();
        resources->PreloadConfigFiles();
        resources->ReloadCurveSets();
        // The endless restart keeps the game going rather than selecting the level afresh, so
        // the path kept from the old cache is selected here, with or without a level.
        LoopData().SelectPathElement();
        if (!mLevel)
            return;
        ResetLevel(IsStory());
    } else if (!mLevel || !OnLevelKey(key)) {
        return;
    }
    PlayLoopSound("audio/sfx/game_interface/cheat.ogg");
}

// The developer keys that act on the running level; false for any other key.
bool TBWGameLoop::OnLevelKey(uint8_t key)
{
    TUserData& data = LoopData();
    TLevelData& record = data.GetWorkingRecord();
    auto setScore = [&record](uint32_t score) {
        record.mLevelScore = score;
        // The best score is only raised, never lowered.
        record.mBestScore = std::max(record.mBestScore, score);
    };
    switch (key) {
    // N commits the result as it stands; M first sets the expert score.
    case 'N': data.CommitLevelResult(); NextLevel(); break;
    case 'M':
        setScore(static_cast<uint32_t>(data.GetLevelExpert()));
        data.CommitLevelResult();
        NextLevel();
        break;
    case 'X': setScore(1000000); break;
    case 'B': PreviousLevel(); break;
    case 'T': data.SetLevelTime(0); break;
    case 'G': setScore(static_cast<uint32_t>(data.GetLevelGoal())); break;
    case 'E': setScore(static_cast<uint32_t>(data.GetLevelExpert())); break;
    case 'S': record.mEndlessAllowance = 5; break;
    case '1': mLevel->ChangeAllMoods(-1); break;
    case '2': mLevel->ChangeAllMoods(1); break;
    case 'A': CheerWin(); break;
    default: return false;
    }
    return true;
}

// Each upgrade is paid with a credit the level earned; without one the call buys nothing.
void TBWGameLoop::EndlessUpgrade(int index)
{
    if (!mLevel)
        return;
    // Credits are checked here; without one the upgrade is logged and skipped.
    if (TUserData::Get()->mEndlessUpgradeCredits <= 0) {
        Log("Endless upgrade %d not applied: no upgrade credit left", index);
        return;
    }
    mLevel->ApplyEndlessUpgrade(index);
}

void TBWGameLoop::SetFadeAlpha(float alpha)
{
    mFadeAlpha = alpha;
    if (mFadeSprite)
        mFadeSprite->params.alpha = alpha;
}

bool TBWGameLoop::FadeOutStep(float dt)
{
    // e.g. a speed of 2 and a step of 0.1 take alpha from 1 to 0.8.
    float alpha = mFadeAlpha - mFadeSpeed * dt;
    SetFadeAlpha(alpha <= 0 ? 0.0f : alpha);
    // True on the step that reaches 0, with alpha clamped there; FadeInStep does the same at 1.
    return alpha <= 0;
}

bool TBWGameLoop::FadeInStep(float dt)
{
    float alpha = mFadeAlpha + mFadeSpeed * dt;
    SetFadeAlpha(alpha >= 1 ? 1.0f : alpha);
    return alpha >= 1;
}
