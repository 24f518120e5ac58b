#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace melliwax::testing {

// A second, private connection to the session bus, playing another program in tests (a tray
// host, a desktop portal). Its calls run asynchronously while the main loop spins, so the
// code under test can answer them on the same thread.
class DbusTestPeer {
 public:
  using MethodHandler = std::function<GVariant*(const std::string& method, GVariant* parameters)>;

  DbusTestPeer();
  ~DbusTestPeer();

  // Owns `name` and serves every interface of `xml` at `path`; `handler` answers their methods
  // (return null for no value; throw std::exception to answer with a D-Bus error). Call again to
  // serve more objects.
  void serve(const std::string& name, const std::string& path, const std::string& xml, MethodHandler handler);

  // Calls a method and spins the main loop until the answer arrives; null on error (the
  // error text is kept in lastError()).
  GVariant* call(const std::string& destination, const std::string& path, const std::string& interface,
                 const std::string& method, GVariant* parameters);
  const std::string& lastError() const { return lastError_; }

  GDBusConnection* connection() const { return connection_; }

 private:
  struct ServedObject {
    MethodHandler handler;
    GDBusNodeInfo* node = nullptr;
    std::vector<guint> registrations;
  };

  GDBusConnection* connection_ = nullptr;
  std::vector<std::unique_ptr<ServedObject>> objects_;
  std::string lastError_;
};

// Spins the default main context until `done` holds or `seconds` pass; returns `done()`.
bool spinUntil(const std::function<bool()>& done, int seconds = 10);

}  // namespace melliwax::testing
