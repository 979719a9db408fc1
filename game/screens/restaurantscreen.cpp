/*
 * Shared setup and drawing for the full-screen restaurant views. StartRestaurantScreen builds the
 * black overlay sprite, makes the window animate and take focus in its modal, starts the current
 * restaurant's music and registers the fly-text drawing. EndRestaurantScreen removes that
 * registration, and DrawRestaurantSprites draws the sprite holder in its own 2-D pass.
 */
#include "game/screens/restaurantscreen.h"

#include "engine/graphics/drawparams.h"
#include "engine/graphics/renderer.h"
#include "engine/graphics/sprite.h"
#include "engine/ui/modalwindow.h"
#include "game/app/audiomanager.h"
#include "game/app/resourcemanager.h"
#include "game/app/spriteholder.h"
#include "game/app/userdata.h"
#include "game/sim/bwflytext.h"

std::shared_ptr<TSprite> StartRestaurantScreen(TWindow& window)
{
    TResourceManager* resources = TResourceManager::Get();
    auto overlay = TSprite::Create(0, resources ? resources->GetTexture("ui/surfaces/black") : nullptr);
    overlay->params = TDrawParams(TVec2(400, 300), 1.0f, 400.0f, 0);
    window.SetAnimTiming(0, true, true, false);
    if (TModalWindow* modal = window.GetModal())
        modal->SetFocusChild(&window);
    if (TAudioManager* audio = TAudioManager::Get())
        audio->PlayRestaurantMusic(static_cast<int>(TUserData::Get()->mRestaurant) - 1);
    // The screen check reads the fly texts over the restaurant from the window tree.
    SetDrawnTexts(&window, TBWFlyText::Shown);
    return overlay;
}

void EndRestaurantScreen(TWindow& window)
{
    SetDrawnTexts(&window, nullptr);
}

void DrawRestaurantSprites()
{
    TRenderer* renderer = TRenderer::Instance();
    TSpriteHolder* holder = TSpriteHolder::Get();
    // Nothing is drawn when either object is missing or the 2-D pass fails to begin, and End2d
    // runs only after a successful Begin2d.
    if (!renderer || !holder || !renderer->Begin2d())
        return;
    holder->Draw();
    renderer->End2d();
}
