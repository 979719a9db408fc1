#pragma once

#include <string>

namespace os {

// Whether the far end of a TCP connection of this process is a socket this process's user owns,
// as the kernel's socket tables (/proc/net/tcp and /proc/net/tcp6) tell: the row of that end,
// found by its address and port and ours, must be an established connection of this user. A
// service on the loopback address may be anyone's who took the port first. False when no such
// row is found or the tables cannot be read.
bool IsOwnPeer(const std::string& peerAddress, int peerPort, const std::string& localAddress, int localPort);

}  // namespace os
