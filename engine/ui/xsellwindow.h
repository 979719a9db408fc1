#pragma once

#include "engine/base/string.h"
#include "engine/ui/window.h"

#include <array>

class TXmlNode;

// The maker's other games, laid out by a window script and filled from "xsell/xsell.xml", which a
// distributor may replace. The script calls SetupXSell once the window exists; a game's link text
// presses "xsellbutton<n>", whose script calls LaunchGameLink.
class TXSellWindow : public TWindow
{
public:
    static constexpr int kGames = 7;

    TXSellWindow();
    ~TXSellWindow() override;

    static TWindow* Create() { return new TXSellWindow(); }
    static TWindowCreator ClassId() { return &TXSellWindow::Create; }

    const char* GetClassName() const override { return "TXSellWindow"; }
    bool IsKindOf(TWindowCreator token) const override
    {
        return token == ClassId() || TWindow::IsKindOf(token);
    }

    void SetupXSell();
    // 0 the site, 1 to 7 a game; any other index opens nothing.
    void LaunchGameLink(int index);

private:
    int ReadGames(TXmlNode& root);
    void ReadGame(TXmlNode& game, int number);
    void HideChild(const TString& name);
    void CentreOnCorner(const TString& name);

    // The games' links 1 to 7, then the site's.
    std::array<TString, kGames + 1> mLinks;
};
