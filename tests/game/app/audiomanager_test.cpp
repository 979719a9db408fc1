#include "game/app/audiomanager.h"

#include "engine/files/assetmanager.h"
#include "engine/os/audio/audiobuffer.h"
#include "engine/os/audio/audiodevice.h"
#include "engine/os/messagesource.h"
#include "engine/platform/platformwin32.h"
#include "engine/sound/sound.h"
#include "engine/sound/soundinstance.h"
#include "engine/sound/soundmanager.h"
#include "engine/sound/soundstream.h"
#include "engine/system/tasklist.h"
#include "game/app/extendedsound.h"
#include "game/app/musicplayer.h"
#include "game/app/soundplayer.h"
#include "tests/game/app/audiogametest.h"

#include <sstream>
#include <string>

namespace {

using gametest::GameTest;

const char kBonus[] = "audio/sfx/game/color_match_bonus.ogg";  // 3 instances, 200 ms apart
const char kClick[] = "audio/sfx/menu/click.ogg";  // 2 instances, 50 ms apart

// The sample sound table over the sound fixtures, on the hand-stepped mixer, with the delays on
// the platform's task list.
class AudioTest : public gametest::AudioGameTest {
protected:
    AudioTest()
        : AudioGameTest({{kBonus, ostrand::test::Fixture("sound/long.ogg")},
              {kClick, ostrand::test::Fixture("sound/long.ogg")},
              {"audio/sfx/menu/error.ogg", ostrand::test::Fixture("sound/long.ogg")},
              {"audio/music/mainmenumusic.ogg", ostrand::test::Fixture("sound/short.ogg")},
              {"audio/music/italian_cafe/italian_cafe1.ogg", ostrand::test::Fixture("sound/beep.ogg")}})
    {
    }

    // Moves the clock on and runs the due delays.
    void At(uint32_t& now, uint32_t ms)
    {
        os::AdvanceManualTime(ms - now);
        now = ms;
        win32->GetTaskList().RunAll(0);
    }
    TExtendedSound& Effect(const char* name) { return *audio->GetSoundPlayer()->Find(name); }
};

// Requests that come together start one delay apart; a late one queues behind them.
TEST_F(AudioTest, RequestsInsideTheDelayStartSpacedOut)
{
    TExtendedSound& bonus = Effect(kBonus);
    uint32_t now = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Run(std::string("PlaySound('") + kBonus + "')"));
    struct { uint32_t at; bool request; size_t playing; int pending; } steps[] = {
        {0, false, 1, 3}, {199, false, 1, 3}, {200, false, 2, 2}, {250, true, 2, 3},
        {399, false, 2, 3}, {400, false, 3, 2}, {599, false, 3, 2}, {600, false, 4, 1}, {800, false, 4, 0}};
    for (const auto& s : steps) {
        At(now, s.at);
        if (s.request)
            audio->PlaySound(kBonus);
        EXPECT_EQ(bonus.GetInstances().size(), s.playing) << s.at;
        EXPECT_EQ(bonus.GetPending(), s.pending) << s.at;
    }
    sound.Update();  // the oldest of four was stopped and has reported
    EXPECT_EQ(bonus.GetInstances().size(), 3u);
    audio->PlaySound("audio/sfx/none.ogg");  // not in the table: nothing
}

// The sample sounds of assets/audio, as the table and the music player name them.
TEST_F(AudioTest, TheSampleSoundsPlay)
{
    for (const char* name : {"audio/sfx/game/coffee_work.ogg", "audio/music/stings/level_goal.ogg"}) {
        audio->PlaySound(name);
        EXPECT_EQ(Effect(name).GetInstances().size(), 1u) << name;
    }
    audio->PlayRestaurantMusic(4);
    EXPECT_TRUE(audio->GetMusicPlayer()->GetInstance());
}

// Every effect the sample set makes is in the sound table, so the game can play it.
TEST_F(AudioTest, EveryMadeEffectIsInTheSoundTable)
{
    std::istringstream made(ostrand::test::ReadFileText(OSTRAND_SOURCE_DIR "/assets/audio/sounds.txt"));
    int effects = 0;
    for (std::string line; std::getline(made, line);) {
        if (line.rfind("sfx/", 0) != 0)
            continue;
        const std::string name = "audio/" + line.substr(0, line.find(' '));
        EXPECT_NE(audio->GetSoundPlayer()->Find(name.c_str()), nullptr) << name;
        ++effects;
    }
    EXPECT_GT(effects, 40);
}

// A sound the table lacks plays nothing, and the log names it once however often it is asked for,
// from the game or from a script.
TEST_F(AudioTest, ASoundTheTableLacksIsLoggedOncePerName)
{
    for (const char* name : {"audio/sfx/none.ogg", "audio/sfx/other.ogg", "audio/sfx/none.ogg"})
        audio->PlaySound(name);
    ASSERT_TRUE(Run("PlaySound('audio/sfx/other.ogg')"));
    EXPECT_EQ(audio->GetSoundPlayer()->Find("audio/sfx/none.ogg"), nullptr);
    const std::string log = LogText();
    for (const char* name : {"audio/sfx/none.ogg", "audio/sfx/other.ogg"}) {
        const std::string line = std::string("ERROR: sound \"") + name + "\" is not in config/sounds.xml";
        size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    }
}

TEST_F(AudioTest, TheOldestInstanceStopsBeyondTheLimit)
{
    TExtendedSound& click = Effect(kClick);
    uint32_t now = 0;
    for (int i = 0; i < 3; ++i)
        audio->PlaySound(kClick);
    At(now, 50);
    At(now, 100);
    std::shared_ptr<TSoundInstance> first = click.GetInstances().front();
    ASSERT_EQ(click.GetInstances().size(), 3u);
    sound.Update();
    ASSERT_EQ(click.GetInstances().size(), 2u);
    EXPECT_EQ(first->GetStream(), nullptr);  // stopped
}

TEST_F(AudioTest, EffectsOfAMutedPlayerStartSilent)
{
    TUserProfileManager::Get()->GetPrefs()->SetInt("soundoff", 1, 0, true);
    audio->PlaySound(kBonus);
    auto instance = Effect(kBonus).GetInstances().back();
    ASSERT_NE(instance->GetStream(), nullptr);
    ASSERT_NE(instance->GetStream()->GetBuffer(), nullptr);
    EXPECT_EQ(instance->GetStream()->GetBuffer()->GetVolume(), TSoundStream::VolumeToHundredthsOfDb(0));
}

TEST_F(AudioTest, ThePlayersSoundSettingsReachTheSoundManager)
{
    EXPECT_FLOAT_EQ(sound.GetVolume(1000), 0.75f);
    EXPECT_FLOAT_EQ(sound.GetVolume(0), 0.75f);
    EXPECT_FLOAT_EQ(sound.GetVolume(1001), 0.75f);
    TUserProfileManager* profiles = TUserProfileManager::Get();
    profiles->GetPrefs()->SetInt("musiclevel", 300, 0, true);
    profiles->GetPrefs()->SetInt("soundoff", 1, 0, true);
    profiles->SetCurrentUser(0);
    EXPECT_FLOAT_EQ(sound.GetVolume(-1), 0.0f);
    profiles->GetPrefs()->SetInt("soundoff", 0, 0, true);
    profiles->ApplyFullScreenSetting();  // applies the sound settings too
    EXPECT_FLOAT_EQ(sound.GetVolume(1001), 0.3f);
    EXPECT_FLOAT_EQ(sound.GetVolume(1000), 0.75f);
}

// A delay used to keep a plain pointer to its sound, which the audio manager frees on shutdown.
TEST_F(AudioTest, ADelayOutlivingItsSoundPlaysNothing)
{
    audio->PlaySound(kBonus);
    audio->PlaySound(kBonus);
    ASSERT_EQ(win32->GetTaskList().GetCount(), 1u);
    TAudioManager::Destroy();
    EXPECT_EQ(Eval("PlaySound"), "nil");
    uint32_t now = 0;
    At(now, 200);
    EXPECT_EQ(win32->GetTaskList().GetCount(), 0u);
}

TEST_F(AudioTest, RestaurantMusicChainsItsSlotsAndKeepsPlaying)
{
    TMusicPlayer& music = *audio->GetMusicPlayer();
    audio->PlayMainMenuMusic();
    EXPECT_EQ(music.GetCurrentRow(), -1);
    auto menu = music.GetInstance();
    ASSERT_TRUE(menu);

    audio->PlayRestaurantMusic(2);
    auto italian = music.GetInstance();
    ASSERT_TRUE(italian);
    EXPECT_EQ(menu->GetStream(), nullptr);  // the menu track stopped
    EXPECT_EQ(music.GetCounter(), 1);
    audio->PlayRestaurantMusic(2);
    EXPECT_EQ(music.GetInstance(), italian);

    music.SoundFinished(italian, nullptr);
    EXPECT_EQ(music.GetCounter(), 2);
    EXPECT_EQ(music.GetInstance(), italian);

    audio->PlayRestaurantMusic(7);
    EXPECT_EQ(music.GetCurrentRow(), 2);
    EXPECT_TRUE(Logged("ERROR: no restaurant music for row 7"));
}

}  // namespace
