#include "engine/os/http.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/os/tcpowner.h"

namespace os {

namespace {

// Received bytes the reader has not taken yet; past this the transfer waits for the reader, so a
// fast server cannot fill memory between two reads.
constexpr size_t kMaxPending = 256 * 1024;
constexpr long kMaxRedirects = 5;

// libcurl is opened on the first request rather than linked: linked, it and the thirty libraries
// it needs (TLS, Kerberos, LDAP...) are mapped and relocated before main runs, which costs more
// than the engine's own start, and most starts send nothing before the first frame.
constexpr char kCurlLibrary[] = "libcurl.so.4";

#define OSTRAND_CURL_FUNCTIONS(X)                                                                      \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_pause)            \
    X(easy_strerror) X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle)        \
    X(multi_perform) X(multi_poll) X(multi_info_read) X(multi_strerror) X(share_init)                  \
    X(share_cleanup) X(share_setopt) X(slist_append) X(slist_free_all) X(url) X(url_set) X(url_get)   \
    X(url_cleanup) X(free)

// The library's functions under their names without "curl_" (some of the full names are also
// type-checking macros in its header).
struct TCurl {
#define OSTRAND_CURL_MEMBER(name) decltype(&curl_##name) name = nullptr;
    OSTRAND_CURL_FUNCTIONS(OSTRAND_CURL_MEMBER)
#undef OSTRAND_CURL_MEMBER
};

bool Resolve(void* library, TCurl& curl)
{
    bool all = true;
#define OSTRAND_CURL_RESOLVE(name)                                                                     \
    curl.name = reinterpret_cast<decltype(curl.name)>(dlsym(library, "curl_" #name));                 \
    all = all && curl.name;
    OSTRAND_CURL_FUNCTIONS(OSTRAND_CURL_RESOLVE)
#undef OSTRAND_CURL_RESOLVE
    return all;
}

// Null when the library cannot be loaded (then every request fails as an unusable address).
const TCurl* Curl()
{
    static const TCurl* loaded = [] {
        static TCurl curl;
        void* library = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library || !Resolve(library, curl))
            return static_cast<const TCurl*>(nullptr);
        curl.global_init(CURL_GLOBAL_DEFAULT);
        return static_cast<const TCurl*>(&curl);
    }();
    return loaded;
}

// What goes to this machine stays on it: loopback addresses never go through a proxy. The
// environment's own exceptions are kept beside them ("*" alone turns every proxy off).
std::string NoProxyList()
{
    static const char kLoopback[] = "localhost,127.0.0.0/8,::1";
    const char* own = std::getenv("no_proxy");
    if (!own || !*own)
        own = std::getenv("NO_PROXY");
    if (!own || !*own)
        return kLoopback;
    if (std::strcmp(own, "*") == 0)
        return own;
    return std::string(kLoopback) + "," + own;
}

std::mutex gAuthoritiesMutex;
std::string gAuthoritiesFile;

std::string TestAuthoritiesFile()
{
    std::lock_guard<std::mutex> lock(gAuthoritiesMutex);
    return gAuthoritiesFile;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// The share handle and the locks it asks for; requests on several threads use it at once.
struct THttpSession::TShare {
    CURLSH* handle = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<TShare*>(self)->locks[data].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<TShare*>(self)->locks[data].unlock();
    }
};

std::shared_ptr<THttpSession> THttpSession::Open(const std::string& agent)
{
    const TCurl* curl = Curl();
    if (!curl)
        return nullptr;
    std::shared_ptr<THttpSession> session(new THttpSession);
    session->mAgent = agent;
    session->mShare = std::make_unique<TShare>();
    CURLSH* share = curl->share_init();
    if (!share)
        return nullptr;
    session->mShare->handle = share;
    curl->share_setopt(share, CURLSHOPT_LOCKFUNC, &TShare::Lock);
    curl->share_setopt(share, CURLSHOPT_UNLOCKFUNC, &TShare::Unlock);
    curl->share_setopt(share, CURLSHOPT_USERDATA, session->mShare.get());
    curl->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl->share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return session;
}

THttpSession::~THttpSession()
{
    if (mShare && mShare->handle)
        Curl()->share_cleanup(mShare->handle);
}

std::unique_ptr<THttpTransfer> THttpTransfer::Start(std::shared_ptr<THttpSession> session,
    const THttpRequestSpec& wanted, std::string* error)
{
    if (!Curl()) {
        if (error)
            *error = std::string("no HTTP library: ") + kCurlLibrary + " cannot be loaded";
        return nullptr;
    }
    std::string scheme, host;
    if (!session || !ParseHttpUrl(wanted.url, scheme, host)) {
        if (error)
            *error = "not an HTTP or HTTPS address";
        return nullptr;
    }
    const TCurl& curl = *Curl();
    std::unique_ptr<THttpTransfer> transfer(new THttpTransfer);
    transfer->mSession = std::move(session);
    transfer->mBody = wanted.body;
    CURL* easy = curl.easy_init();
    CURLM* multi = curl.multi_init();
    transfer->mEasy = easy;
    transfer->mMulti = multi;
    if (!easy || !multi) {
        if (error)
            *error = "out of memory";
        return nullptr;
    }
    curl.easy_setopt(easy, CURLOPT_URL, wanted.url.c_str());
    curl.easy_setopt(easy, CURLOPT_USERAGENT, transfer->mSession->mAgent.c_str());
    curl.easy_setopt(easy, CURLOPT_SHARE, transfer->mSession->mShare->handle);
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_NOPROXY, NoProxyList().c_str());
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    bool httpsOnly = scheme == "https" || wanted.httpsRedirectsOnly;
    curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, httpsOnly ? "https" : "http,https");
    std::string authorities = TestAuthoritiesFile();
    if (!authorities.empty()) {
        curl.easy_setopt(easy, CURLOPT_CAINFO, authorities.c_str());
        curl.easy_setopt(easy, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &THttpTransfer::Receive);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    // An older library without the check must not send what the check guards.
    if (wanted.ownServiceOnly &&
        (curl.easy_setopt(easy, CURLOPT_PREREQFUNCTION, &THttpTransfer::CheckPeer) != CURLE_OK ||
            curl.easy_setopt(easy, CURLOPT_PREREQDATA, transfer.get()) != CURLE_OK)) {
        if (error)
            *error = "the HTTP library cannot tell whose service it connects to";
        return nullptr;
    }
    curl_slist* headers = nullptr;
    if (wanted.post) {
        curl.easy_setopt(easy, CURLOPT_POST, 1L);
        curl.easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->mBody.c_str());
        curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(transfer->mBody.size()));
        headers = curl.slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    }
    if (wanted.noCache) {
        headers = curl.slist_append(headers, "Pragma: no-cache");
        headers = curl.slist_append(headers, "Cache-Control: no-cache");
    }
    transfer->mHeaders = headers;
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl.multi_add_handle(multi, easy);
    return transfer;
}

THttpTransfer::~THttpTransfer()
{
    const TCurl& curl = *Curl();
    if (mMulti && mEasy)
        curl.multi_remove_handle(static_cast<CURLM*>(mMulti), static_cast<CURL*>(mEasy));
    if (mEasy)
        curl.easy_cleanup(static_cast<CURL*>(mEasy));
    if (mMulti)
        curl.multi_cleanup(static_cast<CURLM*>(mMulti));
    curl.slist_free_all(static_cast<curl_slist*>(mHeaders));
}

size_t THttpTransfer::Receive(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<THttpTransfer*>(self);
    if (transfer->mPending.size() >= kMaxPending) {
        transfer->mPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    transfer->mPending.append(data, size * count);
    return size * count;
}

// Called once the connection stands and before anything is sent on it.
int THttpTransfer::CheckPeer(void* self, char* peerAddress, char* localAddress, int peerPort, int localPort)
{
    if (IsOwnPeer(peerAddress, peerPort, localAddress, localPort))
        return CURL_PREREQFUNC_OK;
    static_cast<THttpTransfer*>(self)->mRefusal =
        "the service at " + std::string(peerAddress) + " port " + std::to_string(peerPort) +
        " is not known to be this user's; nothing was sent to it";
    return CURL_PREREQFUNC_ABORT;
}

void THttpTransfer::Perform()
{
    const TCurl& curl = *Curl();
    int running = 0;
    CURLM* multi = static_cast<CURLM*>(mMulti);
    CURLMcode code = curl.multi_perform(multi, &running);
    if (code != CURLM_OK) {
        mDone = mFailed = true;
        mError = curl.multi_strerror(code);
        return;
    }
    int left = 0;
    while (CURLMsg* message = curl.multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        mDone = true;
        if (message->data.result != CURLE_OK) {
            mFailed = true;
            mError = mRefusal.empty() ? curl.easy_strerror(message->data.result) : mRefusal;
        }
    }
}

THttpTransfer::TQuery THttpTransfer::Query(int waitMs)
{
    if (mPending.empty() && !mDone) {
        Perform();
        if (mPending.empty() && !mDone) {
            Curl()->multi_poll(static_cast<CURLM*>(mMulti), nullptr, 0, std::max(waitMs, 0), nullptr);
            Perform();
        }
    }
    if (!mPending.empty())
        return kData;
    if (mDone)
        return mFailed ? kFailed : kEnd;
    return kWaiting;
}

size_t THttpTransfer::Read(void* buffer, size_t size)
{
    size_t count = std::min(size, mPending.size());
    std::memcpy(buffer, mPending.data(), count);
    mPending.erase(0, count);
    if (mPending.empty() && mPaused) {
        mPaused = false;
        Curl()->easy_pause(static_cast<CURL*>(mEasy), CURLPAUSE_CONT);
    }
    return count;
}

long THttpTransfer::StatusCode() const
{
    long code = 0;
    Curl()->easy_getinfo(static_cast<CURL*>(mEasy), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

void TrustOnlyAuthoritiesIn(const std::string& caFile)
{
    std::lock_guard<std::mutex> lock(gAuthoritiesMutex);
    gAuthoritiesFile = caFile;
}

bool ParseHttpUrl(const std::string& url, std::string& scheme, std::string& host)
{
    const TCurl* curl = Curl();
    CURLU* parsed = curl ? curl->url() : nullptr;
    if (!parsed)
        return false;
    bool valid = curl->url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* part = nullptr;
    if (valid && curl->url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        scheme = Lower(part);
        curl->free(part);
    } else {
        valid = false;
    }
    if (valid && curl->url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = Lower(part);
        curl->free(part);
    } else {
        valid = false;
    }
    curl->url_cleanup(parsed);
    return valid && (scheme == "http" || scheme == "https") && !host.empty();
}

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    std::string bare = host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    in6_addr v6{};
    return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace os
