#pragma once

#include <memory>

class TSprite;
class TWindow;

// What the level screen and the shop share as full-screen views of the restaurant.

// Makes the window the animated, focused screen, starts the restaurant's music and returns the
// black sprite over the whole screen that its fades draw. The window's destructor calls
// EndRestaurantScreen.
std::shared_ptr<TSprite> StartRestaurantScreen(TWindow& window);
void EndRestaurantScreen(TWindow& window);

// Draws the sprite holder's sprites, by layer, in a 2-D pass of their own.
void DrawRestaurantSprites();
