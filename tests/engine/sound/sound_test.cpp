#include "tests/engine/sound/soundrig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include <ogg/ogg.h>

#include "engine/sound/decodeworker.h"
#include "engine/sound/memspooler.h"
#include "engine/sound/sounddata.h"

namespace {

using soundtest::AllZero;
using soundtest::Decoded;
using soundtest::Frames;
using soundtest::Recorder;
using soundtest::SoundRig;

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The heard samples from `from` on begin with `expected`.
::testing::AssertionResult HeardFrom(const std::vector<int16_t>& heard, size_t from,
    const std::vector<int16_t>& expected)
{
    if (heard.size() < from + expected.size())
        return ::testing::AssertionFailure() << "heard only " << heard.size() << " samples";
    for (size_t i = 0; i < expected.size(); ++i)
        if (heard[from + i] != expected[i])
            return ::testing::AssertionFailure() << "sample " << from + i << " is " << heard[from + i]
                                                 << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

std::shared_ptr<TSoundInstance> PlayWatched(const std::shared_ptr<TSound>& sound, Recorder& recorder, bool loop)
{
    auto instance = sound->Play(loop);
    instance->Play(&recorder, nullptr);
    return instance;
}

bool AllZeroBytes(const std::vector<uint8_t>& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

TEST(SoundTest, GetCachesByNamePreloadAndGroup)
{
    SoundRig rig;
    auto beep = TSound::Get("user:beep.ogg", true, 0);
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(TSound::Get("user:beep.ogg", true, 0), beep);
    auto other = TSound::Get("user:beep.ogg", true, 5);
    EXPECT_NE(other, beep);
    auto queried = TSound::Get("user:beep.ogg?group=3", true, 7);
    ASSERT_NE(queried, nullptr);
    EXPECT_EQ(queried->GetData()->GetGroup(), 3);
    EXPECT_EQ(queried, TSound::Get("user:beep.ogg", true, 3));

    EXPECT_EQ(TSound::Get("user:beep.wav", true, 0), nullptr);
    EXPECT_EQ(TSound::Get("", true, 0), nullptr);
    EXPECT_EQ(rig.LogText(), "");
    EXPECT_EQ(TSound::Get("user:missing.ogg", true, 0), nullptr);
    EXPECT_EQ(Count(rig.LogText(), "TSound::Get: OGG file not found: user:missing.ogg"), 1u);
    ostrand::test::WriteFileText(rig.Dir().Path() / "bad.ogg", "not an ogg file at all");
    for (bool preload : {true, false})
        EXPECT_EQ(TSound::Get("common:bad.ogg", preload, 0), nullptr);
    EXPECT_EQ(Count(rig.LogText(), "OGG file could not be opened"), 2u);
    EXPECT_EQ(Count(rig.LogText(), "TSound::Get: Error loading common:bad.ogg"), 2u);
}

TEST(SoundTest, InstanceVolumeInHundredthsOfADecibel)
{
    SoundRig rig;
    auto sound = TSound::Get("user:beep.ogg", true, 0);
    struct Case { float volume; int level; } cases[] = {
        {0.0f, -10000}, {0.5f, -2500}, {1.5f, 0}, {0.8f * 50 / 100, -3000}, {-1.0f, -10000}, {1.0f, 0}};
    for (const Case& c : cases) {
        auto instance = sound->Play(false);
        instance->SetVolume(c.volume);
        EXPECT_EQ(instance->GetStream()->GetBuffer()->GetVolume(), c.level) << c.volume;
    }
}

// The effect volume is set as the game's audio layer does: sound level 800, sound volume 50.
TEST(SoundTest, ReappliedVolumesKeepEachInstancesShare)
{
    SoundRig rig;
    TSoundManager& manager = rig.Manager();
    manager.SetGroupVolume(1000, 0.8f);
    EXPECT_FLOAT_EQ(manager.GetVolume(1000), 0.8f);
    EXPECT_FLOAT_EQ(manager.GetVolume(7), 1.0f);
    auto effects = TSound::Get("user:long.ogg", true, 1000);
    auto effect = effects->Play(false);
    effect->SetVolume(1.0f * 0.8f * 50 / 100);
    auto track = TSound::Get("user:next.ogg", true, 1001);
    auto music = track->Play(true);
    auto level = [](const std::shared_ptr<TSoundInstance>& i) { return i->GetStream()->GetBuffer()->GetVolume(); };
    EXPECT_EQ(level(effect), -3000);

    manager.SetGroupVolume(1000, 0.8f);
    EXPECT_EQ(level(effect), -3000);
    manager.SetGroupVolume(1000, 0.6f);
    auto startedNow = effects->Play(false);
    startedNow->SetVolume(1.0f * 0.6f * 50 / 100);
    EXPECT_EQ(level(effect), level(startedNow));
    EXPECT_EQ(level(effect), -3500);
    manager.SetMasterVolume(0.0f);
    EXPECT_FLOAT_EQ(manager.GetVolume(-1), 0.0f);
    EXPECT_EQ(level(effect), -10000);
    EXPECT_EQ(level(music), -10000);
    manager.SetMasterVolume(1.0f);
    EXPECT_EQ(level(effect), -3500);
    EXPECT_EQ(level(music), 0);
    manager.SetGroupVolume(1001, 0.5f);
    EXPECT_EQ(level(music), -2500);
}

TEST(SoundTest, InactiveApplicationPausesAndResumesWithVolumes)
{
    SoundRig rig;
    auto sound = TSound::Get("user:long.ogg", true, 0);
    auto playing = sound->Play(true);
    auto paused = sound->Play(true);
    paused->Pause(true);
    rig.Tick();
    rig.Manager().SetActive(false);
    auto startedInactive = sound->Play(true);
    EXPECT_TRUE(AllZero(rig.Tick(), 0, SIZE_MAX));
    playing->GetStream()->GetBuffer()->SetVolume(-5000);
    rig.Manager().SetActive(true);
    EXPECT_TRUE(playing->GetStream()->GetBuffer()->IsPlaying());
    EXPECT_TRUE(startedInactive->GetStream()->GetBuffer()->IsPlaying());
    EXPECT_FALSE(paused->GetStream()->GetBuffer()->IsPlaying());
    EXPECT_EQ(playing->GetStream()->GetBuffer()->GetVolume(), 0);
    EXPECT_FALSE(AllZero(rig.Tick(), 0, SIZE_MAX));
}

TEST(SoundTest, ShortSoundPlaysOnceAndReportsItsEnd)
{
    SoundRig rig;
    Recorder recorder;
    auto beep = TSound::Get("user:beep.ogg", true, 0);
    auto instance = PlayWatched(beep, recorder, false);
    rig.Listen(2500);
    std::vector<int16_t> expected = Decoded("beep.ogg");
    EXPECT_TRUE(HeardFrom(rig.Heard(), 0, expected));
    EXPECT_TRUE(AllZero(rig.Heard(), expected.size(), SIZE_MAX));
    EXPECT_EQ(recorder.finished, std::vector<TSound*>{beep.get()});
    EXPECT_EQ(instance->GetStream(), nullptr);
}

// Decoded up front or on the fly, a looping sound shorter than the buffer repeats without a gap.
TEST(SoundTest, ShortLoopRepeatsSeamlessly)
{
    std::vector<int16_t> loop = Decoded("short.ogg");
    for (bool preload : {true, false}) {
        SoundRig rig;
        auto sound = TSound::Get("user:short.ogg", preload, 0);
        auto instance = sound->Play(true);
        rig.Listen(3000);
        ASSERT_EQ(rig.Heard().size(), static_cast<size_t>(Frames(3000)) * 2);
        for (size_t i = 0; i < rig.Heard().size(); ++i)
            ASSERT_EQ(rig.Heard()[i], loop[i % loop.size()]) << "preload " << preload << " sample " << i;
        EXPECT_NE(instance->GetStream(), nullptr);
    }
}

// Holds the decoding worker in a job of its own until the future is ready; returns once that job
// is under way (a job still queued would be overtaken by a sound that is played).
void OccupyDecodeWorker(std::shared_future<void> held)
{
    auto started = std::make_shared<std::promise<void>>();
    TDecodeWorker::Get().Add([held, started] {
        started->set_value();
        held.wait();
    });
    started->get_future().wait();
}

// Short effects decode on the worker while the program starts; one played before its turn there
// waits for its samples and plays whole.
TEST(SoundTest, AnEffectPlayedBeforeItsDecodingEndsPlaysWhole)
{
    SoundRig rig;
    std::promise<void> hold;
    std::shared_future<void> held = hold.get_future().share();
    OccupyDecodeWorker(held);  // the worker is busy with something else
    auto sound = TSound::Get("user:short.ogg", true, 0);
    ASSERT_NE(sound, nullptr);
    std::atomic<bool> released{false};
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        hold.set_value();
    });
    auto instance = sound->Play(false);
    EXPECT_TRUE(released);  // it waited for the worker
    other.join();
    ASSERT_NE(instance, nullptr);
    const std::vector<int16_t> whole = Decoded("short.ogg");
    EXPECT_EQ(sound->GetData()->GetPcmBytes(), static_cast<int>(whole.size() * 2));
    rig.Listen(500);
    EXPECT_TRUE(HeardFrom(rig.Heard(), 0, whole));
}

// An effect played while other sounds still wait for the worker goes ahead of them: it waits for
// the job under way and its own, not for those queued before it.
TEST(SoundTest, AnEffectPlayedGoesAheadOfTheDecodingQueuedBeforeIt)
{
    SoundRig rig;
    std::promise<void> hold, holdQueued;
    std::shared_future<void> held = hold.get_future().share(), heldQueued = holdQueued.get_future().share();
    std::atomic<bool> queuedRan{false};
    OccupyDecodeWorker(held);
    TDecodeWorker::Get().Add([heldQueued, &queuedRan] {  // queued before the effect
        heldQueued.wait_for(std::chrono::seconds(2));     // a worker in order fails, not hangs
        queuedRan = true;
    });
    auto sound = TSound::Get("user:short.ogg", true, 0);
    ASSERT_NE(sound, nullptr);
    std::atomic<bool> released{false};
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        hold.set_value();
    });
    auto instance = sound->Play(false);
    EXPECT_TRUE(released);  // it waited for the job under way
    EXPECT_FALSE(queuedRan);
    holdQueued.set_value();
    other.join();
    ASSERT_NE(instance, nullptr);
    rig.Listen(500);
    EXPECT_TRUE(HeardFrom(rig.Heard(), 0, Decoded("short.ogg")));
    auto drained = std::make_shared<std::promise<void>>();
    TDecodeWorker::Get().Add([drained] { drained->set_value(); });
    drained->get_future().wait();  // the queued job is done with what this test owns
}

TEST(SoundTest, LoopWithoutSamplesFinishesAtOnce)
{
    for (bool preload : {true, false}) {
        SoundRig rig;
        Recorder recorder;
        auto empty = TSound::Get("user:empty.ogg", preload, 0);
        ASSERT_NE(empty, nullptr);
        auto instance = PlayWatched(empty, recorder, true);
        rig.Listen(500);
        EXPECT_EQ(recorder.finished, std::vector<TSound*>{empty.get()}) << "preload " << preload;
    }
}

// 2.6 seconds, longer than the buffer: it plays to its last sample and then reports finished
// within a buffer's length.
TEST(SoundTest, LongSoundFinishesOneTailAfterItsData)
{
    SoundRig rig;
    Recorder recorder;
    auto sound = TSound::Get("user:long.ogg", false, 0);
    auto instance = PlayWatched(sound, recorder, false);
    int finishedAt = 0;
    for (int ms = 50; ms <= 6000 && !finishedAt; ms += 50) {
        rig.Listen(50);
        if (!recorder.finished.empty())
            finishedAt = ms;
    }
    std::vector<int16_t> expected = Decoded("long.ogg");
    EXPECT_TRUE(HeardFrom(rig.Heard(), 0, expected));
    EXPECT_TRUE(AllZero(rig.Heard(), expected.size(), SIZE_MAX));
    EXPECT_GE(finishedAt, 2600);
    EXPECT_LE(finishedAt, 2600 + 2000 + 500);
}

// Each finished sound is reported while the instance goes on, so the callback can queue the next:
// three tracks follow each other without a gap.
TEST(SoundTest, QueuedSoundsFollowWithoutAGap)
{
    SoundRig rig;
    Recorder recorder;
    auto first = TSound::Get("user:long.ogg", false, 0);
    auto second = TSound::Get("user:next.ogg", true, 0);
    auto third = TSound::Get("user:third.ogg", true, 0);
    recorder.then = [&](const std::shared_ptr<TSoundInstance>& instance, TSound* sound) {
        if (sound == first.get())
            instance->Play(&recorder, third);
    };
    auto instance = first->Play(false);
    instance->Play(&recorder, second);
    rig.Listen(8000);
    std::vector<int16_t> expected = Decoded("long.ogg");
    for (const char* name : {"next.ogg", "third.ogg"}) {
        std::vector<int16_t> more = Decoded(name);
        expected.insert(expected.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(HeardFrom(rig.Heard(), 0, expected));
    EXPECT_TRUE(AllZero(rig.Heard(), expected.size(), SIZE_MAX));
    EXPECT_EQ(recorder.finished, (std::vector<TSound*>{first.get(), second.get(), third.get()}));
    EXPECT_EQ(instance->GetStream(), nullptr);
}

// The short sound plays its buffer once; a sound queued on it must still be heard whole.
TEST(SoundTest, SoundQueuedOnAPlayOnceBufferIsKept)
{
    SoundRig rig;
    auto beep = TSound::Get("user:beep.ogg", true, 0);
    auto next = TSound::Get("user:next.ogg", true, 0);
    auto instance = beep->Play(false);
    instance->Play(nullptr, next);
    rig.Listen(4000);
    EXPECT_TRUE(HeardFrom(rig.Heard(), 0, Decoded("beep.ogg")));
    // The first half was written before the queue: the next sound starts at the second.
    EXPECT_TRUE(HeardFrom(rig.Heard(), static_cast<size_t>(Frames(1000)) * 2, Decoded("next.ogg")));
}

// The upkeep delivers while callbacks stop the very stream being told and start others.
TEST(SoundTest, CallBacksMayStopAndStartSoundsDuringUpkeep)
{
    SoundRig rig;
    Recorder recorder;
    auto first = TSound::Get("user:long.ogg", false, 0);
    auto second = TSound::Get("user:next.ogg", true, 0);
    auto beep = TSound::Get("user:beep.ogg", true, 0);
    std::vector<std::shared_ptr<TSoundInstance>> started;
    recorder.then = [&](const std::shared_ptr<TSoundInstance>& instance, TSound* sound) {
        if (sound != first.get())
            return;
        instance->Stop();
        for (int i = 0; i < 8; ++i)
            started.push_back(beep->Play(false));
    };
    auto instance = first->Play(false);
    instance->Play(&recorder, second);
    rig.Listen(2000);
    EXPECT_EQ(recorder.finished, (std::vector<TSound*>{first.get(), second.get()}));
    ASSERT_EQ(started.size(), 8u);
    EXPECT_NE(started.back()->GetStream(), nullptr);
    rig.Listen(2000);
    EXPECT_EQ(started.back()->GetStream(), nullptr);
}

class CountingCallBack : public TSoundCallBack {
public:
    void SoundFinished(const std::shared_ptr<TSoundInstance>&, TSound*) override { ++sCalls; }
    static int sCalls;
};
int CountingCallBack::sCalls = 0;

TEST(SoundTest, CallBackDestroyedFirstIsNotCalled)
{
    SoundRig rig;
    auto beep = TSound::Get("user:beep.ogg", true, 0);
    auto instance = beep->Play(false);
    auto watcher = std::make_unique<CountingCallBack>();
    instance->Play(watcher.get(), nullptr);
    CountingCallBack kept;
    auto other = beep->Play(false);
    other->Play(&kept, nullptr);
    watcher.reset();
    rig.Listen(2500);
    EXPECT_EQ(CountingCallBack::sCalls, 1);
    EXPECT_EQ(instance->GetStream(), nullptr);
}

TEST(SoundTest, FinishedInstanceRestartsWithABuffer)
{
    SoundRig rig;
    Recorder recorder;
    auto beep = TSound::Get("user:beep.ogg", true, 0);
    auto instance = beep->Play(false);
    rig.Listen(2500);
    ASSERT_EQ(instance->GetStream(), nullptr);
    instance->Play(&recorder, nullptr);
    ASSERT_NE(instance->GetStream(), nullptr);
    ASSERT_NE(instance->GetStream()->GetBuffer(), nullptr);
    size_t start = rig.Heard().size();
    rig.Listen(2500);
    EXPECT_TRUE(HeardFrom(rig.Heard(), start, Decoded("beep.ogg")));
    EXPECT_EQ(recorder.finished, std::vector<TSound*>{beep.get()});
}

TEST(SoundTest, WithoutADeviceSoundsPlaySilentlyAndFinish)
{
    SoundRig rig(false);
    EXPECT_FALSE(rig.InitResult());
    Recorder recorder;
    auto beep = TSound::Get("user:beep.ogg", true, 0);
    auto instance = beep->Play(false);
    ASSERT_NE(instance, nullptr);
    instance->Play(&recorder, nullptr);
    instance->SetVolume(0.5f);
    rig.Listen(1000);
    EXPECT_EQ(recorder.finished, std::vector<TSound*>{beep.get()});
    EXPECT_EQ(Count(rig.LogText(), "DX Error: "), 1u);
}

TEST(SoundTest, StoppedInstanceReportsItsEnd)
{
    SoundRig rig;
    Recorder recorder;
    auto sound = TSound::Get("user:long.ogg", true, 0);
    auto instance = PlayWatched(sound, recorder, true);
    rig.Tick();
    instance->Stop();
    EXPECT_FALSE(sound->Stop(instance));
    rig.Tick();
    EXPECT_EQ(recorder.finished, std::vector<TSound*>{sound.get()});
    EXPECT_TRUE(AllZero(rig.Tick(), 0, SIZE_MAX));
}

TEST(SoundTest, ManagerGoesWithItsStreamsAndThread)
{
    { TSoundManager neverStarted; }
    auto rig = std::make_unique<SoundRig>();
    auto sound = TSound::Get("user:long.ogg", true, 0);
    auto instance = sound->Play(true);
    rig->Tick();
    rig.reset();
    EXPECT_EQ(instance->GetStream(), nullptr);
    EXPECT_EQ(GetSoundManager(), nullptr);
}

// A hole in the data (a page gone) is skipped: the sound plays on past it.
TEST(SoundTest, HoleInTheDataIsSkipped)
{
    SoundRig rig;
    std::ifstream in(ostrand::test::Fixture("sound/long.ogg"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<size_t> pages;
    for (size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 1))
        pages.push_back(at);
    ASSERT_GT(pages.size(), 6u);
    size_t middle = pages.size() / 2;
    bytes.erase(pages[middle], pages[middle + 1] - pages[middle]);
    ostrand::test::WriteFileText(rig.Dir().Path() / "hole.ogg", bytes);

    Recorder recorder;
    auto sound = TSound::Get("common:hole.ogg", false, 0);
    ASSERT_NE(sound, nullptr);
    auto instance = PlayWatched(sound, recorder, false);
    rig.Listen(6000);
    EXPECT_EQ(recorder.finished, std::vector<TSound*>{sound.get()});
    EXPECT_FALSE(AllZero(rig.Heard(), static_cast<size_t>(Frames(2300)) * 2, static_cast<size_t>(Frames(2500)) * 2));
    EXPECT_EQ(Count(rig.LogText(), "decoding error"), 0u);
}

// A decoder error is no byte count: the stream stops with a log line.
TEST(SoundTest, DecoderErrorStopsTheStream)
{
    SoundRig rig;
    auto sound = TSound::Get("user:long.ogg", false, 0);
    auto spooler = std::make_unique<TMemSpooler>(sound->GetData());
    spooler->SeekTime(100.0);  // past the end: the decoder refuses the seek
    std::vector<uint8_t> half(4096, 0xFF);
    uint32_t written = 1;
    EXPECT_FALSE(spooler->Read(static_cast<uint32_t>(half.size()), half.data(), written, true));
    EXPECT_TRUE(spooler->Failed());
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(AllZeroBytes(half));
    auto stream = TSoundStream::Create(std::move(spooler), true, 0, nullptr);
    stream->CreateBuffer(44100, 2, 16, 2.0f);
    EXPECT_TRUE(stream->HasFinished());
    EXPECT_EQ(Count(rig.LogText(), "TSoundData: cannot seek"), 1u);
}

// Makes the checksum of the page that holds byte `inside` again, so that a page changed on purpose
// still stands.
void ResealPage(std::string& bytes, size_t inside)
{
    auto* page = reinterpret_cast<unsigned char*>(bytes.data() + bytes.rfind("OggS", inside));
    const long headerBytes = 27 + page[26];
    long bodyBytes = 0;
    for (long i = 27; i < headerBytes; ++i)
        bodyBytes += page[i];
    ogg_page view{page, headerBytes, page + headerBytes, bodyBytes};
    ogg_page_checksum_set(&view);
}

// long.ogg whose last page claims the sound ends after `samples`: the data plays on past that, but
// the decoder refuses to seek beyond it.
std::string WithLastPageEndingAt(int64_t samples)
{
    std::string bytes = ostrand::test::ReadFileText(ostrand::test::Fixture("sound/long.ogg"));
    const size_t at = bytes.rfind("OggS");
    for (int i = 0; i < 8; ++i)
        bytes[at + 6 + i] = static_cast<char>(samples >> (8 * i));
    ResealPage(bytes, at);
    return bytes;
}

// short.ogg with the first codeword of its first codebook one bit shorter: the lengths no longer
// make a code. The headers still read, so the sound opens, but its decoding fails from the start.
std::string WithBrokenCodebook()
{
    std::string bytes = ostrand::test::ReadFileText(ostrand::test::Fixture("sound/short.ogg"));
    // The codebook's sync pattern, its dimensions (2 bytes) and entries (3), then its flags and
    // first length (5 bits from bit 2).
    const size_t lengths = bytes.find("BCV") + 8;
    bytes[lengths] = static_cast<char>(bytes[lengths] ^ 0x04);
    ResealPage(bytes, lengths);
    return bytes;
}

// The log belongs to the main thread. A refill that goes wrong on the sound thread writes none of
// it: its line waits for the main thread's upkeep, which writes it whole among the main thread's
// own lines.
TEST(SoundThreadTest, ARefillThatFailsIsLoggedWholeFromTheMainThread)
{
    SoundRig rig;
    ostrand::test::WriteFileText(rig.Dir().Path() / "damaged.ogg", WithLastPageEndingAt(1000));
    auto sound = TSound::Get("common:damaged.ogg", false, 0);
    ASSERT_NE(sound, nullptr);
    // Two instances of a streamed sound share its decoder; each refill seeks it to where that
    // instance stands. The second stands at one second, which the damaged sound claims not to have.
    auto first = sound->Play(false);
    auto second = sound->Play(false);
    ASSERT_TRUE(first && second && second->GetStream());
    TSoundStream* failing = second->GetStream();

    os::AdvanceManualTime(500);  // the sound thread's next pass refills both
    bool failed = false;
    for (int i = 0; i < 3000 && !failed; ++i) {  // a deadline of some 30 s for a busy machine
        if (i < 500)  // well inside the log's size before it wraps
            Log("main thread line %d", i);
        os::SleepMs(10);
        TSoundLock lock(&rig.Manager());
        failed = failing->HasFinished();
    }
    ASSERT_TRUE(failed) << "the sound thread never refilled the streams";
    EXPECT_EQ(Count(rig.LogText(), "cannot seek"), 0u) << "the sound thread wrote the log";

    rig.Manager().Update();
    const std::string text = rig.LogText();
    EXPECT_EQ(Count(text, "TSoundData: cannot seek common:damaged.ogg to sample 44100\n"), 1u);
    const std::regex whole(R"([A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d \d{4}: )"
                           R"((main thread line \d+|TSoundData: cannot seek common:damaged\.ogg to sample 44100))");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

// A short effect whose decoding fails on the worker is not left to play silent without a word: its
// line waits for the main thread's upkeep, which writes it.
TEST(SoundThreadTest, AnEffectThatFailsToDecodeIsLoggedFromTheMainThread)
{
    SoundRig rig;
    ostrand::test::WriteFileText(rig.Dir().Path() / "broken.ogg", WithBrokenCodebook());
    auto sound = TSound::Get("common:broken.ogg", true, 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetData()->GetPcmBytes(), 0);  // waits for the worker
    EXPECT_EQ(Count(rig.LogText(), "decoding error"), 0u) << "the decoding worker wrote the log";
    rig.Manager().Update();
    const std::string line = "TSoundData: decoding error " + std::to_string(OV_EBADLINK) + " in common:broken.ogg\n";
    EXPECT_EQ(Count(rig.LogText(), line), 1u) << rig.LogText();
}

// The real output with SDL's dummy driver: the device pulls the mix on its own thread.
TEST(SoundDeviceTest, ToneFilePlaysThroughTheDevice)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Recorder recorder;
    TSoundManager manager;
    ASSERT_TRUE(manager.Init());
    SetFileFolders(ostrand::test::Fixture("sound").c_str(), "", "");
    auto beep = TSound::Get("user:beep.ogg", true, 0);
    ASSERT_NE(beep, nullptr);
    auto instance = PlayWatched(beep, recorder, false);
    uint32_t play = 0, write = 0;
    for (int i = 0; i < 100 && play == 0; ++i) {
        os::SleepMs(10);
        manager.Lock();
        if (instance->GetStream())
            instance->GetStream()->GetBuffer()->GetCurrentPosition(play, write);
        manager.Unlock();
    }
    EXPECT_GT(play, 0u);
    for (int i = 0; i < 400 && recorder.finished.empty(); ++i) {
        os::SleepMs(10);
        manager.Update();
    }
    EXPECT_EQ(recorder.finished, std::vector<TSound*>{beep.get()});
    SetFileFolders("", "", "");
}

} // namespace
