#include "engine/graphics/screencontent.h"

namespace {

TScreenContent* gCurrent = nullptr;

} // namespace

TScreenContent* TScreenContent::Current() { return gCurrent; }
void TScreenContent::SetCurrent(TScreenContent* content) { gCurrent = content; }
