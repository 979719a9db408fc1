/*
 * Tests the options dialog built from an inline dialog script: its sliders start from the stored
 * volume levels, a slider move reaches the sound system on the next frame, and SaveVolumes writes
 * the levels back as thousandths. The fixture opens the dialog with or without a full-screen
 * toggle. The tests read either the current player's record (index 0) or, with no player, the
 * shared record at index -1.
 */
#include "game/screens/options.h"

#include "engine/data/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "tests/game/screens/menustest.h"

namespace {

class OptionsTest : public menustest::MenusTest {
protected:
    // Builds the dialog as one Lua table string. The optional full-screen toggle is appended
    // before the closing braces, so both variants keep the same mute box and two sliders. Returns
    // null when the script fails to open.
    TOptions* OpenOptions(bool withFullScreen)
    {
        std::string dialog = "MakeDialog{ OptionsWindow{ name = 'options', x = 0, y = 0, w = 400, h = 300,"
                             " Button{ name = 'mutebox', x = 0, y = 0, w = 20, h = 20, type = kToggle },"
                             " Slider{ name = 'sfxlevelslider', x = 0, y = 40, w = 200, h = 20 },"
                             " Slider{ name = 'musiclevelslider', x = 0, y = 80, w = 200, h = 20 },";
        if (withFullScreen)
            dialog += " Button{ name = 'fullscreen', x = 0, y = 120, w = 20, h = 20, type = kToggle },";
        if (!Open(dialog + "} }"))
            return nullptr;
        return Find<TOptions>("options");
    }
    TPrefs& Prefs() { return *TUserProfileManager::Get()->GetPrefs(); }
};

// A new player hears and sees 0.75; a slider move is heard at once, but the profile keeps the
// old level until SaveVolumes.
TEST_F(OptionsTest, SlidersShowPlayTheVolumesAndSaveOnlyWhenAsked)
{
    TUserProfileManager::Get()->CreateNewUser("Ann");
    // A soundoff of 1 on the player's record (index 0) is what should leave the mute box toggled.
    Prefs().SetInt("soundoff", 1, 0, true);
    ASSERT_NE(OpenOptions(false), nullptr);
    TSlider* effects = Find<TSlider>("sfxlevelslider");
    TSlider* music = Find<TSlider>("musiclevelslider");
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(effects->GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(music->GetValue(), 0.75f);
    EXPECT_TRUE(Find<TButton>("mutebox")->IsToggled());
    // Stepped once before any slider moves, so the later checks see only the moves made after this
    // frame.
    Frame();  // no full-screen button: the frame does nothing
    effects->SetValue(0.3f);
    music->SetValue(0.6f);
    Frame();
    EXPECT_FLOAT_EQ(sound.GetVolume(1000), 0.3f);
    EXPECT_FLOAT_EQ(sound.GetVolume(1001), 0.6f);
    // The profile still holds 750 (the 0.75 start level times 1000), because slider moves are
    // stored only by SaveVolumes.
    EXPECT_EQ(StoredInt("soundlevel", 0), 750);
    ASSERT_TRUE(Run("SaveVolumes()"));
    EXPECT_EQ(StoredInt("soundlevel", 0), 300);
    EXPECT_EQ(StoredInt("musiclevel", 0), 600);
}

// With no current player ("curuser" -1) the shared record holds the values.
TEST_F(OptionsTest, WithoutAPlayerTheSharedRecordIsUsed)
{
    // Stored as thousandths on the shared record: 200 reads back as the slider value 0.2.
    Prefs().SetInt("musiclevel", 200, -1, true);
    ASSERT_NE(OpenOptions(true), nullptr);
    EXPECT_FLOAT_EQ(Find<TSlider>("musiclevelslider")->GetValue(), 0.2f);
    EXPECT_FALSE(Find<TButton>("fullscreen")->IsToggled());
    Find<TSlider>("sfxlevelslider")->SetValue(0.5f);
    ASSERT_TRUE(Run("SaveVolumes()"));
    EXPECT_EQ(StoredInt("soundlevel", -1), 500);
    // Popping the dialog and running a frame must take SaveVolumes out of the script, so the
    // global then evaluates to nil.
    manager.DoPopModal(manager.GetTopModal()->GetIdString());
    Frame();
    EXPECT_EQ(Eval("SaveVolumes"), "nil");
}

}  // namespace
