#include "engine/net/moviehost.h"

namespace {

TMovieHost* gCurrent = nullptr;

} // namespace

TMovieHost* TMovieHost::Current() { return gCurrent; }
void TMovieHost::SetCurrent(TMovieHost* host) { gCurrent = host; }
