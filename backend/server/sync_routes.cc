/*
 * Streams one user's bucket of operations as newline-delimited JSON and hands out write checkpoint
 * numbers. A request is authenticated by its JWT, then a Stream takes over: it sends a checkpoint,
 * the operations after the client's position and a completion line, then waits on the hub and
 * sends a diff when something changed. The position and the last write checkpoint sent live in the
 * Stream, so each round sends only what is new. Failures before the stream starts are thrown as
 * SyncFailure and become JSON errors; after that the stream can only end. The fault switches in
 * the context bend this path for tests.
 */
#include "sync_routes.h"

#include "http_util.h"
#include "jwt.h"

#include <cmath>
#include <thread>

namespace devbackend {

namespace {

constexpr long long kClockTolerance = 60;
// Seven days plus 20 minutes, 606000 seconds; authenticate compares it with exp minus iat, not
// with the time left.
constexpr long long kMaxLifetime = 7 * 86400 + 1200;
constexpr double kKeepaliveSeconds = 20;
// Serves both as the SQL limit and as the test for a full page in sendChanges, so the two have to
// stay equal.
constexpr int kOpsPerLine = 1000;

// Thrown by value and not derived from std::exception, so only a handler that names this type
// catches it, as both routes do.
struct SyncFailure {
  int status;
  std::string code;
  std::string name;
  std::string description;
};

void sendSyncError(httplib::Response& res, const SyncFailure& failure) {
  sendJson(res, failure.status,
           {{"error",
             {{"name", failure.name},
              {"code", failure.code},
              {"status", failure.status},
              {"description", failure.description}}}});
}

struct StreamUser {
  std::string sub;
  long long exp;
};

// Checks in a fixed order, and the first failure decides the code the client sees: token present,
// parse and signature and expiry by verifyJwt, iat, lifetime, audience. Throws SyncFailure with
// status 401 in each case.
StreamUser authenticate(Context& context, const httplib::Request& req) {
  auto token = bearerToken(req, true);
  if (!token) throw SyncFailure{401, "PSYNC_S2106", "AuthorizationError", "Authentication required"};
  long long now = context.clock.seconds();
  // The time passed in runs 60 seconds behind, which lets a token through for a short while after
  // its exp.
  auto check = verifyJwt(*token, context.settings.jwtSecret, now - kClockTolerance);
  switch (check.status) {
    case JwtStatus::kMalformed:
      throw SyncFailure{401, "PSYNC_S2101", "AuthorizationError", "Could not parse the token"};
    case JwtStatus::kBadSignature:
      throw SyncFailure{401, "PSYNC_S2102", "AuthorizationError", "Could not verify the token signature"};
    case JwtStatus::kExpired:
      throw SyncFailure{401, "PSYNC_S2103", "AuthorizationError", "JWT has expired"};
    case JwtStatus::kValid:
      break;
  }
  const json& claims = check.claims;
  if (!claims.contains("iat") || !claims["iat"].is_number_integer()) {
    throw SyncFailure{401, "PSYNC_S2101", "AuthorizationError", "JWT is missing the iat claim"};
  }
  long long exp = claims["exp"].get<long long>();
  if (exp - claims["iat"].get<long long>() > kMaxLifetime) {
    throw SyncFailure{401, "PSYNC_S2104", "AuthorizationError", "JWT lifetime is too long"};
  }
  bool audience = false;
  if (claims.contains("aud")) {
    const json& aud = claims["aud"];
    // The JWT standard allows aud to be one string or an array of them, so both forms are
    // accepted.
    audience = aud == "authenticated" ||
               (aud.is_array() && std::find(aud.begin(), aud.end(), "authenticated") != aud.end());
  }
  if (!audience) throw SyncFailure{401, "PSYNC_S2105", "AuthorizationError", "Unexpected aud claim"};
  return {claims["sub"].get<std::string>(), exp};
}

// Maps an unsigned 32-bit checksum to the signed number with the same bits: 2147483647 stays,
// 2147483648 becomes -2147483648 and 4294967295 becomes -1.
long long toSigned(long long checksum) {
  return checksum >= 2147483648LL ? checksum - 4294967296LL : checksum;
}

struct BucketState {
  bool exists = false;
  long long checksum = 0;
  long long count = 0;
  long long lastOpId = 0;
};

class Stream {
 public:
  // These fault switches are copied once, so changing them affects only streams opened later.
  // wrongChecksum and holdWriteCheckpoints are read from the context at each checkpoint instead
  // and reach open streams too.
  Stream(Context& context, StreamUser user, std::string clientId, long long after)
      : context_(context),
        user_(std::move(user)),
        bucket_("user_data[" + json(user_.sub).dump() + "]"),
        clientId_(std::move(clientId)),
        after_(after),
        splitLines_(context.syncFaults.splitLines),
        dropMidData_(context.syncFaults.dropMidData),
        diffFirst_(context.syncFaults.diffFirst),
        unknownLine_(context.syncFaults.unknownLine),
        malformedLine_(context.syncFaults.malformedLine),
        interruptCheckpoint_(context.syncFaults.interruptCheckpoint) {}

  // Blocks for the life of the stream and returns when the server stops, the client is gone, the
  // token expires or a fault ends it. The sink is borrowed for the duration of this call.
  void run(httplib::DataSink& sink) {
    sink_ = &sink;
    bool first = true;
    bool warned = false;
    double nextKeepalive = context_.clock.now() + kKeepaliveSeconds;
    if (unknownLine_ && !write({{"melliwax_unknown_line", {{"note", "clients ignore this"}}}})) return;
    if (malformedLine_) {
      static constexpr char kNotJson[] = "{\"checkpoint\": {\"last_op_id\": \n";
      // Written past write(), so it is never split. The size leaves out the terminating NUL, and
      // the newline in the text lets the next line stand by itself.
      if (!sink.write(kNotJson, sizeof kNotJson - 1)) return;
    }
    if (diffFirst_) {
      write(
          {{"checkpoint_diff",
            {{"last_op_id", "0"}, {"updated_buckets", json::array()}, {"removed_buckets", json::array()}}}});
      return;
    }
    while (!context_.hub.stopping() && sink.is_writable()) {
      // Both are read before the query, so a change that lands while sendChanges runs still
      // differs from these values in waitFor and is not slept through.
      auto seen = context_.hub.generation(user_.sub);
      auto pokes = context_.hub.pokes();
      double now = context_.clock.now();
      // Uses exp without the tolerance of authenticate: a token accepted within those 60 seconds
      // gets this line and no checkpoint.
      if (now >= static_cast<double>(user_.exp)) {
        write({{"token_expires_in", 0}});
        return;
      }
      if (!sendChanges(first)) return;
      // A checkpoint cut short is replaced at once by a full one.
      first = interrupted_;
      if (interrupted_) {
        interrupted_ = false;
        continue;
      }
      // The wait ends at the keepalive, the one-time warning 20 seconds before expiry, or expiry,
      // whichever is first. At time 1000 with a keepalive due at 1020 and exp 1030, it ends at
      // 1010.
      double warnAt = static_cast<double>(user_.exp) - 20;
      double until =
          std::min({nextKeepalive, warned ? nextKeepalive : warnAt, static_cast<double>(user_.exp)});
      // The context's clock can be moved by tests, so only the difference is carried over to the
      // steady clock. A moment already past gives a wait of zero.
      auto deadline = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(static_cast<long long>(std::max(0.0, until - now) * 1000));
      context_.hub.waitFor(user_.sub, seen, pokes, deadline);
      now = context_.clock.now();
      bool warnNow = !warned && now >= warnAt && now < static_cast<double>(user_.exp);
      if (now >= nextKeepalive || warnNow) {
        warned = warned || warnNow;
        // Rounded up, so 12.3 seconds left are reported as 13. The line doubles as the keepalive,
        // which is why the next one is counted from here.
        if (!write({{"token_expires_in",
                     static_cast<long long>(std::ceil(static_cast<double>(user_.exp) - now))}})) {
          return;
        }
        nextKeepalive = now + kKeepaliveSeconds;
      }
      // Gathers a burst of commits into one checkpoint.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Whether the stream is to end without its closing chunk, as a dropped connection does.
  bool cut() const { return cut_; }

 private:
  bool write(const json& line) {
    std::string text = line.dump() + "\n";
    if (!splitLines_) return sink_->write(text.data(), text.size());
    // An 11-byte line goes out as 5 and 6 bytes, so a reader has to join the pieces up to the
    // newline.
    size_t half = text.size() / 2;
    return sink_->write(text.data(), half) && sink_->write(text.data() + half, text.size() - half);
  }

  json bucketEntry(const BucketState& state) {
    long long checksum = state.checksum;
    // Off by one within 32 bits: 4294967295 wraps to 0 and stays in the range toSigned expects.
    if (context_.syncFaults.wrongChecksum) checksum = (checksum + 1) % 4294967296LL;
    return {{"bucket", bucket_}, {"checksum", toSigned(checksum)}, {"count", state.count}, {"priority", 3}};
  }

  // One consistent checkpoint: the checkpoint (or diff) line, the new ops, checkpoint_complete.
  bool sendChanges(bool first) {
    // False tells run to end the stream, after a failed write or a deliberate cut. True also
    // covers the case of nothing new to send.
    auto conn = context_.owner.acquire();
    // One statement, so one snapshot: the last op id, the bucket's totals at it and the write
    // checkpoint. The ops up to that id never change afterwards (the log is only appended to,
    // and ids follow commit order), so later statements may read them outside this snapshot.
    auto head = conn->exec(
        "select (select coalesce(max(op_id), 0) from sync.ops), b.checksum, b.op_count, b.last_op_id, "
        "(select checkpoint from sync.write_checkpoints where user_id = $2 and client_id = $3) "
        "from (select 1) one left join sync.buckets b on b.bucket = $1",
        {bucket_, user_.sub, clientId_});
    // The one-row left join yields a row even for a user without a bucket; the bucket columns are
    // then null and state.exists stays false.
    long long lastOpId = head.integer(0, 0);
    BucketState state;
    if (!head.isNull(0, 1)) state = {true, head.integer(0, 1), head.integer(0, 2), head.integer(0, 3)};
    // Starts from the value last sent, so a held or absent checkpoint counts as unchanged and
    // causes no diff.
    std::optional<std::string> writeCheckpoint = writeCheckpoint_;
    if (!context_.syncFaults.holdWriteCheckpoints && !head.isNull(0, 4)) writeCheckpoint = head.text(0, 4);
    // Op ids are shared by all buckets. With after_ at 40, a newest id of 45 and this bucket's
    // last at 38, the new ops belong to others and no diff is due.
    bool bucketChanged = state.exists && state.lastOpId > after_;
    if (!first && !bucketChanged && writeCheckpoint == writeCheckpoint_) return true;
    json checkpoint = {{"last_op_id", std::to_string(lastOpId)}};
    if (writeCheckpoint) checkpoint["write_checkpoint"] = *writeCheckpoint;
    json buckets = json::array();
    if (state.exists && (first || bucketChanged)) buckets.push_back(bucketEntry(state));
    if (first) {
      checkpoint["buckets"] = buckets;
      if (!write({{"checkpoint", checkpoint}})) return false;
    } else {
      checkpoint["updated_buckets"] = buckets;
      checkpoint["removed_buckets"] = json::array();
      if (!write({{"checkpoint_diff", checkpoint}})) return false;
    }
    writeCheckpoint_ = writeCheckpoint;
    // An interrupted checkpoint gets about half of its first data line and no completion.
    bool interrupting = first && interruptCheckpoint_;
    long long from = after_;
    // Pages through the log by op id. If only the write checkpoint changed, the first query finds
    // no rows and the loop ends without a data line.
    while (state.exists && from < lastOpId) {
      auto ops = conn->exec(
          "select op_id, op, object_type, object_id, data, checksum from sync.ops "
          "where bucket = $1 and op_id > $2 and op_id <= $3 order by op_id limit " +
              std::to_string(kOpsPerLine),
          {bucket_, std::to_string(from), std::to_string(lastOpId)});
      if (ops.rows() == 0) break;
      // Rounded up so that at least one op is sent: 5 rows give 3, 1 row gives 1.
      int rows = interrupting ? (ops.rows() + 1) / 2 : ops.rows();
      json data = json::array();
      for (int row = 0; row < rows; ++row) {
        json op = {{"op_id", ops.text(row, 0)},
                   {"op", ops.text(row, 1)},
                   {"object_type", ops.text(row, 2)},
                   {"object_id", ops.text(row, 3)},
                   {"checksum", ops.integer(row, 5)}};
        if (!ops.isNull(row, 4)) op["data"] = ops.text(row, 4);
        data.push_back(std::move(op));
      }
      // The id of the last op really sent, which in an interrupted page lies before the last one
      // fetched.
      std::string next = ops.text(rows - 1, 0);
      bool more = ops.rows() == kOpsPerLine || rows < ops.rows();
      json line = {{"bucket", bucket_},
                   {"after", std::to_string(from)},
                   {"next_after", next},
                   {"has_more", more},
                   {"data", data}};
      if (!write({{"data", line}})) return false;
      // Ends after the first data line, before the completion line, and makes the content provider
      // fail so that the closing chunk is missing.
      if (dropMidData_) {
        cut_ = true;
        return false;
      }
      from = std::stoll(next);
      if (interrupting) break;
      if (!more) break;
    }
    if (interrupting) {
      // The ops sent so far stay with the client; the next checkpoint continues after them.
      interruptCheckpoint_ = false;
      interrupted_ = true;
      after_ = from;
      return true;
    }
    // Moves to the newest id of the whole log, not the last one sent, so the ids of other buckets
    // are not searched again.
    after_ = lastOpId;
    return write({{"checkpoint_complete", {{"last_op_id", std::to_string(lastOpId)}}}});
  }

  Context& context_;
  StreamUser user_;
  std::string bucket_;
  std::string clientId_;
  // Ops up to this id count as held by the client. It starts at the position from the request.
  long long after_;
  // The value last sent on this stream, empty until there is one; sendChanges compares against it.
  std::optional<std::string> writeCheckpoint_;
  bool cut_ = false;
  bool splitLines_;
  bool dropMidData_;
  bool diffFirst_;
  bool unknownLine_;
  bool malformedLine_;
  // One-shot: sendChanges clears it when it cuts a checkpoint short and sets interrupted_, which
  // tells run to start over with a full checkpoint without waiting.
  bool interruptCheckpoint_;
  bool interrupted_ = false;
  httplib::DataSink* sink_ = nullptr;
};

// Op ids travel as strings of decimal digits: "42" passes, while the number 42, "-1" and an empty
// string do not.
bool isOpId(const json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return !text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string::npos;
}

// The answers of a service that cannot take the stream now: a full request queue (no body), no
// sync rules deployed, a restart.
void refuse(httplib::Response& res, int status) {
  if (status == 500) {
    sendSyncError(res, {500, "PSYNC_S2302", "ServiceError", "No sync rules available"});
  } else if (status == 503) {
    sendSyncError(res, {503, "PSYNC_S2003", "ServiceUnavailable", "Service restarting"});
  } else {
    res.status = status;
  }
}

}  // namespace

void registerSyncRoutes(httplib::Server& server, Context& context) {
  server.Post("/sync/stream", [&context](const httplib::Request& req, httplib::Response& res) {
    // Comes before parsing and authentication, so a refusal does not depend on the body or the
    // token.
    if (int status = context.syncFaults.takeRefusal()) return refuse(res, status);
    auto body = parseJson(req.body);
    const SyncFailure invalid{400, "PSYNC_S2001", "ValidationError", "Validation failed"};
    if (!body || !body->is_object()) return sendSyncError(res, invalid);
    long long after = 0;
    std::string clientId;
    try {
      if (body->contains("client_id") && !(*body)["client_id"].is_null()) {
        if (!(*body)["client_id"].is_string()) throw invalid;
        clientId = (*body)["client_id"].get<std::string>();
      }
      // The default stands in only for a missing key; an explicit null is not an array and is
      // refused.
      const json buckets = body->value("buckets", json::array());
      if (!buckets.is_array()) throw invalid;
      StreamUser user = authenticate(context, req);
      // Must be built just as Stream builds bucket_, or the client's position would not be found.
      // For the sub abc it is user_data["abc"].
      std::string mine = "user_data[" + json(user.sub).dump() + "]";
      for (const auto& entry : buckets) {
        if (!entry.is_object() || !entry.value("name", json()).is_string() ||
            !isOpId(entry.value("after", json()))) {
          throw invalid;
        }
        // Other bucket names are checked but otherwise ignored, and a repeated name takes its last
        // position. Without a match after stays 0 and the whole bucket is sent.
        if (entry["name"] == mine) after = std::stoll(entry["after"].get<std::string>());
      }
      auto stream = std::make_shared<Stream>(context, user, clientId, after);
      // Tells an nginx proxy not to buffer the response, which would hold lines back.
      res.set_header("X-Accel-Buffering", "no");
      // The provider runs after this handler has returned, so the lambda shares ownership of the
      // stream. Returning false drops the connection, while done() sends the closing chunk.
      res.set_chunked_content_provider("application/x-ndjson", [stream](size_t, httplib::DataSink& sink) {
        stream->run(sink);
        if (stream->cut()) return false;
        sink.done();
        return true;
      });
    } catch (const SyncFailure& failure) {
      sendSyncError(res, failure);
    } catch (const PgError&) {
      sendSyncError(res, {500, "PSYNC_S2001", "InternalError", "Internal error"});
    }
  });

  server.Get("/write-checkpoint2.json", [&context](const httplib::Request& req, httplib::Response& res) {
    try {
      StreamUser user = authenticate(context, req);
      std::string clientId = req.get_param_value("client_id");
      auto conn = context.owner.acquire();
      // The new number and the notification share a transaction. Postgres delivers a NOTIFY only
      // at commit, so a listener that wakes up can already read the row.
      conn->exec("begin");
      // Counts per user and client: the first call returns 1, the next 2. sendChanges looks up the
      // same pair, so client_id has to match the one given to the stream.
      auto result = conn->exec(
          "insert into sync.write_checkpoints values ($1, $2, 1) on conflict (user_id, client_id) "
          "do update set checkpoint = sync.write_checkpoints.checkpoint + 1 returning checkpoint",
          {user.sub, clientId});
      conn->exec("select pg_notify('melliwax_sync', $1)", {user.sub});
      conn->exec("commit");
      sendJson(res, 200, {{"data", {{"write_checkpoint", result.text(0, 0)}}}});
    } catch (const SyncFailure& failure) {
      sendSyncError(res, failure);
    } catch (const PgError&) {
      sendSyncError(res, {500, "PSYNC_S2001", "InternalError", "Internal error"});
    }
  });
}

}  // namespace devbackend
