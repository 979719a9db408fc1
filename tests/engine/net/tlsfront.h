#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// OpenSSL's own types, so that a test including this needs none of its headers.
struct evp_pkey_st;
struct ssl_ctx_st;
struct ssl_st;
struct x509_st;

namespace nettest {

// A certificate and its key: what a TLS server shows, or what an authority signs with.
struct TIdentity {
    std::shared_ptr<x509_st> certificate;
    std::shared_ptr<evp_pkey_st> key;
};

// A certificate authority made for one test, and three servers' identities for 127.0.0.1 and
// "localhost": one certified by the authority, one certified by itself, and one the authority
// certified for another host name. Made afresh for each test, so nothing expires and no key is
// kept anywhere.
struct TTestAuthority {
    TTestAuthority();
    // The authority's certificate as a PEM text, for a client to trust.
    std::string Pem() const;

    TIdentity authority;
    TIdentity trusted;
    TIdentity selfSigned;
    TIdentity wrongHost;
};

// TLS in front of a plain loopback server: deciphers what a client sends and hands it on, and
// enciphers the answers on their way back. The server behind is called only once a client sends
// something, so it hears nothing of a client that refused the certificate.
class TTlsFront {
public:
    TTlsFront(const TIdentity& identity, const std::string& backendUrl);
    ~TTlsFront();
    TTlsFront(const TTlsFront&) = delete;
    TTlsFront& operator=(const TTlsFront&) = delete;

    std::string Url() const;

private:
    void AcceptLoop();
    void Serve(int client);
    void Relay(ssl_st* ssl, int client);

    ssl_ctx_st* mContext = nullptr;
    int mBackendPort = 0;
    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mAcceptor;
};

}  // namespace nettest
