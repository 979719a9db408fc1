#include "engine/os/messagesource.h"

namespace os {

void TMessageSource::Refill()
{
    Pump();
    for (auto& feed : mFeeds) {
        TMessage message;
        while (feed.produce(message))
            Enqueue(message, feed.origin);
    }
}

bool TMessageSource::HasMessages()
{
    if (mPosted.empty() && mQueue.empty())
        Refill();
    return !mPosted.empty() || !mQueue.empty();
}

bool TMessageSource::PeekMessage(TQueuedMessage& out)
{
    if (!HasMessages())
        return false;
    auto& from = mPosted.empty() ? mQueue : mPosted;
    out = from.front();
    from.pop_front();
    Track(out.message);
    return true;
}

bool TMessageSource::RemoveMessage(uint32_t id, TQueuedMessage& out)
{
    HasMessages();
    for (auto* from : {&mPosted, &mQueue}) {
        for (auto it = from->begin(); it != from->end(); ++it) {
            if (it->message.message == id) {
                out = *it;
                from->erase(it);
                Track(out.message);
                return true;
            }
        }
    }
    return false;
}

void TMessageSource::PostMessage(const TMessage& message, TMessageOrigin origin)
{
    mPosted.push_back({message, origin});
}

void TMessageSource::PostQuitMessage(int exitCode)
{
    TMessage quit;
    quit.message = kMsgQuit;
    quit.wParam = uint64_t(int64_t(exitCode));
    PostMessage(quit);
}

void TMessageSource::Enqueue(const TMessage& message, TMessageOrigin origin)
{
    mQueue.push_back({message, origin});
}

void TMessageSource::Track(const TMessage& message)
{
    switch (message.message) {
    case kMsgKeyDown:
    case kMsgSysKeyDown:
        mKeysDown.insert(uint32_t(message.wParam));
        break;
    case kMsgKeyUp:
    case kMsgSysKeyUp:
        mKeysDown.erase(uint32_t(message.wParam));
        break;
    case kMsgMouseHover:
        mTrackHover = false;
        break;
    case kMsgMouseLeave:
        mTrackHover = false;
        mTrackLeave = false;
        break;
    default:
        break;
    }
}

void TMessageSource::SetCapture(TWindowId window)
{
    bool was = mCapture != 0;
    mCapture = window;
    if (!was && window != 0)
        OnCaptureChanged(true);
}

void TMessageSource::ReleaseCapture()
{
    if (mCapture == 0)
        return;
    mCapture = 0;
    OnCaptureChanged(false);
}

bool TMessageSource::TrackMouse(bool hover, bool leave)
{
    mTrackHover = mTrackHover || hover;
    mTrackLeave = mTrackLeave || leave;
    return true;
}

bool TMessageSource::SendToHost(const TMessage& message)
{
    if (!mHostSender)
        return false;
    mHostSender(message);
    return true;
}

} // namespace os
