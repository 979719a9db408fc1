/*
 * Loopback networking helpers for the hiscore tests. TFaultServer listens on a free port, gives
 * each accepted connection its planned behaviour and a thread of its own, and records request
 * lines and bodies under one mutex that the test thread reads through Requests and Bodies.
 * THiscoreServerProcess forks the hiscore-server tool, learns its address from the first line of
 * its standard output and, when the start fails, the failed step from a second pipe. TSlowClient
 * and RefusingUrl stand in for hanging clients and absent servers.
 */
#include "tests/engine/net/loopback.h"

#include <arpa/inet.h>
#include <cerrno>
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
#include <filesystem>

#include "engine/os/time.h"

namespace nettest {

int ListenOnLoopback(int& port)
{
    // No port is set, so the system picks a free one; getsockname then reads back which.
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

int AcceptWithin(int listener, int waitMs)
{
    pollfd ready{listener, POLLIN, 0};
    // The wait is bounded so a caller can look at its stop flag between waits; a timeout or poll
    // error gives -1.
    if (poll(&ready, 1, waitMs) <= 0)
        return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int ConnectToLoopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

int PortOf(const std::string& url)
{
    return std::atoi(url.c_str() + url.rfind(':') + 1);
}

void SendAll(int fd, const std::string& text)
{
    for (size_t sent = 0; sent < text.size();) {
        // MSG_NOSIGNAL makes a peer that has closed give an error here instead of a SIGPIPE that
        // would end the test process; zero or an error stops the loop.
        ssize_t count = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += static_cast<size_t>(count);
    }
}

namespace {

std::string Head(int status, const std::string& extra)
{
    // `extra` carries its own line end; the last \r\n is the blank line that ends the head.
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
    // The acceptor is joined before the connection threads because it alone appends to
    // mConnections, without the mutex.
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
        int client = AcceptWithin(mListener, 20);
        if (client < 0)
            continue;
        TPlan plan;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // The first connection takes the front plan without removing it; each later one drops
            // the front while more than one remains, so with plans A and B the connections get A,
            // B, B and so on. A connection that came while no plan stood also counts as having
            // used the front, and gets a default 200 reply with an empty body.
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
    // Each read waits at most 200 ms and there are at most 20 reads, so a silent client holds this
    // thread about four seconds; reading stops once the head and Content-Length bytes of body are
    // in.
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
        // Only the request line is kept; a body is recorded only when the head's end was found.
        mRequests.push_back(request.substr(0, request.find("\r\n")));
        if (headEnd != std::string::npos)
            mBodies.push_back(request.substr(headEnd + 4));
    }
    auto wait = [this](int ms) {
        // Waiting in 5 ms steps lets the destructor's stop flag cut a stall or delay short instead
        // of holding the join for the whole span.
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
        // A byte goes out after each wait until send fails, once the client has closed, or the
        // server stops.
        for (bool open = true; open && !mStop; open = send(client, "z", 1, MSG_NOSIGNAL) == 1)
            wait(plan.delayMs);
        break;
    case kEndless: {
        SendAll(client, Head(200, ""));
        // Without a Content-Length the body runs until the close; 64 chunks of 64 KiB send at most
        // 4 MiB, and SendAll stops early once the client goes away.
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

// The step of a start that failed in the child, sent to the parent with its errno.
enum TStartStep : int { kSendOutput, kTakeUser, kRun };

// In the child: the step that failed (the program did not start) once it returns.
int RunAs(char** argv, int out, uid_t user)
{
    // The dup2 copy on descriptor 1 is not close-on-exec, so standard output survives exec while
    // the pipe's own end closes.
    if (dup2(out, 1) < 0)
        return kSendOutput;
    // Supplementary groups and the group are dropped before the user, since after setuid the child
    // could no longer change them; the user id also serves as the group id.
    if (user != THiscoreServerProcess::kThisUser && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
        return kTakeUser;
    execv(argv[0], argv);
    return kRun;
}

// Starts the program with standard output into `out`, as `user` when one is named: forked, so
// the child can change its user before the program runs (nothing but system calls in between).
// A step that fails is written into `failures`, which closes unwritten once the program runs.
pid_t Start(std::vector<std::string> args, int out, int failures, uid_t user)
{
    // `args` is taken by value so data() gives the writable pointers execv needs, ended by a null.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int report[2] = {RunAs(argv.data(), out, user), 0};
        // errno is read at once, before write could change it; the report pairs the failed step
        // with its errno.
        report[1] = errno;
        [[maybe_unused]] ssize_t sent = write(failures, report, sizeof report);
        _exit(127);
    }
    return pid;
}

std::string AsUser(uid_t user)
{
    return user == THiscoreServerProcess::kThisUser ? std::string() : " as user " + std::to_string(user);
}

std::string FailedStep(const int report[2], const std::string& program, uid_t user)
{
    std::string reason = std::strerror(report[1]);
    switch (report[0]) {
    case kSendOutput:
        return "cannot hand standard output to " + program + ": " + reason;
    case kTakeUser:
        return "cannot become user " + std::to_string(user) + " to run " + program + ": " + reason;
    default:
        return "cannot run " + program + AsUser(user) + ": " + reason;
    }
}

}  // namespace

THiscoreServerProcess::THiscoreServerProcess(const std::string& key, const std::string& storeFile, uid_t user)
{
    std::string program = ProgramFor(user);
    if (program.empty())
        return;
    int out[2], failures[2];
    // Both pipes are close-on-exec, so the failures pipe closes unwritten once the program runs.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(failures, O_CLOEXEC) != 0) {
        mError = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }
    std::vector<std::string> args = {program, "--key", key};
    if (!storeFile.empty())
        args.insert(args.end(), {"--file", storeFile});
    mPid = Start(args, out[1], failures[1], user);
    if (mPid < 0)
        mError = "cannot start " + program + ": " + std::strerror(errno);
    // The parent closes its write ends so its reads see end of file once the child has exited or
    // run the program, instead of waiting on its own copies.
    close(out[1]);
    close(failures[1]);
    ReadAddress(out[0], failures[0], program, user);
}

// The build folder's program, or for another user a copy of it in a folder of its own that
// anyone may enter and only root may change.
std::string THiscoreServerProcess::ProgramFor(uid_t user)
{
    namespace fs = std::filesystem;
    const fs::path built = OSTRAND_BIN_DIR "/hiscore-server";
    if (user == kThisUser)
        return built;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
        fs::perms::others_read | fs::perms::others_exec;
    mCopyFolder = std::make_unique<ostrand::test::TempDir>();
    const fs::path copy = mCopyFolder->Path() / built.filename();
    std::error_code error;
    fs::permissions(mCopyFolder->Path(), open, error);
    if (!error && fs::copy_file(built, copy, error))
        fs::permissions(copy, open, error);
    if (!error)
        return copy;
    mError = "cannot copy " + built.string() + " where user " + std::to_string(user) + " can reach it, into " +
        mCopyFolder->Path().string() + ": " + error.message();
    return std::string();
}

// The first line the service writes names its address; a start that failed says why instead.
void THiscoreServerProcess::ReadAddress(int out, int failures, const std::string& program, uid_t user)
{
    FILE* stream = fdopen(out, "r");
    char line[256] = {};
    // fgets blocks until the first line or end of file; at most 255 characters are kept, without
    // CR or LF.
    if (stream && std::fgets(line, sizeof line, stream))
        mUrl = std::string(line, std::strcspn(line, "\r\n"));
    if (stream)
        std::fclose(stream);
    int report[2] = {};
    // A full report means a step failed; end of file with nothing read means the program ran.
    bool failed = read(failures, report, sizeof report) == sizeof report;
    close(failures);
    // With an address the start succeeded; with no child there is nothing to reap and mError
    // already holds the fork failure.
    if (!mUrl.empty() || mPid < 0)
        return;
    int status = 0;
    // The child is reaped here and mPid cleared, so the destructor sends no signal to a process id
    // that may since belong to another.
    waitpid(mPid, &status, 0);
    mPid = -1;
    mError = failed ? FailedStep(report, program, user)
                    : program + AsUser(user) + " ended without naming its address (wait status " +
            std::to_string(status) + ")";
}

TSlowClient::TSlowClient(const std::string& url, int spacingMs)
{
    int port = PortOf(url);
    mThread = std::thread([this, port, spacingMs] {
        int fd = ConnectToLoopback(port);
        if (fd >= 0) {
            const std::string request = "GET /hiscores?action=tables HTTP/1.1\r\n";
            // The index wraps with sent % size, so the request line repeats without end and the
            // head never finishes; mStarted turns true after the first byte.
            for (size_t sent = 0; !mStop && send(fd, request.data() + sent % request.size(), 1, MSG_NOSIGNAL) == 1; ++sent) {
                mStarted = true;
                for (int waited = 0; waited < spacingMs && !mStop; waited += 5)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            close(fd);
        }
        mEnded = true;
    });
}

TSlowClient::~TSlowClient()
{
    // The stop flag ends the spacing wait within 5 ms, so the join never waits out a whole
    // spacing.
    mStop = true;
    mThread.join();
}

THiscoreServerProcess::~THiscoreServerProcess()
{
    // A pid of -1 means no child to stop: the start failed or ReadAddress already reaped it.
    if (mPid <= 0)
        return;
    kill(mPid, SIGTERM);
    int status = 0;
    waitpid(mPid, &status, 0);
}

}  // namespace nettest
