/*
 * Keeps a download stream from the sync service running and sends local writes the other way.
 * Worker threads make the HTTP requests and post what they get to the main loop, where the engine
 * changes its state and the database. Downloaded operations are stored as they arrive, checked
 * when their checkpoint is complete and applied once local writes no longer stand in the way. An
 * emptied upload queue leads to a request for a write checkpoint, whose answer can release a
 * checkpoint that was held back. Two counters, one for the session and one for the stream, make
 * late callbacks harmless.
 */
#include "sync/sync_stream_client.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "bucket_store.h"
#include "delayed_poster.h"
#include "http_request.h"
#include "line_framer.h"
#include "protocol_values.h"
#include "sync/database_error.h"

namespace melliwax::sync {

namespace {

using Json = nlohmann::json;

// What a local write sets the awaited write checkpoint to until its upload is acknowledged.
constexpr std::int64_t kUnacknowledged = INT64_MAX;
// A token with this many seconds left is renewed while the stream goes on.
constexpr std::int64_t kRenewalWindow = 30;

// Wall-clock time, since it is kept as the time of the last sync; the upload pauses use the steady
// clock instead.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Reads full checkpoints and diffs alike. A missing `last_op_id` or `checksum` turns into a JSON
// null, which the parse functions refuse, so both fields are required.
Checkpoint parseCheckpoint(const Json& body) {
  if (!body.is_object()) throw ProtocolError("a checkpoint is not an object");
  Checkpoint checkpoint;
  checkpoint.lastOpId = parseOpId(body.value("last_op_id", Json()));
  if (const auto found = body.find("write_checkpoint"); found != body.end() && !found->is_null()) {
    checkpoint.writeCheckpoint = parseOpId(*found);
  }
  // Either list may be absent. Both fill one map, so a bucket named twice keeps the checksum read
  // last.
  for (const char* list : {"buckets", "updated_buckets"}) {
    const auto buckets = body.find(list);
    if (buckets == body.end()) continue;
    if (!buckets->is_array()) throw ProtocolError(std::string("a checkpoint's ") + list + " is not a list");
    for (const auto& bucket : *buckets) {
      if (!bucket.is_object() || !bucket.value("bucket", Json()).is_string()) {
        throw ProtocolError("a checkpoint names a bucket without a name");
      }
      checkpoint.checksums[bucket["bucket"].get<std::string>()] =
          parseChecksum(bucket.value("checksum", Json()));
    }
  }
  return checkpoint;
}

// `error` must not be null: rethrowing a null pointer is undefined, so callers test it first.
std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "unknown error";
  }
}

// The service's error code of a refused request (never its description, which may quote input).
std::string refusalText(int status, const std::string& body) {
  // Parsed without exceptions: a body that is not JSON gives a discarded value, which is no
  // object, and the text then holds the status alone.
  const Json reply = Json::parse(body, nullptr, false);
  std::string code;
  if (reply.is_object() && reply.contains("error") && reply["error"].is_object()) {
    code = reply["error"].value("code", "");
  }
  return "the sync service answered " + std::to_string(status) + (code.empty() ? "" : " (" + code + ")");
}

}  // namespace

// Held by a shared pointer so that callbacks can keep weak ones and find out whether it still
// exists. Its fields belong to the main loop; the worker threads work on copies and on shared
// cancel flags, and reach the engine through posted tasks.
class SyncStreamClient::Engine : public std::enable_shared_from_this<Engine> {
 public:
  Engine(SyncDatabase& database, PostToMain post, SyncStreamOptions options)
      : database_(database), post_(std::move(post)), options_(std::move(options)), timers_(post_) {
    if (!options_.log) {
      options_.log = [](const std::string& message) {
        std::cerr << "[melliwax-sync] " << message << std::endl;
      };
    }
    // Restores the time of the last sync, so the status is right before any connection is made.
    const auto synced = database_.getAll("SELECT value FROM sync_kv WHERE key = 'last_synced_at'");
    if (!synced.empty()) {
      status_.hasSynced = true;
      status_.lastSyncedAt = std::stoll(std::get<std::string>(synced.front().at("value")));
    }
  }

  // A std::thread destroyed while joinable ends the process, so both are joined first.
  ~Engine() { stopThreads(); }

  // `done` is called once, when the first credentials arrive or fail to, and says nothing about
  // the stream itself. Disconnecting first ends an earlier session, whose own `done`, if still
  // waiting, gets an error.
  void connect(std::shared_ptr<SyncConnector> connector, std::function<void(std::exception_ptr)> done) {
    disconnect();
    connector_ = std::move(connector);
    firstDone_ = std::move(done);
    // A committed change may have queued something to upload. The weak pointer keeps the
    // subscription, which the engine owns, from keeping the engine alive.
    changes_ = database_.onChange([weak = weak_from_this()](const std::set<std::string>&) {
      if (auto self = weak.lock()) self->triggerUpload();
    });
    update([](SyncStatus& status) { status.connecting = true; });
    startAttempt();
  }

  // The counters go up before the threads are joined, so tasks they have already posted find
  // another number and do nothing. The running and scheduled flags are cleared by hand because the
  // callbacks that would clear them are now ignored; left set, they would block uploads and
  // renewals in the next session.
  void disconnect() {
    ++session_;
    ++stream_;
    changes_.reset();
    stopThreads();
    connector_.reset();
    credentials_.reset();
    target_.reset();
    pending_.reset();
    uploadRunning_ = false;
    uploadScheduled_ = false;
    writeCheckpointRunning_ = false;
    renewing_ = false;
    finishFirst(std::make_exception_ptr(std::runtime_error("disconnected before credentials arrived")));
    update([](SyncStatus& status) {
      status.connected = false;
      status.connecting = false;
      status.downloading = false;
      status.uploading = false;
    });
  }

  // The stream has to stop first, or a line still on its way could store data again after the
  // wipe.
  void disconnectAndClear() {
    disconnect();
    database_.disconnectAndClear();
    update([](SyncStatus& status) { status = SyncStatus{}; });
  }

  const SyncStatus& status() const { return status_; }

  // The subscription holds the listener map weakly, so it may outlive the engine and then cancels
  // nothing.
  ChangeSubscription onStatus(StatusListener listener) {
    const int id = nextListener_++;
    listeners_->emplace(id, std::move(listener));
    return ChangeSubscription([weak = std::weak_ptr(listeners_), id] {
      if (auto listeners = weak.lock()) listeners->erase(id);
    });
  }

 private:
  // Runs `task` on the main loop unless the client is gone or the session has moved on.
  std::function<void()> inSession(std::function<void(Engine&)> task) {
    // The session number is taken when the task is made, so a timer set before a disconnect does
    // nothing even if a new session has begun by the time it fires.
    return [weak = weak_from_this(), session = session_, task = std::move(task)] {
      auto self = weak.lock();
      if (self && self->session_ == session) task(*self);
    };
  }

  // Listeners hear of real changes only: a change that leaves the status equal ends here. They are
  // called from a copy of the map so that they may subscribe or unsubscribe meanwhile; one removed
  // during a round is still called in that round.
  void update(const std::function<void(SyncStatus&)>& change) {
    SyncStatus next = status_;
    change(next);
    if (next == status_) return;
    status_ = next;
    const auto listeners = *listeners_;
    for (const auto& [id, listener] : listeners) listener(status_);
  }

  // Spreads the delay by a tenth either way, so that many clients cut off together do not all come
  // back at once: 1000 ms becomes something from 900 to 1100 ms.
  std::chrono::milliseconds retryDelay() {
    std::uniform_real_distribution<double> spread(0.9, 1.1);
    return std::chrono::milliseconds(static_cast<long long>(options_.retryDelay.count() * spread(random_)));
  }

  // The callback is taken out before it is called, so it cannot run twice even if it connects or
  // disconnects itself.
  void finishFirst(std::exception_ptr error) {
    if (firstDone_) std::exchange(firstDone_, nullptr)(error);
  }

  // --- credentials and the stream ---

  void startAttempt() {
    if (!connector_) return;
    update([](SyncStatus& status) { status.connecting = true; });
    // Credentials outlive a broken stream and are fetched anew only after they were dropped, for
    // instance on a 401.
    if (credentials_) {
      openStream();
      return;
    }
    // The answer is handled right where the connector calls back, without going through `post_`,
    // so the connector has to call back on the main loop.
    connector_->fetchCredentials([weak = weak_from_this(), session = session_](
                                     std::optional<SyncCredentials> credentials, std::exception_ptr error) {
      auto self = weak.lock();
      if (!self || self->session_ != session) return;
      self->credentialsArrived(std::move(credentials), error);
    });
  }

  void credentialsArrived(std::optional<SyncCredentials> credentials, std::exception_ptr error) {
    // No error and no credentials means nobody is signed in. This is retried like a failure, so a
    // later sign-in is picked up without another connect.
    if (error || !credentials) {
      const std::string message =
          error ? "fetching credentials failed: " + errorText(error) : "not signed in";
      update([&message](SyncStatus& status) { status.downloadError = message; });
      finishFirst(error ? error : std::make_exception_ptr(std::runtime_error(message)));
      retryLater();
      return;
    }
    credentials_ = std::move(credentials);
    finishFirst(nullptr);
    openStream();
  }

  // Leaves the session and the credentials alone; the timer's task is dropped if the session ends
  // before it fires.
  void retryLater() {
    update([](SyncStatus& status) {
      status.connected = false;
      status.downloading = false;
    });
    timers_.after(retryDelay(), inSession([](Engine& self) { self.startAttempt(); }));
  }

  // The resume points are read from the database for each request, so a reopened stream goes on
  // after what has been stored. A bucket whose point is 120 is sent with "after": "120", as text
  // like the other op ids.
  Json requestBody() {
    Json buckets = Json::array();
    for (const auto& [name, after] : bucket_store::resumePoints(database_)) {
      buckets.push_back({{"name", name}, {"after", std::to_string(after)}});
    }
    return {{"buckets", buckets},
            {"include_checksum", true},
            {"raw_data", true},
            {"client_id", database_.clientId()},
            {"parameters", Json::object()},
            {"streams", {{"include_defaults", true}, {"subscriptions", Json::array()}}}};
  }

  void openStream() {
    // Raised before the old thread is joined, so that lines it has posted but the main loop has
    // not yet run are ignored. They are not lost: the new request asks again from the last stored
    // operation.
    const int stream = ++stream_;
    joinStream();
    // A diff builds on a checkpoint of its own stream, so the new stream must announce a full one
    // first.
    target_.reset();
    pending_.reset();
    HttpRequestSpec spec;
    spec.url = credentials_->endpoint + "/sync/stream";
    spec.headers = {"Authorization: Token " + credentials_->token, "Accept: application/x-ndjson"};
    spec.body = requestBody().dump();
    spec.connectTimeout = options_.connectTimeout;
    spec.stallTimeout = options_.inactivityTimeout;
    // Each stream gets a flag of its own, because the old one stays set once its stream was
    // cancelled.
    streamCancel_ = std::make_shared<std::atomic<bool>>(false);
    // Copies what the thread needs, so that it never touches the engine. The stream number is
    // compared on the main loop, when the task runs.
    auto toMain = [post = post_, weak = weak_from_this(), stream](std::function<void(Engine&)> task) {
      post([weak, stream, task = std::move(task)] {
        auto self = weak.lock();
        if (self && self->stream_ == stream) task(*self);
      });
    };
    streamThread_ = std::thread([spec = std::move(spec), cancel = streamCancel_, toMain] {
      // Lines are parsed here, so the main loop only stores what they hold.
      LineFramer framer([&toMain](std::string line) {
        // Caught for each line, so the thread reads on after a bad one. What it still posts is
        // dropped, since failStream raises the stream number.
        try {
          toMain([parsed = Json::parse(line)](Engine& self) { self.onLine(parsed); });
        } catch (const Json::exception& error) {
          toMain([message = std::string("a line is not valid JSON: ") + error.what()](Engine& self) {
            self.failStream(message);
          });
        }
      });
      try {
        const HttpResult result =
            performRequest(spec, *cancel, [&framer](std::string_view bytes) { framer.feed(bytes); });
        if (result.status == 200) {
          // Must come before the end is posted: onStreamEnded raises the stream number, and a line
          // posted after it would be thrown away.
          framer.finish();
          toMain([](Engine& self) { self.onStreamEnded(std::nullopt); });
        } else {
          toMain([result](Engine& self) { self.onRefused(result.status, result.body); });
        }
      } catch (const TransportError& error) {
        // A line cut short is dropped with the connection: nothing of it is stored.
        toMain([message = std::string(error.what())](Engine& self) { self.onStreamEnded(message); });
      }
    });
  }

  void onRefused(int status, const std::string& body) {
    // With the token gone, the retry fetches a new one; after other refusals it uses the same
    // token again.
    if (status == 401) dropCredentials();
    update([&](SyncStatus& state) { state.downloadError = refusalText(status, body); });
    retryLater();
  }

  // No error means the service closed the stream in the regular way. That is logged but not shown
  // as a download error, and the stream is reopened after the same delay.
  void onStreamEnded(std::optional<std::string> error) {
    options_.log(error ? "the sync stream failed: " + *error : "the sync stream ended");
    if (error) update([&error](SyncStatus& status) { status.downloadError = *error; });
    // Tells a token renewal still under way that its stream is gone, so that it does not open
    // another beside the scheduled retry.
    ++stream_;
    retryLater();
  }

  // Cancels the request without waiting for its thread; openStream joins it later. Raising the
  // stream number drops the lines already posted and the thread's own report of its end, so one
  // retry is scheduled and not two.
  void failStream(const std::string& message) {
    options_.log("the sync stream is abandoned: " + message);
    ++stream_;
    if (streamCancel_) streamCancel_->store(true);
    update([&message](SyncStatus& status) { status.downloadError = message; });
    retryLater();
  }

  // The connector is told as well, since it may hold the same token and hand it out at the next
  // fetch.
  void dropCredentials() {
    credentials_.reset();
    if (connector_) connector_->invalidateCredentials();
  }

  void onLine(const Json& line) {
    // The stream counts as connected from its first line on, not from the moment the request is
    // sent. Writes made while offline get their upload started here.
    if (!status_.connected) {
      update([](SyncStatus& status) {
        status.connected = true;
        status.connecting = false;
        status.downloadError.reset();
      });
      triggerUpload();
    }
    try {
      // The single key names the kind of the line: {"data": {...}} goes to onData with the inner
      // object.
      if (!line.is_object() || line.size() != 1) throw ProtocolError("a line is not an object with one key");
      // The line's one member, read through an iterator that outlives the reads.
      const auto member = line.begin();
      const std::string kind = member.key();
      const Json& body = member.value();
      if (kind == "checkpoint") {
        onCheckpoint(parseCheckpoint(body), false, {});
      } else if (kind == "checkpoint_diff") {
        onDiff(body);
      } else if (kind == "data") {
        onData(body);
      } else if (kind == "checkpoint_complete") {
        onComplete();
      } else if (kind == "token_expires_in") {
        onTokenExpiresIn(body);
      }
      // Other lines (newer message types) are not for this client.
    } catch (const Json::exception& error) {
      failStream(std::string("a line does not hold what its kind needs: ") + error.what());
    } catch (const ProtocolError& error) {
      failStream(error.what());
    } catch (const DatabaseError& error) {
      failStream(std::string("storing downloaded data failed: ") + error.what());
    }
  }

  // A full checkpoint drops the stored buckets it does not name, a diff just those it lists as
  // removed. The target changes after the transaction, so a failed delete leaves the old one. A
  // checkpoint held back earlier is given up, as the stored buckets are about to move past it.
  void onCheckpoint(Checkpoint checkpoint, bool isDiff, const std::vector<std::string>& removed) {
    database_.applyTransaction([&](SqlExecutor& db) {
      if (isDiff) {
        bucket_store::deleteBuckets(db, removed);
      } else {
        bucket_store::deleteBucketsNotIn(db, checkpoint);
      }
    });
    target_ = std::move(checkpoint);
    pending_.reset();
    update([](SyncStatus& status) { status.downloading = true; });
  }

  // Merges the changes into a copy of the target. With a target of a=1 and b=2, a diff that
  // updates b to 5 and removes a gives b=5.
  void onDiff(const Json& body) {
    if (!target_) throw ProtocolError("a checkpoint diff came before any checkpoint");
    if (!body.is_object()) throw ProtocolError("a checkpoint diff is not an object");
    const Checkpoint changes = parseCheckpoint(body);
    Checkpoint next = *target_;
    next.lastOpId = changes.lastOpId;
    // Replaced, not merged: a diff without a write checkpoint leaves the target without one.
    next.writeCheckpoint = changes.writeCheckpoint;
    std::vector<std::string> removed;
    if (const auto list = body.find("removed_buckets"); list != body.end()) {
      if (!list->is_array()) throw ProtocolError("removed_buckets is not a list");
      for (const auto& name : *list) {
        if (!name.is_string()) throw ProtocolError("a removed bucket is not named by a text");
        removed.push_back(name.get<std::string>());
        next.checksums.erase(name.get<std::string>());
      }
    }
    // Done after the removals, so a bucket named in both lists stays in the target with its new
    // checksum.
    for (const auto& [name, checksum] : changes.checksums) next.checksums[name] = checksum;
    onCheckpoint(std::move(next), true, removed);
  }

  // One line is one transaction, so its operations are stored together or not at all. A line
  // without "data" stores an empty list.
  void onData(const Json& body) {
    if (!body.is_object() || !body.value("bucket", Json()).is_string()) {
      throw ProtocolError("a data line names no bucket");
    }
    database_.applyTransaction([&body](SqlExecutor& db) {
      bucket_store::storeOps(db, body["bucket"].get<std::string>(), body.value("data", Json::array()));
    });
  }

  // Compares the stored buckets with the checksums of the target. When they all match, the
  // checkpoint is marked as validated and applied, or kept in `pending_` while that is not
  // allowed.
  void onComplete() {
    if (!target_) throw ProtocolError("a checkpoint was completed before any was announced");
    const Checkpoint checkpoint = *target_;
    std::vector<std::string> mismatched;
    database_.applyTransaction([&](SqlExecutor& db) {
      mismatched = bucket_store::mismatchedBuckets(db, checkpoint);
      // Those buckets come again from their start; the others keep what they hold.
      bucket_store::deleteBuckets(db, mismatched);
      if (mismatched.empty()) bucket_store::markValidated(db, checkpoint);
    });
    // Thrown after the transaction has committed: from inside, it would roll the deletion back,
    // and the next stream would resume from the same bad buckets.
    if (!mismatched.empty())
      throw ProtocolError("checksum mismatch in " + std::to_string(mismatched.size()) + " bucket(s)");
    update([](SyncStatus& status) { status.downloading = false; });
    if (!applyIfAllowed()) pending_ = checkpoint;
  }

  // The permission is asked in the transaction that applies, so no local write can slip in
  // between. The time is taken once, which gives the database and the status the same value.
  // Returns false when nothing was applied.
  bool applyIfAllowed() {
    bool applied = false;
    const std::int64_t now = nowMs();
    database_.applyTransaction([&](SqlExecutor& db) {
      if (!bucket_store::mayApply(db)) return;
      bucket_store::apply(db, database_.schema(), now);
      applied = true;
    });
    if (!applied) return false;
    pending_.reset();
    update([now](SyncStatus& status) {
      status.hasSynced = true;
      status.lastSyncedAt = now;
      status.downloadError.reset();
    });
    return true;
  }

  // Acts on the seconds left: 45 does nothing, 30 or less starts a renewal while the stream goes
  // on, and 0 or less drops the credentials and the stream. `renewing_` keeps further lines of
  // this kind from starting a second fetch.
  void onTokenExpiresIn(const Json& body) {
    if (!body.is_number()) throw ProtocolError("token_expires_in is not a number");
    const double seconds = body.get<double>();
    if (seconds <= 0) {
      dropCredentials();
      failStream("the token expired");
      return;
    }
    if (seconds > kRenewalWindow || renewing_ || !connector_) return;
    renewing_ = true;
    const int stream = stream_;
    connector_->fetchCredentials([weak = weak_from_this(), session = session_, stream](
                                     std::optional<SyncCredentials> credentials, std::exception_ptr error) {
      auto self = weak.lock();
      if (!self || self->session_ != session) return;
      self->renewing_ = false;
      if (error || !credentials) {
        self->options_.log("renewing the sync token failed; the stream goes on until it expires");
        return;
      }
      // Stored even if the stream has ended meanwhile, so that the retry already uses the new
      // token.
      self->credentials_ = std::move(credentials);
      // Reopened at once with the new token; a stream that ended meanwhile is already retrying.
      if (self->stream_ == stream) {
        if (self->streamCancel_) self->streamCancel_->store(true);
        self->openStream();
      }
    });
  }

  // --- uploads and write checkpoints ---

  void triggerUpload() {
    // While an upload runs, a new write needs no trigger, as runUpload goes on until the queue is
    // empty. While a timer is set, a burst of writes shares it.
    if (!connector_ || uploadRunning_ || uploadScheduled_) return;
    const auto now = std::chrono::steady_clock::now();
    const auto allowed = lastUpload_ + options_.uploadThrottle;
    if (now < allowed) {
      uploadScheduled_ = true;
      // With a pause of 1000 ms and the last upload 400 ms ago, the timer is set to 600 ms.
      // Rounding down may fire it slightly early; triggerUpload then checks the time again and
      // waits for the rest.
      timers_.after(std::chrono::duration_cast<std::chrono::milliseconds>(allowed - now),
                    inSession([](Engine& self) {
                      self.uploadScheduled_ = false;
                      self.triggerUpload();
                    }));
      return;
    }
    runUpload();
  }

  // Tells whether the queue is empty and also serves as a mark of progress: the id changes once
  // the front of the queue has been uploaded.
  std::optional<std::int64_t> firstQueued() {
    const auto rows = database_.getAll("SELECT id FROM upload_queue ORDER BY id LIMIT 1");
    if (rows.empty()) return std::nullopt;
    return std::get<std::int64_t>(rows.front().at("id"));
  }

  // Uploads through the connector and calls itself after each success until the queue is empty,
  // then asks for the write checkpoint. Like the credentials, the connector's answer is handled
  // directly and so has to come on the main loop.
  void runUpload() {
    const auto first = firstQueued();
    if (!first) {
      requestWriteCheckpoint();
      return;
    }
    uploadRunning_ = true;
    lastUpload_ = std::chrono::steady_clock::now();
    update([](SyncStatus& status) { status.uploading = true; });
    connector_->uploadData(
        database_, [weak = weak_from_this(), session = session_, first](std::exception_ptr error) {
          auto self = weak.lock();
          if (!self || self->session_ != session) return;
          self->uploadRunning_ = false;
          self->update([](SyncStatus& status) { status.uploading = false; });
          // If entry 17 was first before and still is, calling runUpload again would repeat the
          // same upload without a pause. Treating it as an error brings in the retry delay.
          if (!error && self->firstQueued() == first) {
            error = std::make_exception_ptr(
                std::runtime_error("the upload reported success but left the queue as it was"));
          }
          if (error) {
            const std::string message = errorText(error);
            self->options_.log("uploading local changes failed: " + message);
            self->update([&message](SyncStatus& status) { status.uploadError = message; });
            // Holds off the triggers of new writes as well, so they cannot cut the retry delay
            // short.
            self->uploadScheduled_ = true;
            self->timers_.after(self->retryDelay(), self->inSession([](Engine& engine) {
              engine.uploadScheduled_ = false;
              engine.triggerUpload();
            }));
            return;
          }
          self->update([](SyncStatus& status) { status.uploadError.reset(); });
          // One run empties the queue: the pause between runs is for bursts of writes, and a
          // backlog left by an offline spell must not go out one transaction per pause.
          self->runUpload();
        });
  }

  // SQLite keeps here the highest id an AUTOINCREMENT table has given out, even after its rows are
  // deleted. It thus shows that something was queued since an earlier look, although the queue may
  // be empty again.
  std::int64_t queueSequence() {
    const auto rows = database_.getAll("SELECT seq FROM sqlite_sequence WHERE name = 'upload_queue'");
    return rows.empty() ? 0 : std::get<std::int64_t>(rows.front().at("seq"));
  }

  void requestWriteCheckpoint() {
    if (writeCheckpointRunning_ || !credentials_) return;
    // Needed just while a local write waits for its acknowledgement; otherwise an empty queue asks
    // the service nothing.
    if (bucket_store::targetWriteCheckpoint(database_) != kUnacknowledged) return;
    writeCheckpointRunning_ = true;
    // Read before the request goes out, so that writeCheckpointArrived can tell whether a write
    // was queued in the meantime.
    const std::int64_t sequence = queueSequence();
    HttpRequestSpec spec;
    spec.url = credentials_->endpoint + "/write-checkpoint2.json?client_id=" + database_.clientId();
    spec.headers = {"Authorization: Token " + credentials_->token};
    spec.connectTimeout = options_.connectTimeout;
    spec.totalTimeout = std::chrono::seconds(30);
    // The earlier thread posts its result as its last step, and the running flag is cleared after
    // that, so this join hardly waits. Assigning to a thread still joinable would end the process.
    if (writeCheckpointThread_.joinable()) writeCheckpointThread_.join();
    writeCheckpointCancel_ = std::make_shared<std::atomic<bool>>(false);
    writeCheckpointThread_ = std::thread([spec = std::move(spec), cancel = writeCheckpointCancel_,
                                          post = post_, done = inSessionWith(sequence)] {
      std::optional<HttpResult> result;
      std::string failure;
      try {
        result = performRequest(spec, *cancel);
      } catch (const TransportError& error) {
        failure = error.what();
      }
      post([done, result, failure] { done(result, failure); });
    });
  }

  // Does for the two-argument result what inSession does for plain tasks: it is dropped once the
  // engine is gone or the session has changed.
  std::function<void(std::optional<HttpResult>, std::string)> inSessionWith(std::int64_t sequence) {
    return [weak = weak_from_this(), session = session_, sequence](std::optional<HttpResult> result,
                                                                   std::string failure) {
      auto self = weak.lock();
      if (self && self->session_ == session) self->writeCheckpointArrived(sequence, result, failure);
    };
  }

  void writeCheckpointArrived(std::int64_t sequence, const std::optional<HttpResult>& result,
                              const std::string& failure) {
    writeCheckpointRunning_ = false;
    std::optional<std::int64_t> checkpoint;
    std::string problem = failure;
    if (result && result->status == 200) {
      const Json reply = Json::parse(result->body, nullptr, false);
      // An unreadable body, a missing member and a bad id all end in this catch, as `at` throws on
      // a discarded value too.
      try {
        checkpoint = parseOpId(reply.at("data").at("write_checkpoint"));
      } catch (const std::exception&) {
        problem = "the write checkpoint reply is malformed";
      }
    } else if (result) {
      if (result->status == 401) dropCredentials();
      problem = refusalText(result->status, result->body);
    }
    if (!checkpoint) {
      options_.log("requesting a write checkpoint failed: " + problem);
      update([&problem](SyncStatus& status) { status.uploadError = problem; });
      // The retry takes the upload path: with the queue still empty, runUpload comes back to
      // requestWriteCheckpoint.
      uploadScheduled_ = true;
      timers_.after(retryDelay(), inSession([](Engine& self) {
                      self.uploadScheduled_ = false;
                      self.triggerUpload();
                    }));
      return;
    }
    bool adopted = false;
    // Both checks and the insert share one transaction, so no write can come between them. If the
    // sequence was 41 at the request and a write since then got 42 and was uploaded, the queue is
    // empty again but the numbers differ, and this checkpoint is not adopted.
    database_.applyTransaction([&](SqlExecutor& db) {
      // A write made meanwhile needs a later checkpoint of its own.
      if (!db.getAll("SELECT 1 FROM upload_queue LIMIT 1").empty() || queueSequence() != sequence) return;
      db.execute("INSERT OR REPLACE INTO sync_kv (key, value) VALUES ('target_write_checkpoint', ?)",
                 {std::to_string(*checkpoint)});
      adopted = true;
    });
    if (!adopted) {
      triggerUpload();
      return;
    }
    // A held-back checkpoint is worth trying once it covers the uploaded writes: with 7
    // acknowledged, one that carries 8 is tried now, while one that carries 6 waits for a later
    // checkpoint from the stream.
    if (pending_ && pending_->writeCheckpoint && *pending_->writeCheckpoint >= *checkpoint) applyIfAllowed();
  }

  // Blocks the main loop until the request notices the flag and the thread ends. It must not be
  // called on the stream thread, which would then wait for itself.
  void joinStream() {
    if (streamCancel_) streamCancel_->store(true);
    if (streamThread_.joinable()) streamThread_.join();
  }

  void stopThreads() {
    joinStream();
    if (writeCheckpointCancel_) writeCheckpointCancel_->store(true);
    if (writeCheckpointThread_.joinable()) writeCheckpointThread_.join();
  }

  SyncDatabase& database_;
  PostToMain post_;
  SyncStreamOptions options_;
  // Built from `post_`, so it has to be declared after it.
  DelayedPoster timers_;
  std::mt19937 random_{std::random_device{}()};

  std::shared_ptr<SyncConnector> connector_;
  std::function<void(std::exception_ptr)> firstDone_;
  ChangeSubscription changes_;
  std::optional<SyncCredentials> credentials_;
  // Raised by each disconnect, and so by each connect; callbacks that carry an older number are
  // ignored.
  int session_ = 0;
  // Raised when a stream is opened, ends, fails or is disconnected, so lines of an earlier stream
  // no longer count.
  int stream_ = 0;

  // The checkpoint last announced on this stream, which diffs change and onComplete checks
  // against.
  std::optional<Checkpoint> target_;
  // A complete and checked checkpoint that could not be applied yet.
  std::optional<Checkpoint> pending_;
  bool renewing_ = false;

  bool uploadRunning_ = false;
  bool uploadScheduled_ = false;
  bool writeCheckpointRunning_ = false;
  // When the last upload began, not when it ended; the pause is counted from here.
  std::chrono::steady_clock::time_point lastUpload_{};

  std::thread streamThread_;
  std::shared_ptr<std::atomic<bool>> streamCancel_;
  std::thread writeCheckpointThread_;
  std::shared_ptr<std::atomic<bool>> writeCheckpointCancel_;

  SyncStatus status_;
  std::shared_ptr<std::map<int, StatusListener>> listeners_ =
      std::make_shared<std::map<int, StatusListener>>();
  int nextListener_ = 1;
};

SyncStreamClient::SyncStreamClient(SyncDatabase& database, PostToMain postToMain, SyncStreamOptions options)
    : engine_(std::make_shared<Engine>(database, std::move(postToMain), std::move(options))) {}

// A callback may still hold the engine for a moment, so the session is ended here rather than left
// to the engine's destructor. A `done` still waiting gets its error now.
SyncStreamClient::~SyncStreamClient() { engine_->disconnect(); }

void SyncStreamClient::connect(std::shared_ptr<SyncConnector> connector,
                               std::function<void(std::exception_ptr)> done) {
  engine_->connect(std::move(connector), std::move(done));
}

void SyncStreamClient::disconnect() { engine_->disconnect(); }

void SyncStreamClient::disconnectAndClear() { engine_->disconnectAndClear(); }

bool SyncStreamClient::connected() const { return engine_->status().connected; }

SyncStatus SyncStreamClient::status() const { return engine_->status(); }

ChangeSubscription SyncStreamClient::onStatus(StatusListener listener) {
  return engine_->onStatus(std::move(listener));
}

}  // namespace melliwax::sync
