#include "engine/os/hostchannel.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

constexpr int kPartialWaitMs = 1000;

bool IsConnectedLocalStream(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    int type = 0;
    socklen_t size = sizeof(type);
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage peer;
    socklen_t peerSize = sizeof(peer);
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
           peer.ss_family == AF_UNIX;
}

void Put(uint8_t* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint64_t Get(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t(at[i]) << (8 * i);
    return value;
}

} // namespace

std::unique_ptr<THostChannel> THostChannel::Open(uintptr_t handle)
{
    if (handle == 0 || handle > uintptr_t(INT32_MAX) || !IsConnectedLocalStream(int(handle)))
        return nullptr;
    int fd = int(handle);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return nullptr;
    // Programs the game starts (a browser for a link) must not inherit the host's line.
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    return std::unique_ptr<THostChannel>(new THostChannel(fd));
}

THostChannel::~THostChannel() { close(mFd); }

void THostChannel::Encode(const TMessage& message, uint8_t* record)
{
    Put(record, message.message, 4);
    Put(record + 4, 0, 4);
    Put(record + 8, message.wParam, 8);
    Put(record + 16, uint64_t(message.lParam), 8);
}

void THostChannel::Decode(const uint8_t* record, TMessage& message)
{
    message = TMessage();
    message.message = uint32_t(Get(record, 4));
    message.wParam = Get(record + 8, 8);
    message.lParam = int64_t(Get(record + 16, 8));
}

bool THostChannel::Send(const TMessage& message)
{
    if (mLost)
        return false;
    uint8_t record[kRecordSize];
    Encode(message, record);
    size_t sent = 0;
    while (sent < kRecordSize) {
        ssize_t n = ::send(mFd, record + sent, kRecordSize - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A host that reads nothing costs it this message; half a record would garble the line.
            if (sent == 0)
                return false;
            pollfd wait = {mFd, POLLOUT, 0};
            if (poll(&wait, 1, kPartialWaitMs) > 0)
                continue;
        }
        mLost = true;
        return false;
    }
    return true;
}

bool THostChannel::ReadRecord(TMessage& out)
{
    while (!mLost) {
        ssize_t n = ::recv(mFd, mPending + mPendingSize, kRecordSize - mPendingSize, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (n <= 0) {
            mLost = true;
            return false;
        }
        mPendingSize += size_t(n);
        if (mPendingSize == kRecordSize) {
            mPendingSize = 0;
            Decode(mPending, out);
            return true;
        }
    }
    return false;
}

bool THostChannel::Receive(TMessage& out)
{
    while (ReadRecord(out)) {
        if (out.message >= kMsgUser) {
            out.window = kHostWindow;
            return true;
        }
    }
    if (!mLost || mLossReported)
        return false;
    mLossReported = true;
    out = TMessage();
    out.message = kMsgDestroy;
    out.window = kHostWindow;
    return true;
}

} // namespace os
