#pragma once

#include "game/screens/loadingwindow.h"

// The loading screen between the game's screens (window type "Loader"). It loads the assets of
// the load part chosen with "SetLoadPart" (1 main menu, 2 game, 3 hiscores), then opens that part.
class TLoader : public TLoadingWindow {
public:
    static TWindow* Create() { return new TLoader(); }
    static TWindowCreator ClassId() { return &TLoader::Create; }

    const char* GetClassName() const override { return "TLoader"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }
    void Draw() override;

private:
    TLoader() = default;
    std::shared_ptr<TTexture> GetDialTexture() override;
    void StartLoading() override;
    void FinishLoading() override;
};
