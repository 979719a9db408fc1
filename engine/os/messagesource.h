#pragma once

#include "engine/os/messages.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <vector>

namespace os {

// Who a message came from. Host-channel messages are the only ones that may carry commands of a
// host program; anything else posted to the game window with the same number is not trusted.
enum class TMessageOrigin
{
    System, // the window system or this process
    Host,   // the host channel the program was started with
};

struct TQueuedMessage
{
    TMessage message;
    TMessageOrigin origin = TMessageOrigin::System;
};

// The thread's message queue: messages posted by the program come first, then whatever the back
// end produces. Key state, mouse capture and mouse tracking follow the messages as they are
// removed, so a key-state query answers for the message being handled, not for the hardware now.
class TMessageSource
{
public:
    virtual ~TMessageSource() = default;

    // Removes the next message; false when none waits.
    bool PeekMessage(TQueuedMessage& out);
    // Removes the first waiting message with that id; false when there is none.
    bool RemoveMessage(uint32_t id, TQueuedMessage& out);
    bool HasMessages();

    void PostMessage(const TMessage& message, TMessageOrigin origin = TMessageOrigin::System);
    void PostQuitMessage(int exitCode);

    // True while the key is down, as of the key messages removed so far.
    bool IsKeyDown(uint32_t virtualKey) const { return mKeysDown.count(virtualKey) != 0; }

    void SetCapture(TWindowId window);
    void ReleaseCapture();
    TWindowId GetCapture() const { return mCapture; }

    // Asks for one hover and/or one leave message; each request is used up by its message.
    bool TrackMouse(bool hover, bool leave);
    bool IsTrackingHover() const { return mTrackHover; }
    bool IsTrackingLeave() const { return mTrackLeave; }

    // Outgoing side of the host channel; without a sender the message goes nowhere.
    void SetHostSender(std::function<void(const TMessage&)> sender) { mHostSender = std::move(sender); }
    bool SendToHost(const TMessage& message);

    // Extra producers polled with the back end (the single-instance listener, the host channel).
    void AddFeed(std::function<bool(TMessage&)> feed, TMessageOrigin origin = TMessageOrigin::System)
    {
        mFeeds.push_back({std::move(feed), origin});
    }

    // Waits that long, or until input arrives when the back end can tell.
    virtual void Wait(uint32_t milliseconds) = 0;
    // Character messages as UTF-16 units (true) or ANSI bytes.
    virtual void SetUnicodeChars(bool on) {}

protected:
    // Moves what the back end has into the queue (Enqueue).
    virtual void Pump() = 0;
    virtual void OnCaptureChanged(bool captured) {}

    void Enqueue(const TMessage& message, TMessageOrigin origin = TMessageOrigin::System);

private:
    void Refill();
    void Track(const TMessage& message);

    std::deque<TQueuedMessage> mPosted;
    std::deque<TQueuedMessage> mQueue;
    std::set<uint32_t> mKeysDown;
    struct TFeed
    {
        std::function<bool(TMessage&)> produce;
        TMessageOrigin origin;
    };
    std::vector<TFeed> mFeeds;
    std::function<void(const TMessage&)> mHostSender;
    TWindowId mCapture = 0;
    bool mTrackHover = false;
    bool mTrackLeave = false;
};

// A queue that tests fill by hand; it never waits.
class TInjectedMessageSource : public TMessageSource
{
public:
    void Inject(const TMessage& message, TMessageOrigin origin = TMessageOrigin::System)
    {
        Enqueue(message, origin);
    }
    void Wait(uint32_t milliseconds) override { mWaited += milliseconds; }

    uint32_t WaitedMilliseconds() const { return mWaited; }

protected:
    void Pump() override {}

private:
    uint32_t mWaited = 0;
};

} // namespace os
