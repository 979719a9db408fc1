#pragma once

#include "engine/base/string.h"
#include "engine/ui/window.h"
#include "game/app/gamescript.h"

class TImage;
class TQxHiscores;
class TText;

// The hiscore screen (window type "HiscoreWindow"), laid out by its script: the player's local
// table of the current game mode and, on request, the online table of a category, fetched through
// the profile manager's hiscore client and polled once a frame. "submit" opens the submit dialog.
class THiscore : public TWindow {
public:
    enum { kLocal = 0, kWaitTables = 1, kWaitScores = 2, kOnline = 4, kError = 5 };
    static constexpr int kRows = 10;

    THiscore();
    ~THiscore() override;

    static TWindow* Create() { return new THiscore(); }
    static TWindowCreator ClassId() { return &THiscore::Create; }

    const char* GetClassName() const override { return "THiscore"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void PostInit(const TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    bool Animate() override;

    // After a submission: the online tables, with the congratulation or the note that the score
    // did not qualify.
    void ShowGlobal(bool accepted);

    // Also script functions.
    int GetState() { return mState; }
    bool ScoreAvailable();
    void UpdateText();
    void LaunchPrivacyPolicy();
    void LaunchKorvane();

    int GetFirstRow() const { return mFirstRow; }
    int GetCategory() const { return mCategory; }

private:
    void BindRows();
    void HideAll();
    void ShowGameMode();
    void ShowPanels();
    void ShowOnlineInfo();
    void FillRows();
    int PrepareOnlineRows();
    int PrepareLocalRows();
    void FillRow(int i, bool local);
    void RunCommand(const TString& name);
    void ChangeGameMode(int step);
    void ChangeCategory(int step);
    void RequestCategoryScores();
    void OpenSubmit();
    void Refresh();

    int mState = kLocal;
    int mResult = 0;
    TQxHiscores* mHiscores = nullptr;
    TString mError;
    int mCategory = 0;
    int mFirstRow = 0;
    TText* mNames[kRows] = {};
    TText* mScores[kRows] = {};
    TText* mRanks[kRows] = {};
    TImage* mMarkers[kRows] = {};
    TText* mGameMode = nullptr;
    TGameScriptFunctions mScriptFunctions;
};
