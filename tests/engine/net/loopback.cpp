#include "tests/engine/net/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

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

std::string RefusingUrl()
{
    int port = 0;
    close(ListenOnLoopback(port));
    return "http://127.0.0.1:" + std::to_string(port) + "/hiscores";
}

THiscoreServerProcess::THiscoreServerProcess(const std::string& key, const std::string& storeFile)
{
    int out[2];
    if (pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = OSTRAND_BIN_DIR "/hiscore-server";
    std::vector<std::string> args = {program, "--key", key};
    if (!storeFile.empty())
        args.insert(args.end(), {"--file", storeFile});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    if (stream && std::fgets(line, sizeof line, stream))
        mUrl = std::string(line, std::strcspn(line, "\r\n"));
    if (stream)
        std::fclose(stream);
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
