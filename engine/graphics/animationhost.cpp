#include "engine/graphics/animationhost.h"

namespace {

TAnimationHost* gCurrent = nullptr;

} // namespace

TAnimationHost* TAnimationHost::Current() { return gCurrent; }
void TAnimationHost::SetCurrent(TAnimationHost* host) { gCurrent = host; }
