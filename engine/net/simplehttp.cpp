#include "engine/net/simplehttp.h"

#include <cstring>
#include <memory>

#include "engine/net/httprequest.h"
#include "engine/os/http.h"
#include "engine/system/log.h"

namespace {

constexpr int kShutdownWaitMs = 5000;

// The session every request shares. It is closed at exit, once every let-go request's worker has
// ended; a worker still running then keeps its own reference, so nothing is closed under it.
struct TSharedSession {
    std::shared_ptr<os::THttpSession> session;

    ~TSharedSession()
    {
        session.reset();
        THttpRequest::WaitForWorkers(kShutdownWaitMs);
    }
};

TSharedSession gShared;

// Letters, digits and the marks that mean nothing in a URL or a form travel as they are; every
// other byte is escaped, control bytes and bytes of UTF-8 text among them, which no URL may carry
// raw.
bool NeedsEncoding(unsigned char c)
{
    static const char kMarks[] = "-_.!~*'()";
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        (c != 0 && std::strchr(kMarks, c) != nullptr);
    return !plain;
}

}  // namespace

TString UrlEncode(const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    TString out;
    for (const char* at = text; at && *at; ++at) {
        auto c = static_cast<unsigned char>(*at);
        if (NeedsEncoding(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TSimpleHttp::~TSimpleHttp()
{
    LetGo();
}

void TSimpleHttp::LetGo()
{
    if (mRequest)
        mRequest->Release();
    mRequest = nullptr;
    mLogged = false;
}

void TSimpleHttp::Begin(const char* url, bool post, const char* outputFile)
{
    if (!gShared.session)
        gShared.session = os::THttpSession::Open("qxlib");
    mUrl = url;
    mOutputFile = outputFile ? outputFile : "";
    mPost = post;
    mBody = TString();
    mFirstParam = true;
    LetGo();
}

void TSimpleHttp::AddParam(const char* name, const char* value)
{
    TString& target = mPost ? mBody : mUrl;
    if (!mPost || !mFirstParam)
        target += mFirstParam ? '?' : '&';
    target += TString(name) + "=" + UrlEncode(value);
    mFirstParam = false;
}

void TSimpleHttp::AddIntParam(const char* name, int value)
{
    AddParam(name, TString::Format("%d", value).CStr());
}

THttpRequest* TSimpleHttp::Send(int options)
{
    LetGo();
    THttpRequest::TParams params;
    params.url = mUrl;
    params.outputFile = mOutputFile;
    params.body = mBody;
    params.post = mPost;
    params.options = options;
    params.timeLimitMs = kTimeLimitMs;
    params.deadlineMs = kDeadlineMs;
    params.maxAnswerBytes = kMaxAnswerBytes;
    mRequest = THttpRequest::Start(params, gShared.session);
    return mRequest;
}

int TSimpleHttp::GetStatus()
{
    if (!mRequest)
        return THttpRequest::kFailed;
    int status = mRequest->GetStatus();
    if (status != THttpRequest::kRunning && !mLogged) {
        mLogged = true;
        if (!mRequest->GetLogText().empty())
            Log("%s", mRequest->GetLogText().c_str());
    }
    return status;
}

const char* TSimpleHttp::GetContents()
{
    if (!mRequest || mRequest->GetStatus() != THttpRequest::kDone || !mOutputFile.IsEmpty())
        return nullptr;
    return mRequest->GetContents();
}
