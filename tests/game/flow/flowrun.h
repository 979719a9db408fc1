#pragma once

// The whole game run in-process and headless, from its real start script, driven by a flow that
// only gives input through the platform's message queue and pointer. The game keeps the test's
// main thread (its loop is the game main routine's own); the flow runs on a thread of its own.
// The two take turns: each frame of the game ends in the queue's wait, which hands the turn to
// the flow; the flow looks at the windows, queues input, and hands the turn back for the next
// frame. Only one of them runs at any time, so the flow may read the game's objects freely.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/base/math.h"
#include "engine/os/messagesource.h"
#include "engine/os/time.h"
#include "engine/platform/enginepeers.h"
#include "engine/platform/enginerunner.h"
#include "engine/platform/platform.h"
#include "engine/ui/modalwindow.h"
#include "engine/ui/windowmanager.h"
#include "game/app/gamemain.h"
#include "tests/support/testenv.h"

namespace flowrun {

// Game time per frame: the manual clock moves on by this much at the end of every frame.
constexpr uint32_t kFrameMs = 40;

// Thrown on the flow's thread when a step cannot go on; the flow then ends the game.
struct TFlowStop {};
// Thrown on the flow's thread when the game has ended and can take no more turns.
struct TGameEnded {};

class TTurns {
public:
    // The game's side, at the end of a frame: the flow runs until it hands the turn back. False
    // once the flow has ended.
    bool LetFlowRun()
    {
        std::unique_lock lock(mMutex);
        if (mFlowEnded)
            return false;
        mFlowTurn = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mFlowTurn; });
        return true;
    }
    // The flow's side: one frame of the game.
    void LetGameRun()
    {
        std::unique_lock lock(mMutex);
        mFlowTurn = false;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mFlowTurn || mGameEnded; });
        if (!mFlowTurn)
            throw TGameEnded();
    }
    void AwaitFirstTurn()
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mFlowTurn || mGameEnded; });
        if (!mFlowTurn)
            throw TGameEnded();
    }
    void EndFlow()
    {
        std::lock_guard lock(mMutex);
        mFlowEnded = true;
        mFlowTurn = false;
        mChanged.notify_all();
    }
    void EndGame()
    {
        std::lock_guard lock(mMutex);
        mGameEnded = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mFlowTurn = false;
    bool mFlowEnded = false;
    bool mGameEnded = false;
};

// The message queue of the run: filled by the flow, and the frame's wait is the flow's turn.
class TFlowSource : public os::TInjectedMessageSource {
public:
    explicit TFlowSource(TTurns& turns) : mTurns(turns) {}
    void Wait(uint32_t) override
    {
        os::AdvanceManualTime(kFrameMs);
        if (mTurns.LetFlowRun() || ++mFramesAfterFlow < kMostFramesAfterFlow)
            return;
        if (mFramesAfterFlow == kMostFramesAfterFlow) {
            ADD_FAILURE() << "the game did not end after the flow";
            PostQuitMessage(0);
        }
    }

private:
    static constexpr int kMostFramesAfterFlow = 300;
    TTurns& mTurns;
    int mFramesAfterFlow = 0;
};

// The running program's peers, with the pointer wherever the flow put it last (the dummy video
// driver has no pointer of its own). The flow's points are game coordinates already, whatever size
// the dummy display gives the window.
class TPointerPeers : public TEnginePeers {
public:
    void GetMousePosition(int& x, int& y) override
    {
        x = pointer.x;
        y = pointer.y;
    }
    void WindowToGame(int&, int&) override {}
    TPoint pointer{0, 0};
};

// One start of the game over a program folder and a data folder, with `flow` as the player.
// The flow's failures end the game at once.
class TGameStart {
public:
    TGameStart(const std::filesystem::path& programFolder, const std::filesystem::path& dataRoot)
        : mProgramFolder(programFolder), mDataRoot(dataRoot)
    {
    }

    void Run(const std::string& commandLine, const std::function<void(TGameStart&)>& flow);

    // The flow's tools, for its own thread.
    TPlatform& Platform() { return *mPlatform; }
    void Frame() { mTurns.LetGameRun(); }
    void Frames(int count);
    // Frames until the condition holds; the flow stops when it never does within `most`.
    void Until(const std::string& what, const std::function<bool()>& condition, int most = 600);
    // The same, with the frames apart in real time too (for answers from other processes).
    void UntilAnswered(const std::string& what, const std::function<bool()>& condition);
    [[noreturn]] static void Stop(const std::string& why);
    template <class T>
    static T* Need(T* found, const std::string& what)
    {
        if (!found)
            Stop("missing: " + what);
        return found;
    }

    TModalWindow* Top() { return Platform().GetWindowManager()->GetTopModal(); }
    // The top modal window and its children, for the report of a step that never came.
    std::string TopWindows();
    TWindow* Find(const char* name);
    bool Visible(const char* name);
    template <class T>
    T* FindKind()
    {
        TModalWindow* top = Top();
        return top ? FindKindBelow<T>(top) : nullptr;
    }

    void MoveTo(int x, int y);
    void ClickAt(int x, int y);
    // The left button held down from one point to the other.
    void Drag(TPoint from, TPoint to);
    // A click in the middle of the named window of the top modal window, once it shows.
    void Click(const char* name);
    void Key(uint32_t virtualKey);
    // The window's close button.
    void Close();
    // The next input ends the game: the flow is over once the game has ended.
    void ExpectEnd() { mEndExpected = true; }
    void Type(const std::string& text);

private:
    template <class T>
    static TWindowCreator KindOf()
    {
        if constexpr (requires { T::GetFactory(); })
            return T::GetFactory();
        else
            return T::ClassId();
    }
    template <class T>
    static T* FindKindBelow(TWindow* window)
    {
        if (window->IsKindOf(KindOf<T>()))
            return static_cast<T*>(window);
        for (TWindow* child : window->GetChildren())
            if (T* found = FindKindBelow<T>(child))
                return found;
        return nullptr;
    }
    void Inject(uint32_t id, uint64_t wParam = 0, int64_t lParam = 0);

    std::filesystem::path mProgramFolder;
    std::filesystem::path mDataRoot;
    TTurns mTurns;
    std::shared_ptr<TFlowSource> mSource;
    TPointerPeers* mPeers = nullptr;
    TPlatform* mPlatform = nullptr;
    bool mEndExpected = false;
};

}  // namespace flowrun
