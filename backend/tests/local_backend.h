// A live local backend for tests: scripts/devbackend.sh with the test routes, started once per
// test program (its own cluster and port) and stopped when the program ends.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

namespace devbackend::testing {

using nlohmann::json;

struct Reply {
  int status = 0;  // 0 when the connection failed
  std::string body;
  httplib::Headers headers;
  json parsed() const { return json::parse(body, nullptr, false); }
  std::string header(const std::string& name) const;
};

class LocalBackend {
 public:
  static LocalBackend& shared();
  ~LocalBackend();

  const std::string& url() const { return url_; }
  const std::string& key() const { return key_; }
  int port() const { return port_; }

  // Requests with the publishable key; `bearer` adds "Authorization: Bearer ..." when not empty.
  Reply get(const std::string& path, const std::string& bearer = "",
            const httplib::Headers& extra = {}) const;
  Reply post(const std::string& path, const std::string& body, const std::string& bearer = "",
             const httplib::Headers& extra = {}) const;
  Reply patch(const std::string& path, const std::string& body, const std::string& bearer = "",
              const httplib::Headers& extra = {}) const;
  Reply del(const std::string& path, const std::string& bearer = "",
            const httplib::Headers& extra = {}) const;
  Reply put(const std::string& path, const std::string& body, const std::string& bearer = "",
            const httplib::Headers& extra = {}) const;

  // Runs SQL as the cluster's owner and returns the first column of the first row (or "").
  std::string sql(const std::string& statement) const;

  // A confirmed account with a session (sign-up, code from the mailbox, verify).
  json signUp(const std::string& email, const std::string& password = "correct horse 7") const;

  bool alive() const;

 private:
  LocalBackend();
  httplib::Headers headersFor(const std::string& bearer, const httplib::Headers& extra) const;

  int pid_ = -1;
  int output_ = -1;  // the script's stdout, read until it has printed its addresses
  std::string url_;
  std::string key_;
  std::string database_;
  int port_ = 0;
};

// A fresh address for each call, so tests in one program never share an account.
std::string uniqueEmail(const std::string& hint = "user");

// A new text id for a synced row.
std::string newId();

}  // namespace devbackend::testing
