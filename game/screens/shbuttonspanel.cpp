/*
 * Implements the shop's strip of upgrade buttons and the single shop selection it fills. Each
 * mouse event first runs OnMouseMove, which clears the selection and refills it from the hovered
 * button. Presses and releases then go to every listed button, and a release that any button
 * reports as a click opens the buy panel script. Leaving the strip drops every button's hover by
 * testing a far-off point. Creating or destroying a strip clears the selection.
 */
#include "game/screens/shbuttonspanel.h"

#include <algorithm>

#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"
#include "engine/uiscript/windowscript.h"
#include "game/screens/shshopbutton.h"

namespace {

const TPoint kNowhere(-1000, -1000);

}  // namespace

void TSHShopSelection::Clear()
{
    description = TString();
    costText = TString();
    iconPath = TString();
    upgradeIndex = 23;
}

TSHShopSelection& ShopSelection()
{
    // A function-local static: one selection for the whole program, built on first use.
    static TSHShopSelection selection;
    return selection;
}

TSHButtonsPanel::TSHButtonsPanel()
{
    ShopSelection().Clear();
}

TSHButtonsPanel::~TSHButtonsPanel()
{
    ShopSelection().Clear();
}

void TSHButtonsPanel::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    mSprite = TSprite::Create(0);
}

void TSHButtonsPanel::Draw()
{
    if (!mSprite)
        return;
    TBegin2dScope scope;
    mSprite->Draw(TDrawParams(TVec2(0, 0), 1.0f, 1.0f, 0), -1);
}

// A press acts on the button under its own point: the move that brought the pointer there may
// not have come first.
bool TSHButtonsPanel::OnMouseDown(const TPoint& point)
{
    OnMouseMove(point);
    for (TSHShopButton* button : mButtons)
        button->Press();
    return true;
}

bool TSHButtonsPanel::OnMouseUp(const TPoint& point)
{
    OnMouseMove(point);
    bool clicked = false;
    for (TSHShopButton* button : mButtons)
        clicked = button->Release() || clicked;
    TWindowManager* manager = GetWindowManager();
    if (clicked && manager && manager->GetScript())
        manager->GetScript()->DoLuaString("DoModal('scripts/sh_panel_buy.lua')");
    return true;
}

bool TSHButtonsPanel::OnMouseMove(const TPoint& point)
{
    if (TWindowManager* manager = GetWindowManager())
        manager->AddHover(this);
    TSHShopSelection& selection = ShopSelection();
    // Cleared first, so with no button hovered the selection stays empty; when several buttons
    // hover, the last one in the list wins.
    selection.Clear();
    const TDrawParams identity(TVec2(0, 0), 1.0f, 1.0f, 0);
    for (TSHShopButton* button : mButtons) {
        if (!button->UpdateHover(point, identity))
            continue;
        selection.description = button->GetDescription();
        selection.descriptionCopy = button->GetDescription();
        selection.costText = ShopCostText(button->GetCost());
        selection.iconPath = button->GetIconPath();
        selection.upgradeIndex = button->GetUpgradeIndex();
    }
    return true;
}

bool TSHButtonsPanel::OnMouseLeave()
{
    const TDrawParams identity(TVec2(0, 0), 1.0f, 1.0f, 0);
    for (TSHShopButton* button : mButtons)
        button->UpdateHover(kNowhere, identity);
    // Only the description is cleared; the cost, icon and upgrade index of the last hover are
    // kept.
    ShopSelection().description = TString();
    if (TWindowManager* manager = GetWindowManager())
        manager->RemoveHover(this);
    return true;
}

void TSHButtonsPanel::AddButton(TSHShopButton* button)
{
    if (button)
        mButtons.push_back(button);
}

void TSHButtonsPanel::RemoveButton(TSHShopButton* button)
{
    auto it = std::find(mButtons.begin(), mButtons.end(), button);
    if (it != mButtons.end())
        mButtons.erase(it);
}
