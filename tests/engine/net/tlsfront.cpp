#include "tests/engine/net/tlsfront.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "tests/engine/net/loopback.h"

namespace nettest {

namespace {

constexpr char kTestHost[] = "IP:127.0.0.1,DNS:localhost";
constexpr char kOtherHost[] = "DNS:elsewhere.test";

std::shared_ptr<evp_pkey_st> NewKey()
{
    return std::shared_ptr<evp_pkey_st>(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate valid from an hour ago for a day, named `name`. With `hosts` it is a server's
// for those names, else an authority's. Certified by `issuer`, or by itself without one.
TIdentity Certify(const char* name, const char* hosts, const TIdentity* issuer)
{
    static long serial = 0;
    TIdentity made{std::shared_ptr<x509_st>(X509_new(), X509_free), NewKey()};
    X509* certificate = made.certificate.get();
    X509_set_version(certificate, X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, made.key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
        reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    const TIdentity& signer = issuer ? *issuer : made;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer.certificate.get()));
    AddExtension(certificate, signer.certificate.get(), NID_subject_key_identifier, "hash");
    AddExtension(certificate, signer.certificate.get(), NID_authority_key_identifier, "keyid:always");
    if (hosts) {
        AddExtension(certificate, signer.certificate.get(), NID_subject_alt_name, hosts);
    } else {
        AddExtension(certificate, signer.certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(certificate, signer.certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    X509_sign(certificate, signer.key.get(), EVP_sha256());
    return made;
}

// True when a TLS call that did not succeed only waits for the peer (the socket's receive
// timeout ran out), so it is to be called again.
bool Waits(SSL* ssl, int result)
{
    int error = SSL_get_error(ssl, result);
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
}

}  // namespace

TTestAuthority::TTestAuthority()
    : authority(Certify("Brasswick test authority", nullptr, nullptr)),
      trusted(Certify("127.0.0.1", kTestHost, &authority)),
      selfSigned(Certify("127.0.0.1", kTestHost, nullptr)),
      wrongHost(Certify("elsewhere.test", kOtherHost, &authority))
{
}

std::string TTestAuthority::Pem() const
{
    BIO* memory = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(memory, authority.certificate.get());
    char* data = nullptr;
    long size = BIO_get_mem_data(memory, &data);
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(memory);
    return pem;
}

TTlsFront::TTlsFront(const TIdentity& identity, const std::string& backendUrl)
    : mContext(SSL_CTX_new(TLS_server_method())), mBackendPort(PortOf(backendUrl))
{
    SSL_CTX_use_certificate(mContext, identity.certificate.get());
    SSL_CTX_use_PrivateKey(mContext, identity.key.get());
    mListener = ListenOnLoopback(mPort);
    mAcceptor = std::thread([this] { AcceptLoop(); });
}

TTlsFront::~TTlsFront()
{
    mStop = true;
    mAcceptor.join();
    close(mListener);
    SSL_CTX_free(mContext);
}

std::string TTlsFront::Url() const
{
    return "https://127.0.0.1:" + std::to_string(mPort) + "/hiscores";
}

// One connection at a time: a client sends one request on each. TLS writes with plain write():
// a client that refused the certificate and went would end the test with SIGPIPE, so this thread
// takes EPIPE in its place.
void TTlsFront::AcceptLoop()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!mStop) {
        int client = AcceptWithin(mListener, 20);
        if (client >= 0)
            Serve(client);
    }
}

void TTlsFront::Serve(int client)
{
    timeval timeout{0, 20000};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    SSL* ssl = SSL_new(mContext);
    SSL_set_fd(ssl, client);
    int accepted = 0;
    while ((accepted = SSL_accept(ssl)) <= 0 && Waits(ssl, accepted) && !mStop) {
    }
    if (accepted == 1) {
        Relay(ssl, client);
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(client);
}

// The server behind is called with the first bytes the client sends, and hears the rest until it
// has answered and closed, or the client has gone.
void TTlsFront::Relay(SSL* ssl, int client)
{
    char buffer[16384];
    int backend = -1;
    while (!mStop) {
        pollfd ready[2] = {{client, POLLIN, 0}, {backend, POLLIN, 0}};
        if (SSL_pending(ssl) == 0 && poll(ready, 2, 20) <= 0)
            continue;
        if (SSL_pending(ssl) > 0 || ready[0].revents != 0) {
            int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got <= 0 && !Waits(ssl, got))
                break;
            if (got > 0) {
                backend = backend >= 0 ? backend : ConnectToLoopback(mBackendPort);
                SendAll(backend, std::string(buffer, static_cast<size_t>(got)));
            }
        }
        if (ready[1].revents != 0) {
            ssize_t got = recv(backend, buffer, sizeof buffer, 0);
            if (got <= 0 || SSL_write(ssl, buffer, static_cast<int>(got)) <= 0)
                break;
        }
    }
    if (backend >= 0)
        close(backend);
}

}  // namespace nettest
