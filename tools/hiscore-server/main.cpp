// A small hiscore service for tests and for trying the game's online hiscores on one machine. It
// listens on the loopback address only and answers one request per connection.
//
//   hiscore-server [--port N] [--key TEXT] [--file STORE.xml]
//
// Port 0 (the default) takes a free port. The first line on standard output names the address
// to write into "hiscoreserver.txt" beside the game. The key must be the game's "encryptionkey".
//
// Each connection is served on a thread of its own, and a request must arrive whole within
// kRequestDeadline: a client that sends slowly holds up no one else, and not for long.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "tools/hiscore-server/hiscoreservice.h"

namespace {

// The game's built-in "encryptionkey".
constexpr const char* kDefaultKey = "Zb7qLw2KfR9x";
constexpr size_t kMaxRequest = 64 * 1024;
constexpr auto kRequestDeadline = std::chrono::seconds(10);

struct TOptions {
    int port = 0;
    std::string key = kDefaultKey;
    std::string file;
};

bool ParseOptions(int argc, char** argv, TOptions& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--port")
            options.port = std::atoi(argv[i + 1]);
        else if (name == "--key")
            options.key = argv[i + 1];
        else if (name == "--file")
            options.file = argv[i + 1];
        else
            return false;
    }
    return argc % 2 == 1 && options.port >= 0 && options.port < 65536;
}

int Listen(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        std::perror("hiscore-server");
        std::exit(1);
    }
    return fd;
}

int BoundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// The request head up to its blank line; empty when the client sent none in time.
std::string ReadHead(int client)
{
    timeval timeout{1, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const auto deadline = std::chrono::steady_clock::now() + kRequestDeadline;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequest) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::string();
        ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return std::string();
        if (got > 0)
            head.append(buffer, static_cast<size_t>(got));
    }
    return head;
}

void Reply(int client, int status, const std::string& body)
{
    std::string text = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Bad Request") +
        "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    for (size_t sent = 0; sent < text.size();) {
        ssize_t count = send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += static_cast<size_t>(count);
    }
}

void Serve(int client, THiscoreService& service, std::mutex& serviceMutex)
{
    std::string head = ReadHead(client);
    size_t space = head.find(' '), end = head.find(' ', space + 1);
    if (head.compare(0, 4, "GET ") != 0 || end == std::string::npos) {
        Reply(client, 400, "<?xml version=\"1.0\"?>\n<hiscore><protocolError>Only GET requests</protocolError></hiscore>\n");
        return;
    }
    std::string target = head.substr(space + 1, end - space - 1);
    size_t query = target.find('?');
    int status = 200;
    std::string body;
    {
        std::lock_guard<std::mutex> lock(serviceMutex);
        body = service.Answer(ParseQuery(query == std::string::npos ? "" : target.substr(query + 1)), status);
    }
    Reply(client, status, body);
}

}  // namespace

int main(int argc, char** argv)
{
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--port N] [--key TEXT] [--file STORE.xml]\n", argv[0]);
        return 2;
    }
    THiscoreService service(options.key.c_str(), options.file);
    std::mutex serviceMutex;
    int listener = Listen(options.port);
    std::printf("http://127.0.0.1:%d/hiscores\n", BoundPort(listener));
    std::fflush(stdout);
    for (;;) {
        int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::thread([client, &service, &serviceMutex] {
            Serve(client, service, serviceMutex);
            close(client);
        }).detach();
    }
}
