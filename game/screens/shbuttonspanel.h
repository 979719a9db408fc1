#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/string.h"
#include "engine/ui/window.h"

class TSHShopButton;
class TSprite;

// Which upgrade button the mouse is over, shared by the strip, the shop screen and the buy panel.
// The description copy outlives clearing, so the buy panel still has the text of the last button
// hovered once the mouse has moved onto the panel.
struct TSHShopSelection {
    TString description;
    TString descriptionCopy;
    TString costText;
    TString iconPath;
    int32_t upgradeIndex = 23;

    void Clear();
};

TSHShopSelection& ShopSelection();

// The shop's strip of upgrade buttons: draws them, hands them the mouse, publishes the hovered
// one in the shop selection and opens the buy panel when one is clicked. The upgrade list owns
// the buttons; the panel only lists them.
class TSHButtonsPanel : public TWindow {
public:
    TSHButtonsPanel();
    ~TSHButtonsPanel() override;

    static TWindow* Create() { return new TSHButtonsPanel(); }
    static TWindowCreator ClassId() { return &TSHButtonsPanel::Create; }
    const char* GetClassName() const override { return "TSHButtonsPanel"; }
    bool IsKindOf(TWindowCreator token) const override { return token == ClassId() || TWindow::IsKindOf(token); }

    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // A null button is ignored.
    void AddButton(TSHShopButton* button);
    // Takes the first entry of the button out; deletes nothing.
    void RemoveButton(TSHShopButton* button);
    void ClearButtons() { mButtons.clear(); }

    const std::shared_ptr<TSprite>& GetSprite() const { return mSprite; }
    const std::vector<TSHShopButton*>& GetButtons() const { return mButtons; }

private:
    std::shared_ptr<TSprite> mSprite;
    std::vector<TSHShopButton*> mButtons;
};
