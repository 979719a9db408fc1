#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/animatedsprite.h"
#include "engine/graphics/animatedtexture.h"
#include "engine/graphics/animationscript.h"
#include "engine/os/messagesource.h"
#include "engine/os/time.h"
#include "engine/platform/platform.h"
#include "engine/platform/platformwin32.h"
#include "engine/script/lua/lua.h"
#include "engine/script/script.h"
#include "engine/system/clock.h"
#include "tests/engine/graphics/animation_fixture.h"

namespace {

struct Engine : TPlatform
{
};

// Animated sprites on the engine object's task list, run by hand on a manual clock.
class AnimatedSpriteTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        os::UseManualClock(true);
        os::SetManualTime(1000);
        TPlatformWin32Config config;
        config.source = std::make_shared<os::TInjectedMessageSource>();
        config.programFile = tmp / "bin/brasswick";
        config.keepCurrentDirectory = true;
        win32 = std::make_unique<TPlatformWin32>("", true, std::move(config));
        engine = std::make_unique<Engine>();
        engine->SetPlatformWin32(win32.get());
    }
    void TearDown() override
    {
        engine.reset();
        win32.reset();
        os::UseManualClock(false);
        AnimationTest::TearDown();
    }

    std::shared_ptr<TAnimatedSprite> Sprite(const char* animation)
    {
        std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
        sprite->SetTexture(TAnimatedTexture::Get(animation, "", ""));
        return sprite;
    }

    // Moves the clock on and runs the platform task list once.
    void Step(uint32_t ms)
    {
        os::AdvanceManualTime(ms);
        win32->GetTaskList().RunAll(0);
    }

    // The colour the sprite draws at its position (100, 100).
    uint32_t Drawn(TAnimatedSprite& sprite)
    {
        sprite.params.transform[2] = TVec3(100, 100, 1);
        DrawFrame(kBlack, [&] { sprite.Draw(TDrawParams(), -1); });
        return Back().GetArgb(100, 100);
    }

    std::unique_ptr<TPlatformWin32> win32;
    std::unique_ptr<Engine> engine;
};

TEST_F(AnimatedSpriteTest, DefaultScriptShowsEachFrameForSixtyMilliseconds)
{
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/steps");
    sprite->Play("DoAnim");
    const int expected[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2};  // every 20 ms
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(expected[i], sprite->GetCurrentFrame()) << i * 20 << " ms";
        EXPECT_EQ(i < 9, sprite->IsPlaying(0)) << i * 20 << " ms";
        Step(20);
    }
    EXPECT_EQ(kBlue, Drawn(*sprite));  // the last frame stays
}

// An animation written by tools/anm, played on the sprite's own clock and drawn frame by frame.
TEST_F(AnimatedSpriteTest, LoopingAnimationFollowsItsClock)
{
    for (const char* name : {"user:anim/loop", "user:anim/loopxml"}) {
        SCOPED_TRACE(name);
        TClock clock;
        clock.Start();
        std::shared_ptr<TAnimatedSprite> sprite = Sprite(name);
        sprite->SetClock(&clock);
        sprite->Play("DoAnim");
        const uint32_t colours[] = {kRed, kGreen, kBlue, kWhite};
        for (int t = 0; t < 500; t += 10) {
            EXPECT_EQ(colours[t / 50 % 4], Drawn(*sprite)) << t << " ms";
            Step(10);
        }
        // The clock stands still: so does the animation.
        clock.Pause();
        const int frame = sprite->GetCurrentFrame();
        Step(200);
        EXPECT_EQ(frame, sprite->GetCurrentFrame());
        EXPECT_TRUE(sprite->IsPlaying(0));
    }
}

TEST_F(AnimatedSpriteTest, FadeOutStepsOncePerFrame)
{
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/loop");
    sprite->Play("FadeOut");
    std::vector<float> alphas;
    for (int i = 0; i < 6; ++i) {
        alphas.push_back(sprite->params.alpha);
        Step(16);
    }
    EXPECT_EQ((std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f}), alphas);
    EXPECT_FALSE(sprite->IsPlaying(0));
}

// The frames between two runs of the script are shown without it: a change to the list or a fade
// started meanwhile must still count from the next frame.
TEST_F(AnimatedSpriteTest, FramesLoopSeesChangesMadeWhileItWaits)
{
    WriteScripted("live", "t = {1, 2, 3, 4, 2} function Live() frames(t) end");
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/live");
    sprite->Play("Live");
    Step(16);
    EXPECT_EQ(1, sprite->GetCurrentFrame());
    sprite->GetScriptState()->GetScript().DoLuaString("t[3] = 1; t[4] = 4; fadeout(2)");
    std::vector<int> frames;
    std::vector<float> alphas;
    for (int i = 0; i < 3; ++i) {
        Step(16);
        frames.push_back(sprite->GetCurrentFrame());
        alphas.push_back(sprite->params.alpha);
    }
    EXPECT_EQ((std::vector<int>{0, 3, 1}), frames);
    EXPECT_EQ((std::vector<float>{0.5f, 0.0f, 0.0f}), alphas);
    Step(16);
    EXPECT_FALSE(sprite->IsPlaying(0));
}

// A loop that starts over counts its list again when the list changed meanwhile.
TEST_F(AnimatedSpriteTest, LoopStartingOverCountsTheListAsItIsThen)
{
    WriteScripted("again", "t = {1, 2} function Again() while true do frames(t) end end");
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/again");
    sprite->Play("Again");
    std::vector<int> frames = {sprite->GetCurrentFrame()};
    for (int i = 0; i < 3; ++i)
        frames.push_back((Step(16), sprite->GetCurrentFrame()));
    sprite->GetScriptState()->GetScript().DoLuaString("t[3] = 3");
    for (int i = 0; i < 4; ++i)
        frames.push_back((Step(16), sprite->GetCurrentFrame()));
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 0, 1, 2, 0}), frames);
}

// A loop whose rounds leave a trace (a store, an upvalue, a call, a count on its stack) runs its
// script at every start over; only a round that changes nothing else may be skipped.
TEST_F(AnimatedSpriteTest, LoopStartingOverKeepsWhatEachRoundDoes)
{
    struct Case
    {
        const char* script;
        const char* result;
        int expected;  // after 10 frames of a two-frame list, in its sixth round
        bool ends;
    };
    const Case cases[] = {
        {"n = 0 function Go() while true do n = n + 1 frames(t) end end", "n", 6, false},
        {"local c = 0 function Go() while true do c = c + 1 frames(t) end end function C() return c end", "C()", 6, false},
        {"function Go() while true do Tick() frames(t) end end", "ticks", 6, false},
        {"function Go() loop(4, t) SetCurrentFrame(3) n = 4 end", "n", 4, true},
    };
    static int ticks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ticks = 0;
        const std::string name = "rounds" + std::to_string(&c - cases);
        WriteScripted(name, std::string("t = {1, 2} ") + c.script);
        std::shared_ptr<TAnimatedSprite> sprite = Sprite(("user:anim/" + name).c_str());
        sprite->Play("");
        lua_State* L = sprite->GetScriptState()->GetState();
        lua_register(L, "Tick", [](lua_State*) {
            ++ticks;
            return 0;
        });
        sprite->Play("Go");
        for (int i = 0; i < 10; ++i)
            Step(16);
        TScript& script = sprite->GetScriptState()->GetScript();
        script.DoLuaString((std::string("ticks = ") + std::to_string(ticks) + " result = " + c.result).c_str());
        lua_getglobal(L, "result");
        EXPECT_EQ(c.expected, static_cast<int>(lua_tonumber(L, -1)));
        lua_pop(L, 1);
        // The loop that ends shows the frame set after it, and stops.
        EXPECT_EQ(c.ends ? 3 : 0, sprite->GetCurrentFrame());
        EXPECT_EQ(!c.ends, sprite->IsPlaying(0));
    }
}

// The frames loop waits as long as the delay set last, also when it was set from outside while
// the loop waited; a delay that is no number waits until the sprite is resumed.
TEST_F(AnimatedSpriteTest, FramesLoopWaitsTheDelaySetLast)
{
    WriteScripted("slow", "function Run() delay(10) frames{1, 2, 3, 4} end "
                          "function Held() delay(nil) frames{1, 2, 3} end");
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/slow");
    sprite->Play("Run");
    Step(10);
    EXPECT_EQ(1, sprite->GetCurrentFrame());
    sprite->GetScriptState()->GetScript().DoLuaString("delay(30)");
    std::vector<int> frames;
    for (int ms : {10, 20, 10})
        frames.push_back((Step(static_cast<uint32_t>(ms)), sprite->GetCurrentFrame()));
    EXPECT_EQ((std::vector<int>{2, 2, 3}), frames);

    sprite->Play("Held");
    Step(100);
    EXPECT_EQ(0, sprite->GetCurrentFrame());
    EXPECT_FALSE(sprite->IsPlaying(0));
    sprite->Pause(false, 0);
    Step(1);
    EXPECT_EQ(1, sprite->GetCurrentFrame());
    EXPECT_FALSE(sprite->IsPlaying(0));
}

// A sprite's state makes the DumpTable functions and the table library on their first use; each
// new coroutine opens the library again, as with every other state.
TEST_F(AnimatedSpriteTest, DeferredLibrariesAreThereWhenNamed)
{
    WriteScripted("dump", "function Dump() DumpTable({1, {2}}) "
                          "SetCurrentFrame(type(_Internal_DumpEntry) == 'function' and 3 or 1) end "
                          "function Break() table.insert = nil end "
                          "function Check() SetCurrentFrame(type(table.insert) == 'function' and 4 or 1) end");
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/dump");
    sprite->Play("Dump");
    EXPECT_EQ(3, sprite->GetCurrentFrame());
    sprite->Play("Break");
    sprite->Play("Check");
    EXPECT_EQ(4, sprite->GetCurrentFrame());
}

TEST_F(AnimatedSpriteTest, PlayStopPauseAndDie)
{
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/loop");
    sprite->Play("DoAnim");
    Step(50);
    EXPECT_EQ(1, sprite->GetCurrentFrame());
    sprite->Pause(true, 0);
    EXPECT_FALSE(sprite->IsPlaying(0));
    Step(200);
    EXPECT_EQ(1, sprite->GetCurrentFrame());
    sprite->Pause(false, 0);
    Step(1);
    EXPECT_EQ(2, sprite->GetCurrentFrame());
    EXPECT_TRUE(sprite->IsPlaying(0));

    // An empty name: a fresh coroutine that runs nothing.
    sprite->Play("");
    EXPECT_FALSE(sprite->IsPlaying(0));
    Step(200);
    EXPECT_EQ(2, sprite->GetCurrentFrame());

    sprite->Play("DoAnim");
    EXPECT_EQ(0, sprite->GetCurrentFrame());
    sprite->Stop();
    EXPECT_FALSE(sprite->IsPlaying(0));
    sprite->Die();
    sprite->Play("DoAnim");  // a new script state
    EXPECT_TRUE(sprite->IsPlaying(0));
    EXPECT_EQ(1u, win32->GetTaskList().GetCount());

    sprite->Play("NoSuchFunction");
    EXPECT_TRUE(Logged("TAnimatedSprite::Play: lua_resume error:"));
    EXPECT_FALSE(sprite->IsPlaying(0));
}

TEST_F(AnimatedSpriteTest, IsPlayingDepths)
{
    std::shared_ptr<TAnimatedSprite> root = Sprite("user:anim/loop"), child = Sprite("user:anim/loop"),
                                     grandchild = Sprite("user:anim/loop");
    root->AddChild(child);
    child->AddChild(grandchild);
    grandchild->Play("DoAnim");
    struct Case { int depth; bool playing; };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{-1, true}})
        EXPECT_EQ(c.playing, root->IsPlaying(c.depth)) << c.depth;
    root->Pause(true, -1);
    EXPECT_FALSE(root->IsPlaying(-1));
    root->Pause(false, 1);  // does not reach the grandchild
    EXPECT_FALSE(root->IsPlaying(-1));
    root->Pause(false, 2);
    EXPECT_TRUE(root->IsPlaying(-1));
}

TEST_F(AnimatedSpriteTest, RandomStaysInItsRange)
{
    WriteScripted("random", "function R(a, b) while true do SetCurrentFrame(Random(a, b)); WaitLuaNextFrame(1) end end "
                            "function Three() R(3, 7) end function Same() R(5, 5) end");
    struct Case { const char* function; std::set<int> values; };
    for (const Case& c : {Case{"Three", {3, 4, 5, 6}}, Case{"Same", {5}}}) {
        std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/random");
        sprite->Play(c.function);
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            seen.insert(sprite->GetCurrentFrame());
            Step(1);
        }
        EXPECT_EQ(c.values, seen) << c.function;
    }
}

TEST_F(AnimatedSpriteTest, CurrentFrameBounds)
{
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/steps");
    const std::shared_ptr<TAnimatedTexture>& texture = sprite->GetAnimatedTexture();
    sprite->SetCurrentFrame(1);
    sprite->SetCurrentFrame(-2);  // ignored
    EXPECT_EQ(1, sprite->GetCurrentFrame());
    sprite->SetCurrentFrame(3);  // the sprite keeps it, the texture does not
    EXPECT_EQ(3, sprite->GetCurrentFrame());
    EXPECT_EQ(1, texture->GetCurrentFrame());
    EXPECT_EQ(3, sprite->GetFrameCount());
    EXPECT_EQ(1, TAnimatedSprite::Create(0)->GetFrameCount());

    // Bounds about the registration point (2, 3) of frame 0, mirrored with the sprite.
    sprite->SetCurrentFrame(0);
    sprite->params.transform[2] = TVec3(100, 100, 1);
    EXPECT_EQ(TRect(98, 97, 106, 105), sprite->GetBounds(TDrawParams(), 0));
    sprite->params.flags = kDrawMirrorX;
    EXPECT_EQ(TRect(94, 97, 102, 105), sprite->GetBounds(TDrawParams(), 0));
    EXPECT_EQ(kDrawMirrorX, sprite->params.flags);
    EXPECT_TRUE(sprite->HitTest(TPoint(95, 98), 128, TDrawParams(), 0));
    EXPECT_FALSE(sprite->HitTest(TPoint(103, 98), 128, TDrawParams(), 0));
}

// A coroutine that changed its global table hands it on: the next one finds its function there.
TEST_F(AnimatedSpriteTest, NextCoroutineKeepsTheGlobalsOfTheLast)
{
    WriteScripted("env", "function Swap() local f, w = SetCurrentFrame, WaitLuaNextFrame "
                         "local g = {} setmetatable(g, {__index = _G}) "
                         "g.Marker = function() SetCurrentFrame(3) end setfenv(0, g) WaitLuaNextFrame() end");
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/env");
    sprite->Play("Marker");  // not among the globals yet
    EXPECT_EQ(0, sprite->GetCurrentFrame());
    sprite->Play("Swap");
    sprite->Play("Marker");
    EXPECT_EQ(3, sprite->GetCurrentFrame());
}

// A script may end its own coroutine or let go of its sprite while it runs.
TEST_F(AnimatedSpriteTest, ScriptsThatEndThemselves)
{
    WriteScripted("ends", "function Dies() SetCurrentFrame(1); die(); SetCurrentFrame(2) end "
                          "function Leaves() WaitLuaNextFrame(10); RemoveSprite(); SetCurrentFrame(3); WaitLuaNextFrame(10) end "
                          "function LeavesAtOnce() RemoveSprite(); SetCurrentFrame(2) end");
    std::shared_ptr<TAnimatedSprite> sprite = Sprite("user:anim/ends");
    sprite->Play("Dies");
    EXPECT_EQ(1, sprite->GetCurrentFrame());  // the script state went with die()
    EXPECT_FALSE(sprite->IsPlaying(0));

    for (const char* function : {"Leaves", "LeavesAtOnce"}) {
        std::shared_ptr<TSprite> parent = TSprite::Create(0);
        std::weak_ptr<TAnimatedSprite> weak;
        {
            std::shared_ptr<TAnimatedSprite> child = Sprite("user:anim/ends");
            weak = child;
            parent->AddChild(child);
            child->Play(function);
        }
        for (int i = 0; i < 5; ++i)
            Step(10);
        EXPECT_TRUE(weak.expired()) << function;
        EXPECT_TRUE(parent->GetChildren().empty());
    }
    EXPECT_EQ(0u, win32->GetTaskList().GetCount());
}

}  // namespace
