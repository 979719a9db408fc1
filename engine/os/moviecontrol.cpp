#include "engine/os/moviecontrol.h"

namespace os {

namespace {

TMovieControlMaker& Maker()
{
    static TMovieControlMaker maker;
    return maker;
}

} // namespace

std::unique_ptr<TMovieControl> CreateMovieControl(const std::string& programId, std::string* why)
{
    std::unique_ptr<TMovieControl> control = Maker() ? Maker()(programId) : nullptr;
    if (!control && why)
        *why = "no movie player for " + programId + " on this system";
    return control;
}

void SetMovieControlMaker(TMovieControlMaker maker) { Maker() = std::move(maker); }

} // namespace os
