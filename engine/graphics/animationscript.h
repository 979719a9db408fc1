#pragma once

#include <memory>

#include "engine/base/string.h"
#include "engine/platform/task.h"

struct lua_State;
class TAnimatedSprite;
class TAnimationThread;

// An animated sprite's own script state: the base, string and table libraries, the built-in
// animation library ("ganimationscript") and the sprite's native functions, both made as the
// script first names them (the globals table's index). Shared by the sprite
// and its coroutines, so that a state outlives a coroutine that is still running when the sprite
// lets it go.
class TAnimationScript
{
public:
    explicit TAnimationScript(TAnimatedSprite* sprite);
    ~TAnimationScript();
    TAnimationScript(const TAnimationScript&) = delete;
    TAnimationScript& operator=(const TAnimationScript&) = delete;

    lua_State* GetState() const { return mState; }
    // Null once the sprite has let the script go: its functions then do nothing.
    TAnimatedSprite* GetSprite() const { return mSprite; }
    void Detach() { mSprite = nullptr; }
    // The coroutine being resumed, if any.
    TAnimationThread* GetRunning() const { return mRunning; }
    void SetRunning(TAnimationThread* thread) { mRunning = thread; }

    // Compiles and runs script text; false, with a log line, when it does not compile or fails.
    // The chunk name is what error messages call the text (and is kept as long as its functions).
    bool DoString(const TString& text, const TString& chunkName);

private:
    lua_State* mState;
    TAnimatedSprite* mSprite;
    TAnimationThread* mRunning = nullptr;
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
    // The coroutine waits: it is resumed again when due (WaitLuaNextFrame).
    void MarkWaiting() { mWaiting = true; }
    // The owner let go while the task list still holds the task or while it runs: the task ends
    // at its next run, and the state lives until then.
    void Orphan();
    bool IsResuming() const { return mResuming; }

private:
    // Resumes with the values on the coroutine's stack; stops the task when the coroutine ends
    // or fails. False on failure, with the error text in `error`.
    bool Resume(int args, TString& error);

    std::shared_ptr<TAnimationScript> mScript;
    lua_State* mThread;
    int mRef;
    bool mWaiting = false;
    bool mResuming = false;
    bool mOrphaned = false;
};
