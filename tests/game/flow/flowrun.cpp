/*
 * Runs one start of the game, with the flow on a second thread while the engine's loop keeps the
 * calling thread, and TTurns passes control between them at each frame's end. The input tools
 * inject platform messages into the shared source and then give up a frame so the game handles
 * them. Until and its callers look at the top modal window between frames. A flow ends by
 * returning, by TFlowStop, which posts quit, or by TGameEnded when the game finishes first;
 * mEndExpected decides which of these is a failure.
 */
#include "tests/game/flow/flowrun.h"

#include <chrono>

#include "engine/os/messages.h"
#include "game/app/gamesettings.h"

namespace flowrun {

namespace {

// The engine's main routine is a captureless lambda, so it reaches the running instance through
// this pointer, set only while RunEngine runs.
TGameStart* gRunning = nullptr;

}  // namespace

void TGameStart::Run(const std::string& commandLine, const std::function<void(TGameStart&)>& flow)
{
    ostrand::test::UseHeadlessEnvironment(mDataRoot);
    mSource = std::make_shared<TFlowSource>(mTurns);
    auto peers = std::make_unique<TPointerPeers>();
    mPeers = peers.get();
    std::thread player([this, &flow] {
        try {
            // Waits for the end of the game's first frame before the flow looks at any window.
            mTurns.AwaitFirstTurn();
            flow(*this);
            // The flow returned although ExpectEnd said its last input ends the game.
            if (mEndExpected)
                ADD_FAILURE() << "the game did not end when the flow ended it";
        } catch (const TFlowStop&) {
            mSource->PostQuitMessage(0);
        } catch (const TGameEnded&) {
            if (!mEndExpected)
                ADD_FAILURE() << "the game ended before the flow did";
        }
        // Later frame waits return at once; TFlowSource then gives the game up to 300 frames to
        // end.
        mTurns.EndFlow();
    });
    TPlatformWin32Config config;
    config.source = mSource;
    config.peers = std::move(peers);
    config.programFile = mProgramFolder / "brasswick";
    config.instanceFolder = mDataRoot / "run";
    gRunning = this;
    // As the program's own start: the game's settings first, then the engine around its main routine.
    RegisterGameSettings();
    // Blocks this thread until GameMain returns.
    RunEngine(commandLine.c_str(), [](TPlatform* platform, const TString& commandLine) {
        gRunning->mPlatform = platform;
        GameMain(platform, commandLine);
        gRunning->mPlatform = nullptr;
    }, 0, std::move(config));
    gRunning = nullptr;
    // Wakes a flow waiting for its turn, which throws TGameEnded; joining only after this lets
    // that thread finish.
    mTurns.EndGame();
    player.join();
}

void TGameStart::Stop(const std::string& why)
{
    ADD_FAILURE() << why;
    throw TFlowStop();
}

void TGameStart::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        Frame();
}

void TGameStart::Until(const std::string& what, const std::function<bool()>& condition, int most)
{
    for (int i = 0; i < most; ++i) {
        if (condition())
            return;
        Frame();
    }
    // One last check after the final frame: with most at 600 the condition is tried 601 times.
    if (!condition())
        Stop("never came: " + what + "; on top: " + TopWindows());
}

void TGameStart::UntilAnswered(const std::string& what, const std::function<bool()>& condition)
{
    Until(what, [&] {
        // With 2500 frames this gives the other process at least about five seconds of wall time.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return condition();
    }, 2500);
}

std::string TGameStart::TopWindows()
{
    TModalWindow* top = Top();
    if (!top)
        return "nothing";
    std::string names = top->GetName().CStr();
    for (TWindow* child : top->GetChildren())
        names += std::string(" ") + child->GetClassName() + "/" + child->GetName().CStr();
    return names;
}

TWindow* TGameStart::Find(const char* name)
{
    TModalWindow* top = Top();
    return top ? top->FindChild(name) : nullptr;
}

bool TGameStart::Visible(const char* name)
{
    TWindow* window = Find(name);
    return window && window->IsVisibleInTree();
}

void TGameStart::Inject(uint32_t id, uint64_t wParam, int64_t lParam)
{
    mSource->Inject(os::TMessage{0, id, wParam, lParam});
}

void TGameStart::MoveTo(int x, int y)
{
    // A pointer on its way sends several moves; the first one only tells a window that was
    // tracking the mouse that it has left.
    mPeers->pointer = TPoint(x, y);
    Inject(os::kMsgMouseMove, 0, os::PackPoint(x, y));
    Inject(os::kMsgMouseMove, 0, os::PackPoint(x, y));
    Frame();
}

void TGameStart::ClickAt(int x, int y)
{
    MoveTo(x, y);
    Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(x, y));
    Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(x, y));
    // One frame handles the press and the release together.
    Frame();
}

void TGameStart::Drag(TPoint from, TPoint to)
{
    MoveTo(from.x, from.y);
    Inject(os::kMsgLeftButtonDown, os::kMouseKeyLeft, os::PackPoint(from.x, from.y));
    // The press is handled before the move, so the window under the pointer sees a drag.
    Frame();
    // A window that polls GetMousePosition sees the same point as the move message.
    mPeers->pointer = to;
    Inject(os::kMsgMouseMove, os::kMouseKeyLeft, os::PackPoint(to.x, to.y));
    Frame();
    Inject(os::kMsgLeftButtonUp, 0, os::PackPoint(to.x, to.y));
    Frame();
}

void TGameStart::Click(const char* name)
{
    Until(std::string("button ") + name, [&] { return Visible(name); });
    // Until returned only once Visible found the window, so Find gives a window here.
    const TRect rect = Find(name)->GetScreenRect();
    ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void TGameStart::Key(uint32_t virtualKey)
{
    Inject(os::kMsgKeyDown, virtualKey);
    Inject(os::kMsgKeyUp, virtualKey);
    Frame();
}

void TGameStart::Close()
{
    Inject(os::kMsgClose);
    Frame();
}

void TGameStart::Type(const std::string& text)
{
    for (char c : text)
        Inject(os::kMsgChar, static_cast<unsigned char>(c));
    Frame();
}

}  // namespace flowrun
