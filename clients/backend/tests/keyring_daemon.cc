/*
 * Runs a private gnome-keyring-daemon as a child process, with its home, data and runtime folders
 * below a new temporary one. The constructor throws before forking if the bus already has a secret
 * service, and otherwise returns once the child's service owns its name there. The destructor
 * stops the child and then deletes the folder.
 */
#include "keyring_daemon.h"

#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace melliwax::backend::testing {

namespace {

// Asked before any libsecret call: otherwise the bus would start a keyring daemon of its own,
// with the real home folder.
bool secretServiceOnBus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  // NameHasOwner only asks and starts no service; a call that fails counts as not owned.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, nullptr);
  gboolean owned = false;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

}  // namespace

KeyringDaemon::KeyringDaemon() {
  char pattern[] = "/tmp/melliwax-keyring-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder for the keyring");
  home_ = pattern;
  data_ = home_ / "data";
  std::filesystem::create_directories(data_);
  std::filesystem::create_directories(home_ / "run");
  std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
  if (secretServiceOnBus()) throw std::runtime_error("another secret service already runs on this bus");

  int password[2];
  if (pipe(password) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    // The kernel then stops the daemon even if the test program dies without running the
    // destructor.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
    // The pipe becomes standard input. The child must also close its copy of the write end, or the
    // daemon would never see the input end.
    dup2(password[0], STDIN_FILENO);
    close(password[0]);
    close(password[1]);
    execlp("gnome-keyring-daemon", "gnome-keyring-daemon", "--unlock", "--components=secrets", "--foreground",
           nullptr);
    // Reached only when exec failed; _exit skips the exit handlers and buffered output copied from
    // the parent.
    _exit(127);
  }
  close(password[0]);
  (void)!write(password[1], "test", 4);
  // Closing marks the end of the password, which is the four bytes "test" with no newline.
  close(password[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!secretServiceOnBus()) {
    // With WNOHANG, waitpid returns pid_ once the child has exited, so a daemon that fails to
    // start ends the wait without using up the 20 seconds.
    if (std::chrono::steady_clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) == pid_)
      throw std::runtime_error("gnome-keyring-daemon did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

KeyringDaemon::~KeyringDaemon() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waiting reaps the child and makes sure it no longer writes into the folder removed next.
    waitpid(pid_, nullptr, 0);
  }
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

}  // namespace melliwax::backend::testing
