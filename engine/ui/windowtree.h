#pragma once

#include <string>

class TModalWindow;

// A test-only view of what the screen shows, for checks that look at the running game from
// outside. With OSTRAND_WINDOW_TREE naming a file in the environment, the window manager writes
// the shown windows into that file whenever it is missing (the check deletes it to ask for a new
// one); without the variable nothing is written or looked at.
//
// The file holds one JSON object a line, in drawing order: the modal windows from the bottom of
// the stack up, each followed by its shown windows. Every line has "modal" (the window's modal
// window, 0 at the bottom), "depth", "class", "name" and "rect" (screen coordinates, left, top,
// right, bottom); buttons add "cancel", "default" and "toggled"; texts add "label", "ink" (the
// laid-out text's extent on the screen), "alpha" and "colours" (each run's colour, r, g, b, a
// from 0 to 255); images add "alpha" and "picture".
std::string DescribeWindowTree(TModalWindow* top);
void WriteWindowTreeOnRequest(TModalWindow* top);
