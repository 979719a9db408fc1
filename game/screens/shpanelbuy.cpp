/*
 * A modal buy panel that fills its icon, description, cost and frame from the current shop
 * selection, then moves its "panel" child along Bezier curves read from its style. PostInit starts
 * the enter curve; the script's HideBuyPanel switches to the exit curve. Animate advances
 * whichever curve is running each frame, and once the exit curve ends it asks the window script to
 * close the window.
 */
#include "game/screens/shpanelbuy.h"

#include "engine/ui/image.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/text.h"
#include "engine/ui/windowmanager.h"
#include "engine/ui/windowscriptlink.h"
#include "engine/ui/windowstyle.h"
#include "engine/uiscript/windowscript.h"
#include "game/app/resourcemanager.h"
#include "game/app/utils.h"
#include "game/screens/menuwindows.h"
#include "game/screens/shbuttonspanel.h"
#include "game/screens/shshopbutton.h"
#include "game/sim/bezierfunctionunion.h"

namespace {

std::shared_ptr<TTexture> BuyTexture(const TString& path)
{
    TResourceManager* resources = TResourceManager::Get();
    // Null when no resource manager exists.
    return resources ? resources->GetTexture(path) : nullptr;
}

// The panel's frame timer: the shop's own clock, which no game pause stops.
float FrameTime()
{
    TUtils* utils = TUtils::Get();
    if (!utils)
        return 0;
    // Without utils the delta is 0, so the running curve does not advance.
    utils->TickTimers();
    return utils->mTimers[4].GetDelta();
}

}  // namespace

TSHPanelBuy::TSHPanelBuy()
{
    mScriptFunctions.Bind("HideBuyPanel", this, &TSHPanelBuy::HideBuyPanel);
}

TSHPanelBuy::~TSHPanelBuy() = default;

void TSHPanelBuy::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    if (TModalWindow* modal = GetModal())
        modal->SetFocusChild(this);
    mEnter.reset(TBezierFunctionUnion::Create(style.GetString("enter_curve", TString())));
    mExit.reset(TBezierFunctionUnion::Create(style.GetString("exit_curve", TString())));
    SetAnimTiming(0, true, true, false);
}

void TSHPanelBuy::PostInit(const TWindowStyle&)
{
    FillChildren();
    // Children are filled before the enter curve starts, so the first animated frame already shows
    // the selection.
    mCurrent = mEnter.get();
    mCurrent->Start(false);
}

void TSHPanelBuy::FillChildren()
{
    const TSHShopSelection& selection = ShopSelection();
    if (TImage* icon = FindChildOf<TImage>(this, "icon"))
        icon->SetImage(BuyTexture(selection.iconPath), 1.0f);
    if (TText* description = FindChildOf<TText>(this, "text_desc"))
        description->SetLabel(selection.descriptionCopy);
    if (TText* cost = FindChildOf<TText>(this, "text_cost"))
        cost->SetLabel(selection.costText);
    // The same decoration test the shop buttons use, so the panel's frame matches the button's.
    const char* frame = IsShopDecoration(selection.upgradeIndex) ? "ui/buttons/shop_frame_dec" : "ui/buttons/shop_frame";
    if (TImage* image = FindChildOf<TImage>(this, "shop_frame"))
        image->SetImage(BuyTexture(frame), 1.0f);
}

bool TSHPanelBuy::Animate()
{
    float dt = FrameTime();
    if (mCurrent) {
        mCurrent->Advance(dt);
        int x = static_cast<int>(mCurrent->GetValue("x_coord", 0));
        int y = static_cast<int>(mCurrent->GetValue("y_coord", 0));
        if (TWindow* panel = FindChild("panel"))
            panel->SetPosition(x - panel->GetWidth() / 2, y - panel->GetHeight() / 2);
        if (mCurrent->IsFinished()) {
            TWindowManager* manager = GetWindowManager();
            // Which curve ended must be read before mCurrent is cleared; only the end of the exit
            // curve closes the window, while the end of the enter curve just stops the motion.
            bool leaving = mCurrent == mExit.get();
            mCurrent = nullptr;
            if (leaving && manager && manager->GetScript())
                manager->GetScript()->DoLuaString("CloseWindow()");
        }
    }
    // Marks the window manager dirty on every frame, animating or not, and always reports true.
    if (TWindowManager* manager = GetWindowManager())
        manager->SetDirty();
    return true;
}

void TSHPanelBuy::HideBuyPanel()
{
    // Replaces whatever curve is running, even an enter curve that has not finished.
    mCurrent = mExit.get();
    mCurrent->Start(false);
}
