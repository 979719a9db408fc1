#pragma once

#include <cstdint>

#include "engine/base/string.h"

class THttpRequest;

// One asynchronous HTTP or HTTPS request at a time: Begin, AddParam, Send, then GetStatus once a
// frame. A GET carries its parameters in the query, a POST as a form body. The answer goes to
// memory or to a file. An answer with an HTTP error status still counts as received (the body may
// say what went wrong); the status goes to the log.
class TSimpleHttp {
public:
    // Send option: no cache on the way may keep or answer with a stored copy.
    static constexpr int kNoCacheWrite = 1;
    // Send option: the request carries a secret, so a redirect may lead only to HTTPS.
    static constexpr int kHttpsRedirectsOnly = 2;
    // Send option: nothing is sent unless the service's end of the connection belongs to this
    // user (for a secret sent over plain HTTP to a service on this machine).
    static constexpr int kOwnServiceOnly = 4;
    // A request that receives no data for this long ends as a failure.
    static constexpr int kTimeLimitMs = 30000;
    // However steadily data comes, a request ends after this long: whoever waits for it (the
    // submit dialog) may have no other way out. Both limits run on the engine's clock.
    static constexpr int kDeadlineMs = 60000;
    static constexpr int64_t kMaxAnswerBytes = 1 << 20;

    TSimpleHttp() = default;
    virtual ~TSimpleHttp();
    TSimpleHttp(const TSimpleHttp&) = delete;
    TSimpleHttp& operator=(const TSimpleHttp&) = delete;

    void Begin(const char* url, bool post, const char* outputFile = nullptr);
    void AddParam(const char* name, const char* value);
    void AddIntParam(const char* name, int value);
    THttpRequest* Send(int options);
    // 0 running, 1 done, 2 failed (also with no request), 3 the output file did not open.
    int GetStatus();
    // The answer once the status is 1 and it was kept in memory; valid until the next Begin, Send
    // or destruction. Null otherwise.
    const char* GetContents();

    const TString& GetUrl() const { return mUrl; }
    const TString& GetBody() const { return mBody; }

private:
    void LetGo();

    TString mUrl;
    TString mOutputFile;
    TString mBody;
    bool mFirstParam = true;
    bool mPost = false;
    THttpRequest* mRequest = nullptr;
    bool mLogged = false;
};

// Percent-encodes every byte but letters, digits and the marks - _ . ! ~ * ' ( ).
TString UrlEncode(const char* text);
