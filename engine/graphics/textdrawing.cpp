#include "engine/graphics/textdrawing.h"

namespace {

TTextDrawing* gCurrent = nullptr;

} // namespace

TTextDrawing* TTextDrawing::Current() { return gCurrent; }
void TTextDrawing::SetCurrent(TTextDrawing* drawing) { gCurrent = drawing; }
