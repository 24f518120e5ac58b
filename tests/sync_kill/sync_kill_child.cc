// A program that does nothing but sync: it opens an encrypted database, signs in to the
// backend with a password and runs the sync client with the program's upload connector until
// it gets SIGTERM (or is killed). Every 100 ms, and at every change of the sync status, it
// prints one line of its state for the test that starts it:
//   status connected=1 downloading=0 uploading=0 queue=12 applied=345 acknowledged=1
// `applied` is the highest op id published to the tables; `acknowledged` says that no upload
// waits for its write checkpoint.
//
//   sync_kill_child DATABASE BACKEND_URL PUBLISHABLE_KEY EMAIL
// with the password in SYNC_KILL_PASSWORD and the database key in SYNC_KILL_DATABASE_KEY.
#include <glib-unix.h>
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "backend/backend_client.h"
#include "backend/session_store.h"
#include "services/powersync/connector.h"
#include "services/powersync/schema.h"
#include "sync/sync_database.h"
#include "sync/sync_stream_client.h"
#include "utils/app_file_log.h"
#include "utils/main_loop_post.h"
#include "utils/timers.h"

namespace {

using namespace melliwax;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set");
  return value;
}

std::int64_t integerOr(const sync::Row& row, const char* column, std::int64_t fallback) {
  const auto* value = std::get_if<std::int64_t>(&row.at(column));
  return value ? *value : fallback;
}

class Syncer {
 public:
  Syncer(const std::string& file, std::string url, const std::string& key, std::string email)
      : url_(std::move(url)),
        email_(std::move(email)),
        password_(environment("SYNC_KILL_PASSWORD")),
        database_(sync::SyncDatabase::open(file, melliwaxSchema(), environment("SYNC_KILL_DATABASE_KEY"))),
        backend_(url_, key, &postToMainLoop, std::make_unique<backend::MemorySessionStore>()) {}

  void start() {
    backend_.signInWithPassword(email_, password_, [this](backend::Outcome<backend::Session> outcome) {
      if (!outcome.ok()) {
        std::cerr << "sync_kill_child: signing in failed, trying again" << std::endl;
        retry_ = TimerFactory::mainLoop().oneShot(std::chrono::milliseconds(200), [this] { start(); });
        return;
      }
      connect();
    });
    ticker_ = TimerFactory::mainLoop().periodic(std::chrono::milliseconds(100), [this] { report(); });
  }

  void stop() {
    ticker_.reset();
    if (client_) client_->disconnect();
  }

 private:
  void connect() {
    sync::SyncStreamOptions options;
    options.retryDelay = std::chrono::milliseconds(200);
    // Transactions go out back to back, so that a kill mostly lands while one is on its way.
    options.uploadThrottle = std::chrono::milliseconds(0);
    client_ = std::make_unique<sync::SyncStreamClient>(*database_, &postToMainLoop, options);
    statusSubscription_ = client_->onStatus([this](const sync::SyncStatus&) { report(); });
    client_->connect(std::make_shared<SupabaseConnector>([this] { return &backend_; }, url_,
                                                         TimerFactory::mainLoop(), log_));
  }

  void report() {
    const sync::SyncStatus status = client_ ? client_->status() : sync::SyncStatus{};
    const auto row = database_->getAll(
        "SELECT (SELECT count(*) FROM upload_queue) AS queue, "
        "(SELECT coalesce(max(last_applied_op), 0) FROM sync_bucket) AS applied, "
        "(SELECT CAST(value AS INTEGER) FROM sync_kv WHERE key = 'target_write_checkpoint') AS target, "
        "(SELECT CAST(value AS INTEGER) FROM sync_kv WHERE key = 'last_seen_write_checkpoint') AS seen");
    const auto& values = row.front();
    const std::int64_t target = integerOr(values, "target", 0);
    const bool acknowledged = target <= integerOr(values, "seen", 0);
    std::cout << "status connected=" << status.connected << " downloading=" << status.downloading
              << " uploading=" << status.uploading << " queue=" << integerOr(values, "queue", 0)
              << " applied=" << integerOr(values, "applied", 0) << " acknowledged=" << acknowledged
              << std::endl;
  }

  std::string url_;
  std::string email_;
  std::string password_;
  AppFileLogger log_;
  std::unique_ptr<sync::SyncDatabase> database_;
  backend::BackendClient backend_;
  std::unique_ptr<sync::SyncStreamClient> client_;
  sync::ChangeSubscription statusSubscription_;
  std::unique_ptr<Timer> ticker_;
  std::unique_ptr<Timer> retry_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: sync_kill_child DATABASE BACKEND_URL PUBLISHABLE_KEY EMAIL" << std::endl;
    return 2;
  }
  try {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Syncer syncer(argv[1], argv[2], argv[3], argv[4]);
    g_unix_signal_add(
        SIGTERM,
        [](gpointer data) {
          g_main_loop_quit(static_cast<GMainLoop*>(data));
          return G_SOURCE_REMOVE;
        },
        loop);
    syncer.start();
    g_main_loop_run(loop);
    syncer.stop();
    g_main_loop_unref(loop);
  } catch (const std::exception& error) {
    std::cerr << "sync_kill_child: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
