/*
 * Keeps the registered host in one file-local pointer, null until SetCurrent.
 */
#include "engine/net/moviehost.h"

namespace {

TMovieHost* gCurrentMovieHost = nullptr;

} // namespace

TMovieHost* TMovieHost::Current() { return gCurrentMovieHost; }
void TMovieHost::SetCurrent(TMovieHost* host) { gCurrentMovieHost = host; }
