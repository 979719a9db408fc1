#pragma once

#include "engine/base/string.h"

#include <memory>
#include <string>

namespace os {
class TMovieControl;
}

// A movie from the assets played by the system's movie player over the game window. While it
// plays the window manager draws nothing and, for an interactive movie, the game takes no mouse
// input. Where no player is installed, Start fails without a trace and the caller goes on as
// after a movie that could not be shown.
class TFlashMovie
{
public:
    explicit TFlashMovie(const TString& name);
    ~TFlashMovie();
    TFlashMovie(const TFlashMovie&) = delete;
    TFlashMovie& operator=(const TFlashMovie&) = delete;

    bool Start(bool loop, bool textVariables, bool interactive);
    bool IsPlaying();
    void Stop();
    // The installed player's major version; 0 when the player does not answer.
    int GetFlashVersion();

    // The player asked for: version 4, or 6 for text variables, unless the setting
    // "flashmajorversion" names a higher one.
    static void ChooseControl(bool textVariables, std::string& programId, int& version);

private:
    bool LoadMovie(bool loop, bool textVariables);
    bool SetTextVariables();
    void Fail();

    TString mName;
    std::unique_ptr<os::TMovieControl> mControl;
    bool mSavedCursor = true;
    bool mInteractive = false;
    bool mShown = false;
};
