#pragma once

#include "game/screens/loadingwindow.h"

// The first loading window after start-up (window type "StartLoader"): loads the menus' assets
// and closes itself.
class TStartLoader : public TLoadingWindow {
public:
    static TWindow* Create() { return new TStartLoader(); }
    static TWindowCreator ClassId() { return &TStartLoader::Create; }

    const char* GetClassName() const override { return "TStartLoader"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }

private:
    TStartLoader() = default;
    std::shared_ptr<TTexture> GetDialTexture() override;
    void StartLoading() override;
    void FinishLoading() override;
};
