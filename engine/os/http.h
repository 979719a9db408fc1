#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace os {

// What every request shares: the agent text, the proxy settings of the environment (which never
// apply to loopback addresses), and the caches of host names, connections and TLS sessions.
// Requests on several threads may use one session at once. It is freed when the last request
// holding it has ended.
class THttpSession {
public:
    static std::shared_ptr<THttpSession> Open(const std::string& agent);
    ~THttpSession();
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

private:
    friend class THttpTransfer;
    struct TShare;
    THttpSession() = default;
    std::string mAgent;
    std::unique_ptr<TShare> mShare;
};

struct THttpRequestSpec {
    std::string url;
    bool post = false;
    std::string body;      // the form body of a POST
    bool noCache = false;  // asks caches on the way not to answer from a stored copy
    bool httpsRedirectsOnly = false;  // a redirect may lead only to an HTTPS address
    // Nothing is sent unless the server's end of the connection belongs to this user: on this
    // machine a service's port is anyone's who took it first.
    bool ownServiceOnly = false;
};

// One request, read in chunks like a stream while it runs. Server certificates are checked
// normally. A redirect may go from plain HTTP to HTTPS but never from HTTPS back to plain HTTP
// (nor to plain HTTP at all with httpsRedirectsOnly).
class THttpTransfer {
public:
    enum TQuery { kData, kWaiting, kEnd, kFailed };

    // Null, with the reason in `error`, when the request cannot even be started.
    static std::unique_ptr<THttpTransfer> Start(std::shared_ptr<THttpSession> session,
        const THttpRequestSpec& wanted, std::string* error);
    ~THttpTransfer();
    THttpTransfer(const THttpTransfer&) = delete;
    THttpTransfer& operator=(const THttpTransfer&) = delete;

    // Moves the transfer on, waiting at most `waitMs` for the network: kData when bytes are ready
    // (Available says how many), kWaiting when none came yet, kEnd after the whole answer was read,
    // kFailed when the connection or the transfer failed (Error says why).
    TQuery Query(int waitMs);
    size_t Available() const { return mPending.size(); }
    // Takes at most `size` of the ready bytes.
    size_t Read(void* buffer, size_t size);

    // The status code of the answer; 0 before the headers arrived.
    long StatusCode() const;
    const std::string& Error() const { return mError; }

private:
    THttpTransfer() = default;
    static size_t Receive(char* data, size_t size, size_t count, void* self);
    static int CheckPeer(void* self, char* peerAddress, char* localAddress, int peerPort, int localPort);
    void Perform();

    std::shared_ptr<THttpSession> mSession;
    void* mEasy = nullptr;
    void* mMulti = nullptr;
    void* mHeaders = nullptr;
    std::string mBody;
    std::string mPending;
    bool mPaused = false;
    bool mDone = false;
    bool mFailed = false;
    std::string mError;
    std::string mRefusal;  // why the connection was not used, when it was not
};

// For tests, which make a certificate authority of their own: from the next request on, server
// certificates are checked against the authorities in the PEM file `caFile` alone, in place of the
// system's; an empty name gives the system's back. Only test code calls this: nothing a player
// sets or the game reads leads here.
void TrustOnlyAuthoritiesIn(const std::string& caFile);

// The scheme ("http", "https", lower case) and host of an address as the transfer would connect
// to it; false when it is no valid HTTP or HTTPS address.
bool ParseHttpUrl(const std::string& url, std::string& scheme, std::string& host);

// True for "localhost" and the addresses 127.0.0.0/8 and ::1.
bool IsLoopbackHost(const std::string& host);

}  // namespace os
