#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/math.h"

class TModalWindow;
class TTextLayout;
class TWindow;

// A test-only view of what the screen shows, for checks that look at the running game from
// outside. With OSTRAND_WINDOW_TREE naming a file in the environment, the window manager writes
// the shown windows into that file whenever it is missing (the check deletes it to ask for a new
// one); without the variable nothing is written or looked at.
//
// The file holds one JSON object a line, in drawing order: the modal windows from the bottom of
// the stack up, each followed by its shown windows. Every line has "modal" (the window's modal
// window, 0 at the bottom), "depth", "class", "name" and "rect" (screen coordinates, left, top,
// right, bottom); buttons add "cancel", "default" and "toggled"; texts add "label", "ink" (the
// laid-out text's extent on the screen), "alpha", "colours" (each run's colour, r, g, b, a
// from 0 to 255), "font" (the base font), "size" (the largest run's size in pixels) and "bold"
// (every run bold); images add "alpha" and "picture". A window that draws pictures of its own
// (sprites, not child windows) adds "drawn": each shown one's name and screen rectangle; one that
// draws texts of its own adds "texts", each with the fields of a text window.
std::string DescribeWindowTree(TModalWindow* top);

// The pictures a window draws itself, each named with its rectangle in the window's own
// coordinates; the window hands over a query for them while it lives and an empty one as it goes.
using TDrawnPictures = std::vector<std::pair<std::string, TRect>>;
void SetDrawnPictures(const TWindow* window, std::function<TDrawnPictures()> query);

// The texts a window draws itself, each with its ink's rectangle in the window's own coordinates
// and the alpha it is drawn with; handed over as the pictures are.
struct TDrawnText {
    const TTextLayout* layout;
    TRect ink;
    float alpha;
};
using TDrawnTexts = std::vector<TDrawnText>;
void SetDrawnTexts(const TWindow* window, std::function<TDrawnTexts()> query);
void WriteWindowTreeOnRequest(TModalWindow* top);
