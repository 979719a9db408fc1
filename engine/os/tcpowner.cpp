#include "engine/os/tcpowner.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace os {

namespace {

// An address in its IPv6 form: an IPv4 one as ::ffff:a.b.c.d, as a dual-stack socket sees it.
using TAddress = std::array<uint8_t, 16>;

constexpr int kEstablished = 1;

TAddress Mapped(const uint8_t v4[4])
{
    TAddress address{};
    address[10] = address[11] = 0xff;
    std::memcpy(address.data() + 12, v4, 4);
    return address;
}

bool ParseText(const std::string& text, TAddress& address)
{
    uint8_t v4[4];
    if (inet_pton(AF_INET, text.c_str(), v4) == 1) {
        address = Mapped(v4);
        return true;
    }
    return inet_pton(AF_INET6, text.c_str(), address.data()) == 1;
}

// One "address:port" of the tables: the address as 32-bit words in the machine's own order, each
// in 8 hexadecimal digits (one word for IPv4, four for IPv6), the port in 4.
bool ParseEndpoint(const std::string& text, TAddress& address, int& port)
{
    size_t colon = text.find(':');
    if ((colon != 8 && colon != 32) || text.size() != colon + 5)
        return false;
    uint8_t bytes[16];
    for (size_t word = 0; word < colon / 8; ++word) {
        uint32_t value = static_cast<uint32_t>(std::stoul(text.substr(word * 8, 8), nullptr, 16));
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (colon == 8)
        address = Mapped(bytes);
    else
        std::memcpy(address.data(), bytes, 16);
    port = static_cast<int>(std::stoul(text.substr(colon + 1), nullptr, 16));
    return true;
}

// The owner of the established connection from `from` to `to` in one table; -1 when it has none.
long OwnerIn(const char* table, const TAddress& from, int fromPort, const TAddress& to, int toPort)
{
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // the heading
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        long uid = -1;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        TAddress localAddress{}, remoteAddress{};
        int localPort = 0, remotePort = 0;
        try {
            if (std::stoi(state, nullptr, 16) != kEstablished || !ParseEndpoint(local, localAddress, localPort) ||
                !ParseEndpoint(remote, remoteAddress, remotePort))
                continue;
        } catch (const std::exception&) {
            continue;
        }
        if (localAddress == from && localPort == fromPort && remoteAddress == to && remotePort == toPort)
            return uid;
    }
    return -1;
}

}  // namespace

bool IsOwnPeer(const std::string& peerAddress, int peerPort, const std::string& localAddress, int localPort)
{
    TAddress peer{}, local{};
    if (!ParseText(peerAddress, peer) || !ParseText(localAddress, local))
        return false;
    long owner = OwnerIn("/proc/net/tcp", peer, peerPort, local, localPort);
    if (owner < 0)
        owner = OwnerIn("/proc/net/tcp6", peer, peerPort, local, localPort);
    return owner >= 0 && static_cast<uid_t>(owner) == geteuid();
}

}  // namespace os
