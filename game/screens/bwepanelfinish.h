#pragma once

#include "game/screens/bwpanel.h"

// The end of an endless game: "tryagain", "quit" or "highscores". The buttons' commands set the
// choice and start the exit; when the panel has gone the game's result is committed and the
// choice is carried out.
class TBWEPanelFinish : public TBWPanel {
public:
    // The choices; any other value plays again.
    enum TResult { kPlayAgain = 0, kQuit = 1, kHiscores = 2 };

    TBWEPanelFinish();

    static TWindow* Create() { return new TBWEPanelFinish(); }
    static TWindowCreator ClassId() { return &TBWEPanelFinish::Create; }
    const char* GetClassName() const override { return "TBWEPanelFinish"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }

    void SetEndlessFinishlResult(int result) { mResult = result; }
    int GetResult() const { return mResult; }

protected:
    void ShowButtons(bool show) override;
    void OnLeaving() override;
    std::vector<const char*> GetExitStrings() const override;

private:
    int mResult = kPlayAgain;
};
