#include "engine/net/flashmovie.h"

#include "engine/data/stringtable.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/net/moviehost.h"
#include "engine/os/moviecontrol.h"
#include "engine/system/log.h"
#include "engine/system/settings.h"
#include "engine/ui/windowmanager.h"

#include <filesystem>
#include <sstream>

namespace {

constexpr char kProgramId[] = "ShockwaveFlash.ShockwaveFlash.";
constexpr char kFlashPrefix[] = "FLASH_";
constexpr size_t kMaxName = 259;

bool SoftwareCursorShown()
{
    TMovieHost* host = TMovieHost::Current();
    return !host || host->IsCursorVisible();
}

void ShowSoftwareCursor(bool on)
{
    if (TMovieHost* host = TMovieHost::Current())
        host->SetCursorVisible(on);
}

void SetMovieFlags(bool playing, bool interactive)
{
    if (TWindowManager* manager = GetWindowManager()) {
        manager->SetMoviePlaying(playing, interactive);
        manager->SetDirty();
    }
}

// "assets/<name>" from the program's folder, else the name itself; empty when neither exists.
std::string MoviePath(const TString& name)
{
    std::string file = std::string(name.CStr()).substr(0, kMaxName);
    for (const std::string& candidate : {"assets/" + file, file}) {
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(candidate, error);
        if (!error && std::filesystem::is_regular_file(path, error))
            return path.string();
    }
    return std::string();
}

} // namespace

TFlashMovie::TFlashMovie(const TString& name) : mName(name), mSavedCursor(SoftwareCursorShown()) {}

TFlashMovie::~TFlashMovie() { Stop(); }

void TFlashMovie::ChooseControl(bool textVariables, std::string& programId, int& version)
{
    version = textVariables ? 6 : 4;
    programId = kProgramId + std::to_string(version);
    TString wanted = GetConfig("flashmajorversion");
    if (!wanted.IsEmpty() && wanted.ToInt() > version) {
        programId = kProgramId + std::string(wanted.CStr());
        version = wanted.ToInt();
    }
}

bool TFlashMovie::Start(bool loop, bool textVariables, bool interactive)
{
    mSavedCursor = SoftwareCursorShown();
    ShowSoftwareCursor(false);
    std::string programId;
    int version = 0;
    ChooseControl(textVariables, programId, version);
    std::string why;
    mControl = os::CreateMovieControl(programId, &why);
    if (!mControl) {
        Log("Cannot play the movie %s: %s", mName.CStr(), why.c_str());
        Fail();
        return false;
    }
    if (GetFlashVersion() < version || !LoadMovie(loop, textVariables)) {
        Fail();
        return false;
    }
    mInteractive = interactive;
    mShown = true;
    SetMovieFlags(true, interactive);
    if (TDisplayHandler* display = GetDisplayHandler())
        display->FlipToGdi();
    return true;
}

void TFlashMovie::Fail()
{
    mControl.reset();
    ShowSoftwareCursor(mSavedCursor);
}

bool TFlashMovie::LoadMovie(bool loop, bool textVariables)
{
    std::string path = MoviePath(mName);
    if (path.empty() || !mControl->SetText("Movie", path) || !mControl->SetBool("Loop", loop))
        return false;
    return !textVariables || SetTextVariables();
}

bool TFlashMovie::SetTextVariables()
{
    TMovieHost* host = TMovieHost::Current();
    TStringTable* strings = host ? host->GetStringTable() : nullptr;
    std::string names;
    mControl->Call("Stop", nullptr, nullptr, nullptr);
    mControl->Call("GetVariable", "textvarnames", nullptr, &names);
    std::istringstream list(names);
    for (std::string name; std::getline(list, name, ';');) {
        if (name.empty())
            continue;
        TString text = strings ? strings->Lookup(name.c_str()) : TString(name.c_str());
        mControl->Call("SetVariable", name.c_str(), text.CStr(), nullptr);
    }
    TStringTable::TFlashLabels labels;
    if (strings)
        strings->ForEachFlashLabel(labels);
    const TString prefix(kFlashPrefix);
    for (const auto& [label, text] : labels) {
        if (label.Substr(0, prefix.Length()) == prefix)
            mControl->Call("SetVariable", label.Substr(prefix.Length()).CStr(), text.CStr(), nullptr);
    }
    return mControl->Call("Play", nullptr, nullptr, nullptr);
}

bool TFlashMovie::IsPlaying()
{
    bool playing = false;
    return mControl && mControl->GetBool("Playing", playing) && playing;
}

int TFlashMovie::GetFlashVersion()
{
    int version = 0;
    if (!mControl || !mControl->CallInt("FlashVersion", version))
        return 0;
    return (version >> 16) & 0xFF;
}

void TFlashMovie::Stop()
{
    mControl.reset();
    if (!mShown)
        return;
    mShown = false;
    SetMovieFlags(false, false);
    if (TDisplayHandler* display = GetDisplayHandler())
        display->ResetMouseCursor();
    ShowSoftwareCursor(mSavedCursor);
}
