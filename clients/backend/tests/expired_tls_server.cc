/*
 * Serves HTTPS on a free loopback port with a certificate that is already out of date, and records
 * whether a client sent a request all the same. The constructor listens before it starts the
 * thread, so url() is usable once it returns. The thread handles one connection at a time until
 * the destructor raises stopping_.
 */
#include "expired_tls_server.h"

#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace melliwax::backend::testing {

namespace {

SSL_CTX* contextWithExpiredCertificate() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // The validity runs from 172800 s to 86400 s before now, so the start date is in order and only
  // the end date has passed.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -2 * 24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), -24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  // Issuer and subject are the same name, which makes the certificate self-signed. The signature
  // covers the fields set above, so signing comes last.
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(context, certificate);
  SSL_CTX_use_PrivateKey(context, key);
  // The context holds its own references to both, so the local ones can be released here.
  X509_free(certificate);
  EVP_PKEY_free(key);
  return context;
}

}  // namespace

ExpiredTlsServer::ExpiredTlsServer() {
  socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at zero, so bind picks a free one and getsockname reads back which.
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socket_, 8) != 0 || getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the TLS test server could not listen");
  port_ = ntohs(address.sin_port);
  SSL_CTX* context = contextWithExpiredCertificate();
  thread_ = std::thread([this, context] {
    while (!stopping_) {
      pollfd waiting{socket_, POLLIN, 0};
      // The 50 ms limit lets the loop look at stopping_ again; a bare accept on an idle server
      // would block the destructor's join.
      if (poll(&waiting, 1, 50) <= 0) continue;
      int connection = accept(socket_, nullptr, nullptr);
      if (connection < 0) continue;
      SSL* ssl = SSL_new(context);
      SSL_set_fd(ssl, connection);
      // A client that refuses the certificate breaks off here, so answered_ stays false.
      if (SSL_accept(ssl) == 1) {
        char request[4096];
        if (SSL_read(ssl, request, sizeof request) > 0) {
          const std::string reply =
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: "
              "close\r\n\r\n{}";
          SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
          answered_ = true;
        }
      }
      SSL_free(ssl);
      close(connection);
    }
    SSL_CTX_free(context);
  });
}

ExpiredTlsServer::~ExpiredTlsServer() {
  stopping_ = true;
  // The thread still polls the socket until it ends, so the join must come before the close.
  thread_.join();
  close(socket_);
}

}  // namespace melliwax::backend::testing
