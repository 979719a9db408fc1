#pragma once

#include "engine/os/messages.h"

#include <cstdint>
#include <memory>

namespace os {

// The line to a host program that runs the game inside its page. The host starts the game with
// one end of a connected local stream socket left open and names that descriptor, in hexadecimal,
// after "-wnd=": the descriptor is the host's "window". Only the host holds the other end, so
// nothing else can speak on it.
//
// Both ways a message is one record of 24 bytes, little-endian: the message number (32 bits),
// 32 zero bits, the first parameter (64 bits) and the second (64 bits). From the host only
// messages numbered kMsgUser and above are taken.
class THostChannel
{
public:
    static constexpr size_t kRecordSize = 24;
    // The window number that stands for the host in the message queue; no real window has it.
    static constexpr TWindowId kHostWindow = ~TWindowId(0);

    // Null when the handle is 0 or names no connected local stream socket.
    static std::unique_ptr<THostChannel> Open(uintptr_t handle);
    ~THostChannel();
    THostChannel(const THostChannel&) = delete;
    THostChannel& operator=(const THostChannel&) = delete;

    // False when the host is gone or the record could not be written whole.
    bool Send(const TMessage& message);
    // The next whole record from the host; never blocks. Once the host has gone, yields one
    // kMsgDestroy for the host window and then nothing.
    bool Receive(TMessage& out);

    bool IsLost() const { return mLost; }

    static void Encode(const TMessage& message, uint8_t* record);
    static void Decode(const uint8_t* record, TMessage& message);

private:
    explicit THostChannel(int fd) : mFd(fd) {}
    bool ReadRecord(TMessage& out);

    int mFd;
    bool mLost = false;
    bool mLossReported = false;
    uint8_t mPending[kRecordSize] = {};
    size_t mPendingSize = 0;
};

} // namespace os
