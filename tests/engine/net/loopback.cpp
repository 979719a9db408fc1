#include "tests/engine/net/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/os/time.h"

namespace nettest {

namespace {

int ListenOnLoopback(int& port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 16);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

void SendAll(int fd, const std::string& text)
{
    for (size_t sent = 0; sent < text.size();) {
        ssize_t count = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += static_cast<size_t>(count);
    }
}

std::string Head(int status, const std::string& extra)
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n" + extra + "\r\n";
}

}  // namespace

TFaultServer::TFaultServer()
{
    mListener = ListenOnLoopback(mPort);
    mAcceptor = std::thread([this] { AcceptLoop(); });
}

TFaultServer::~TFaultServer()
{
    mStop = true;
    mAcceptor.join();
    for (std::thread& connection : mConnections)
        connection.join();
    close(mListener);
}

void TFaultServer::Plan(const TPlan& plan)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPlans.push_back(plan);
}

std::string TFaultServer::Url() const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + "/hiscores";
}

std::vector<std::string> TFaultServer::Requests()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

std::vector<std::string> TFaultServer::Bodies()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBodies;
}

void TFaultServer::AcceptLoop()
{
    while (!mStop) {
        pollfd ready{mListener, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0)
            continue;
        int client = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        TPlan plan;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mFrontUsed && mPlans.size() > 1)
                mPlans.pop_front();
            if (!mPlans.empty())
                plan = mPlans.front();
            mFrontUsed = true;
        }
        mConnections.emplace_back([this, client, plan] { Serve(client, plan); });
    }
}

void TFaultServer::Serve(int client, TPlan plan)
{
    timeval timeout{0, 200000};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string request;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    size_t length = 0;
    for (int tries = 0; tries < 20; ++tries) {
        headEnd = request.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const char* field = std::strstr(request.c_str(), "Content-Length: ");
            length = field ? std::strtoul(field + 16, nullptr, 10) : 0;
            if (request.size() >= headEnd + 4 + length)
                break;
        }
        ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got > 0)
            request.append(buffer, static_cast<size_t>(got));
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(request.substr(0, request.find("\r\n")));
        if (headEnd != std::string::npos)
            mBodies.push_back(request.substr(headEnd + 4));
    }
    auto wait = [this](int ms) {
        for (int waited = 0; waited < ms && !mStop; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    switch (plan.kind) {
    case kDelayedReply:
        wait(plan.delayMs);
        [[fallthrough]];
    case kReply:
        SendAll(client, Head(plan.status, "Content-Length: " + std::to_string(plan.body.size()) + "\r\n") + plan.body);
        break;
    case kRedirect:
        SendAll(client, Head(302, "Location: " + plan.body + "\r\nContent-Length: 0\r\n"));
        break;
    case kStall:
        wait(60000);
        break;
    case kCloseMidAnswer:
        SendAll(client, Head(200, "Content-Length: 1000\r\n") + std::string(100, 'x'));
        break;
    case kTrickle:
        SendAll(client, Head(200, "Content-Length: 1000000\r\n"));
        for (bool open = true; open && !mStop; open = send(client, "z", 1, MSG_NOSIGNAL) == 1)
            wait(plan.delayMs);
        break;
    case kEndless: {
        SendAll(client, Head(200, ""));
        std::string chunk(65536, 'y');
        for (int i = 0; i < 64 && !mStop; ++i)
            SendAll(client, chunk);
        break;
    }
    }
    close(client);
}

THeldClock::THeldClock()
{
    os::UseManualClock(true);
    os::SetManualTime(100000);
}

THeldClock::~THeldClock()
{
    os::UseManualClock(false);
}

std::string RefusingUrl()
{
    int port = 0;
    close(ListenOnLoopback(port));
    return "http://127.0.0.1:" + std::to_string(port) + "/hiscores";
}

namespace {

// Starts the program with standard output into `out`, as `user` when one is named: forked, so
// the child can change its user before the program runs (nothing but system calls in between).
pid_t Start(std::vector<std::string> args, int out, uid_t user)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (dup2(out, 1) < 0 ||
            (user != THiscoreServerProcess::kThisUser && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)))
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace

THiscoreServerProcess::THiscoreServerProcess(const std::string& key, const std::string& storeFile, uid_t user)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> args = {OSTRAND_BIN_DIR "/hiscore-server", "--key", key};
    if (!storeFile.empty())
        args.insert(args.end(), {"--file", storeFile});
    mPid = Start(args, out[1], user);
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    if (stream && std::fgets(line, sizeof line, stream))
        mUrl = std::string(line, std::strcspn(line, "\r\n"));
    if (stream)
        std::fclose(stream);
}

TSlowClient::TSlowClient(const std::string& url, int spacingMs)
{
    int port = std::atoi(url.c_str() + url.rfind(':') + 1);
    mThread = std::thread([this, port, spacingMs] {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string request = "GET /hiscores?action=tables HTTP/1.1\r\n";
            for (size_t sent = 0; !mStop && send(fd, request.data() + sent % request.size(), 1, MSG_NOSIGNAL) == 1; ++sent) {
                mStarted = true;
                for (int waited = 0; waited < spacingMs && !mStop; waited += 5)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        close(fd);
        mEnded = true;
    });
}

TSlowClient::~TSlowClient()
{
    mStop = true;
    mThread.join();
}

THiscoreServerProcess::~THiscoreServerProcess()
{
    if (mPid <= 0)
        return;
    kill(mPid, SIGTERM);
    int status = 0;
    waitpid(mPid, &status, 0);
}

}  // namespace nettest
