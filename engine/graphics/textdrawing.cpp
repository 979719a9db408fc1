/*
 * Keeps the registered text drawing in one file-level pointer; each SetCurrent replaces it and
 * null clears it.
 */
#include "engine/graphics/textdrawing.h"

namespace {

TTextDrawing* gCurrentDrawing = nullptr;

} // namespace

TTextDrawing* TTextDrawing::Current() { return gCurrentDrawing; }
void TTextDrawing::SetCurrent(TTextDrawing* drawing) { gCurrentDrawing = drawing; }
