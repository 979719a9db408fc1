/*
 * Backs the options screen. PostInit copies the full-screen state, the sound-off preference and
 * both stored volumes into the controls. Slider messages set the matching sound group's volume at
 * once. Animate keeps the full-screen toggle in step with the profile manager. SaveVolumes writes
 * the sliders back into the current player's preferences. A stored volume is the slider value
 * times 1000.
 */
#include "game/screens/options.h"

#include "engine/data/prefs.h"
#include "engine/sound/soundmanager.h"
#include "engine/ui/button.h"
#include "engine/ui/message.h"
#include "engine/ui/slider.h"
#include "game/app/userprofilemanager.h"
#include "game/screens/menuwindows.h"

namespace {

constexpr int kOptionsEffectsGroup = 1000;
constexpr int kOptionsMusicGroup = 1001;
// With no stored value, a slider shows 750 / 1000 = 0.75.
constexpr int kOptionsDefaultLevel = 750;
constexpr float kLevelScale = 1000.0f;

const char kEffectsSlider[] = "sfxlevelslider";
const char kMusicSlider[] = "musiclevelslider";

TPrefs* Prefs()
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    return profiles ? profiles->GetPrefs() : nullptr;
}

// With no current player this is -1, the shared record, which then holds the values.
int CurrentUser(TPrefs& prefs)
{
    return prefs.GetInt("curuser", -1, -1);
}

bool IsFullScreen()
{
    TUserProfileManager* profiles = TUserProfileManager::Get();
    return profiles && profiles->IsFullScreen();
}

void ShowLevel(TWindow* window, const char* slider, const char* key)
{
    TSlider* found = FindChildOf<TSlider>(window, slider);
    TPrefs* prefs = Prefs();
    if (found && prefs)
        found->SetValue(prefs->GetInt(key, kOptionsDefaultLevel, CurrentUser(*prefs)) / kLevelScale);
}

void SaveLevel(TWindow* window, const char* slider, const char* key)
{
    TSlider* found = FindChildOf<TSlider>(window, slider);
    TPrefs* prefs = Prefs();
    if (found && prefs)
        prefs->SetInt(key, static_cast<int>(found->GetValue() * kLevelScale), CurrentUser(*prefs), true);
}

}  // namespace

TOptions::TOptions()
{
    mScriptFunctions.Bind("SaveVolumes", this, &TOptions::SaveVolumes);
}

void TOptions::Init(const TWindowStyle& style)
{
    TWindow::Init(style);
    SetAnimTiming(0, true, true, false);
}

void TOptions::PostInit(const TWindowStyle& style)
{
    TWindow::PostInit(style);
    mFullScreen = FindChildOf<TButton>(this, "fullscreen");
    if (mFullScreen)
        mFullScreen->SetToggled(IsFullScreen());
    TPrefs* prefs = Prefs();
    if (TButton* mute = FindChildOf<TButton>(this, "mutebox"); mute && prefs)
        mute->SetToggled(prefs->GetInt("soundoff", 0, CurrentUser(*prefs)) == 1);
    ShowLevel(this, kEffectsSlider, "soundlevel");
    ShowLevel(this, kMusicSlider, "musiclevel");
}

bool TOptions::OnMessage(TMessage* message)
{
    // Only slider changes are consumed; every other message is reported as not handled.
    if (message->GetKind() != kSliderValChanged)
        return false;
    TSoundManager* sound = GetSoundManager();
    const TString& name = message->GetName();
    // A slider with any other name maps to group 0, which skips the volume change, though the
    // message still counts as handled.
    int group = name == kEffectsSlider ? kOptionsEffectsGroup : name == kMusicSlider ? kOptionsMusicGroup : 0;
    TSlider* slider = group ? FindChildOf<TSlider>(this, name) : nullptr;
    if (slider && sound)
        sound->SetGroupVolume(group, slider->GetValue());
    return true;
}

bool TOptions::Animate()
{
    // Re-read every frame, so the toggle follows the profile manager's state whatever changed it.
    if (mFullScreen)
        mFullScreen->SetToggled(IsFullScreen());
    return true;
}

void TOptions::SaveVolumes()
{
    // Moving a slider only changes the live group volume; the preferences are written only here.
    SaveLevel(this, kEffectsSlider, "soundlevel");
    SaveLevel(this, kMusicSlider, "musiclevel");
}
