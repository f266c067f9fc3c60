/*
 * Gives tests an httplib server on its own thread, with or without TLS, and a record of what it
 * received. A request is noted before its route runs; a route that cares about multipart content
 * adds it later through capture(). Server threads and the test share the record, so each access
 * takes the mutex and requests() hands out a copy.
 */
#pragma once

// Small loopback HTTP and HTTPS servers for the host tests.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesmaro::testing {

struct ReceivedPart {
  std::string name, filename, content_type, content;
};

// `parts` stays empty unless the route's handler calls capture().
struct ReceivedRequest {
  std::string method, path;
  std::vector<ReceivedPart> parts;
  std::string content_type;
};

// A self-signed certificate for "localhost" made in memory.
struct SelfSignedCertificate {
  X509* cert = nullptr;
  EVP_PKEY* key = nullptr;
  SelfSignedCertificate() {
    key = EVP_RSA_gen(2048);
    cert = X509_new();
    // X.509 counts versions from zero, so 2 stands for version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity starts an hour in the past, so a small clock difference does not make the
    // certificate "not yet valid"; it ends a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600 * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    // Issuer and subject being equal makes it self-signed. Both have to be set before signing, as
    // the signature covers them.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSignedCertificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

// Runs a server on a free loopback port and records every request it receives.
class LocalServer {
 public:
  explicit LocalServer(bool tls = false) {
    if (tls) {
      // `certificate_` is declared before `server_` and is therefore destroyed after it.
      certificate_ = std::make_unique<SelfSignedCertificate>();
      server_ = std::make_unique<httplib::SSLServer>(certificate_->cert, certificate_->key);
    } else {
      server_ = std::make_unique<httplib::Server>();
    }
    // 64 << 20 is 67,108,864 bytes, or 64 MiB.
    server_->set_payload_max_length(64ull << 20);
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      requests_.push_back({req.method, req.path, {}, req.get_header_value("Content-Type")});
      // Unhandled lets the request go on to its normal route; this handler only takes notes.
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // Binding happens before the thread starts, so the port is known, and origin() is usable, once
    // the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    // stop() makes listen_after_bind() return. The join has to follow, because destroying a thread
    // that is still joinable ends the process.
    server_->stop();
    thread_.join();
  }
  httplib::Server& http() { return *server_; }
  // Handlers call this to keep the parsed multipart body of the request they answer.
  void capture(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    // Searches from the newest entry for one with the same path and no parts yet, so an earlier
    // request to that path which already has its parts is left alone.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
      if (it->path == req.path && it->parts.empty()) {
        for (const auto& [name, file] : req.files)
          it->parts.push_back({file.name, file.filename, file.content_type, file.content});
        break;
      }
    }
  }
  int port() const { return port_; }
  // The certificate still belongs to this server, so the pointer must not be freed or outlive it;
  // a plain HTTP server gives null.
  X509* certificate() const { return certificate_ ? certificate_->cert : nullptr; }
  std::string origin(const std::string& host = "127.0.0.1") const {
    return std::string(certificate_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_);
  }
  std::vector<ReceivedRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::unique_ptr<SelfSignedCertificate> certificate_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
};
}  // namespace vesmaro::testing
