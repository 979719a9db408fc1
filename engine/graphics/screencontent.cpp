/*
 * Keeps the registered screen content in one file-level pointer; each SetCurrent replaces it and
 * null clears it.
 */
#include "engine/graphics/screencontent.h"

namespace {

TScreenContent* gCurrentContent = nullptr;

} // namespace

TScreenContent* TScreenContent::Current() { return gCurrentContent; }
void TScreenContent::SetCurrent(TScreenContent* content) { gCurrentContent = content; }
