#pragma once

#include <array>
#include <memory>
#include <optional>

#include "engine/base/string.h"
#include "engine/system/task.h"

struct lua_State;
class TAnimatedSprite;
class TAnimationThread;
class TScript;

// An animated sprite's own script state (a TScript with the base functions) with the built-in
// animation library ("ganimationscript") and the sprite's functions, both made as the script
// first names them (the globals table's index). Shared by the sprite and its coroutines, so that
// a state outlives a coroutine that is still running when the sprite lets it go.
class TAnimationScript
{
public:
    explicit TAnimationScript(TAnimatedSprite* sprite);
    ~TAnimationScript();
    TAnimationScript(const TAnimationScript&) = delete;
    TAnimationScript& operator=(const TAnimationScript&) = delete;

    TScript& GetScript() const { return *mScript; }
    lua_State* GetState() const;
    // Null once the sprite has let the script go: its functions then do nothing.
    TAnimatedSprite* GetSprite() const { return mSprite; }
    void Detach() { mSprite = nullptr; }
    // The coroutine being resumed, if any.
    TAnimationThread* GetRunning() const { return mRunning; }
    void SetRunning(TAnimationThread* thread) { mRunning = thread; }
    // What delay() last set: milliseconds, or none when it was not a number (a wait then lasts
    // until the thread is resumed).
    std::optional<int> GetFrameDelay() const { return mFrameDelay; }
    // Calls of the frames loop's own functions (SetCurrentFrame, WaitFrames, FrameCount), which
    // change nothing but the frame shown and the wait.
    unsigned GetLoopCalls() const { return mLoopCalls; }

    // The sprite's functions, bound raw: each reads its own arguments.
    int SetCurrentFrame(lua_State* state);
    int WaitLuaNextFrame(lua_State* state);
    // The library's verbs that keep the frame delay, and the helpers of its frames loop.
    int Delay(lua_State* state);
    int ShowFrame(lua_State* state);
    int WaitFrames(lua_State* state);
    int FrameCount(lua_State* state);
    int Die(lua_State* state);
    int Pause(lua_State* state);
    int IsPlaying(lua_State* state);
    int Load(lua_State* state);
    int GetScriptText(lua_State* state);
    int SetAlpha(lua_State* state);
    int SetLayer(lua_State* state);
    int RemoveSprite(lua_State* state);
    int Random(lua_State* state);

private:
    std::unique_ptr<TScript> mScript;
    TAnimatedSprite* mSprite;
    TAnimationThread* mRunning = nullptr;
    std::optional<int> mFrameDelay = 16;
    unsigned mLoopCalls = 0;
    // The last count FrameCount made: of which list, at which store count of the state.
    const void* mCounted = nullptr;
    unsigned mCountedStores = 0;
    int mCount = 0;
};

// One playing animation: a coroutine of the sprite's script state, resumed by the platform task
// list whenever it comes due on the sprite's clock.
class TAnimationThread : public TAnimTask
{
public:
    TAnimationThread(std::shared_ptr<TAnimationScript> script, TClock* clock);
    ~TAnimationThread() override;

    // Resumes the global function of that name from its beginning.
    void Start(const TString& function);
    bool Animate() override;
    // The owner let go while the task list still holds the task or while it runs: the task ends
    // at its next run, and the state lives until then.
    void Orphan();
    bool IsResuming() const { return mResuming; }
    bool IsThread(lua_State* state) const { return state == mState; }
    // The coroutine's globals become those of the state's main thread, so that the next
    // coroutine starts where a script that changed its globals (setfenv(0, ...)) left them.
    void HandOnGlobals();
    // Due that many milliseconds from now; without a delay, stopped.
    void Wait(std::optional<int> delay);
    // The script's frame delay changed.
    void SetFrameDelay(std::optional<int> delay) { mFrameDelay = delay; }
    // The coroutine waits in the library's frames loop, having shown frame `shown` of `count`.
    void WaitFrames(int shown, int count);

private:
    bool StepFrames();
    bool StartFramesOver();
    void ReadFrames();
    // Resumes the coroutine with the top `args` values; stops the task when it ends or fails.
    // False on failure, with the error text in `error`.
    bool Resume(TString& error, int args = 0);

    std::shared_ptr<TAnimationScript> mScript;
    std::unique_ptr<TScript> mCoroutine;
    lua_State* mState;  // the coroutine's, kept at hand for every resume
    // The sprite and the frame delay of the script, kept here for the frames shown without it:
    // every sprite's step would otherwise wait on memory apart from the rest.
    TAnimatedSprite* mSprite;
    std::optional<int> mFrameDelay;
    bool mResuming = false;
    bool mOrphaned = false;
    int mFrameShown = 0;  // while waiting in the frames loop: the index last shown (1-based)
    int mFrameCount = 0;
    // The frames of the list mFramesList's positions from mFramesFrom on (0-based), read when the
    // state's store count was mFramesRead.
    static constexpr int kFramesReadAhead = 8;
    std::array<int, kFramesReadAhead> mFrames;
    int mFramesKnown = 0;
    int mFramesFrom = 0;
    unsigned mFramesRead = 0;
    const void* mFramesList = nullptr;
    // The stack digest at the last start of a frame list and the frame it showed. Once a start
    // over from the list's end came back to that same stack, having stored nothing and called
    // nothing but the loop's functions, the next one is the same (mStartsOver), as long as the
    // state's store count stays mStartStores.
    uint64_t mStartDigest = 0;
    int mStartFrame = 0;
    unsigned mStartStores = 0;
    bool mStartsOver = false;
};
