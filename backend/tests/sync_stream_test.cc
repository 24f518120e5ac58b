// The sync stream against a live cluster: checkpoints and checksums after inserts, updates,
// deletes and a row moved between users, resuming with `after`, write checkpoints, tokens.
#include "local_backend.h"
#include "stream_reader.h"

#include <gtest/gtest.h>

#include <set>

namespace devbackend::testing {
namespace {

// The tests share this backend, so a fault set through it outlasts the stream it was meant for
// until /__test/reset is posted.
LocalBackend& backend() { return LocalBackend::shared(); }

// A signed-up user as the tests need it: the id owns rows and names the bucket, the token
// authorizes both REST calls and streams. An id of abc gives the bucket name user_data["abc"],
// quotes included.
struct Account {
  std::string id;
  std::string token;
  std::string bucket() const { return "user_data[\"" + id + "\"]"; }
};

Account newAccount() {
  auto session = backend().signUp(uniqueEmail());
  return {session["user"]["id"], session["access_token"]};
}

// With no buckets listed the client claims to hold nothing and gets its bucket from the start. To
// resume, an entry gives a bucket name and, as a string, the last op id already received in
// `after`.
json streamBody(const std::string& clientId = "client-1", const json& buckets = json::array()) {
  return {{"buckets", buckets},
          {"include_checksum", true},
          {"raw_data", true},
          {"binary_data", true},
          {"client_id", clientId},
          {"parameters", json::object()},
          {"streams", {{"include_defaults", true}, {"subscriptions", json::array()}}},
          {"app_metadata", json::object()}};
}

// Upserts a garden as its owner. The ASSERT leaves only this helper, so after a failed insert the
// calling test still runs on and its later checks fail too.
void insertGarden(const Account& owner, const std::string& id, const std::string& name) {
  auto reply =
      backend().post("/rest/v1/gardens", json{{"id", id}, {"user_id", owner.id}, {"name", name}}.dump(),
                     owner.token, {{"Prefer", "resolution=merge-duplicates"}});
  ASSERT_LT(reply.status, 300) << reply.body;
}

// The checksum announced for the bucket by a checkpoint or diff line, as uint32.
std::optional<unsigned int> announced(const json& line, const std::string& bucket) {
  // A full checkpoint lists its buckets under `buckets`, a diff only the changed ones under
  // `updated_buckets`; both entries have the same shape.
  const json& body = line.contains("checkpoint") ? line["checkpoint"] : line["checkpoint_diff"];
  const json& buckets = line.contains("checkpoint") ? body["buckets"] : body["updated_buckets"];
  for (const auto& entry : buckets) {
    // The cast maps signed and unsigned spellings of a checksum to one value: -1 and 4294967295
    // both become 4294967295, which can be compared with the sum from addChecksums.
    if (entry["bucket"] == bucket) return static_cast<unsigned int>(entry["checksum"].get<long long>());
  }
  // An empty optional never equals a number, so a bucket missing from the line fails the callers'
  // comparison instead of passing as a sum of zero.
  return std::nullopt;
}

// Flattens the data lines into one list in arrival order, so the tests don't depend on how the
// service splits ops over lines. Checkpoint and other lines are skipped.
std::vector<json> opsOf(const std::vector<json>& lines) {
  std::vector<json> ops;
  for (const auto& line : lines) {
    if (line.contains("data"))
      ops.insert(ops.end(), line["data"]["data"].begin(), line["data"]["data"].end());
  }
  return ops;
}

// Both rows exist before the stream opens, so they must come with the first checkpoint and not as
// later diffs.
TEST(SyncStream, FirstCheckpointCarriesEveryRowAndItsChecksum) {
  Account ana = newAccount();
  insertGarden(ana, "g1", "Herbs");
  insertGarden(ana, "g2", "Roses");
  StreamReader stream(backend().port(), ana.token, streamBody());
  ASSERT_EQ(stream.status(), 200);
  auto lines = stream.untilComplete();
  // The shortest valid answer is a checkpoint, one data line and a checkpoint_complete.
  ASSERT_GE(lines.size(), 3u);
  ASSERT_TRUE(lines.front().contains("checkpoint"));
  const json& checkpoint = lines.front()["checkpoint"];
  ASSERT_EQ(checkpoint["buckets"].size(), 1u);
  EXPECT_EQ(checkpoint["buckets"][0]["bucket"], ana.bucket());
  EXPECT_EQ(checkpoint["buckets"][0]["count"], 2);
  EXPECT_EQ(announced(lines.front(), ana.bucket()), addChecksums(0, lines));
  auto ops = opsOf(lines);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0]["op"], "PUT");
  EXPECT_EQ(ops[0]["object_type"], "gardens");
  // The row itself travels as JSON text inside a string, hence the second parse. Index 1 also
  // checks that ops keep the order of the inserts.
  EXPECT_EQ(json::parse(ops[1]["data"].get<std::string>())["name"], "Roses");
  EXPECT_EQ(lines.back()["checkpoint_complete"]["last_op_id"], checkpoint["last_op_id"]);
}

// Keeps a running sum as a client would: each diff announces the checksum of the whole bucket, not
// of the change, so the new ops are added to the sum of all earlier ones.
TEST(SyncStream, ChangesArriveAsDiffsWhoseChecksumsAddUp) {
  Account ana = newAccount();
  insertGarden(ana, "c1", "One");
  StreamReader stream(backend().port(), ana.token, streamBody());
  auto lines = stream.untilComplete();
  unsigned int sum = addChecksums(0, lines);

  // Changes are stored as functions so that each runs only after the previous one's diff has been
  // read. Made all at once, they could be merged into one checkpoint and the one-op check would
  // fail.
  struct Step {
    std::function<void()> change;
    std::string op;
  } steps[] = {
      {[&] { insertGarden(ana, "c2", "Two"); }, "PUT"},
      {[&] { backend().patch("/rest/v1/gardens?id=eq.c1", R"({"name": "Uno"})", ana.token); }, "PUT"},
      {[&] { backend().del("/rest/v1/gardens?id=eq.c2", ana.token); }, "REMOVE"},
  };
  for (const auto& step : steps) {
    step.change();
    // The previous read stopped at its checkpoint_complete, so the next line in the queue should
    // be the diff caused by this step.
    auto diff = stream.untilComplete();
    ASSERT_FALSE(diff.empty());
    ASSERT_TRUE(diff.front().contains("checkpoint_diff")) << diff.front();
    auto ops = opsOf(diff);
    ASSERT_EQ(ops.size(), 1u);
    // A deletion is an op of its own with its own checksum; it adds to the sum rather than taking
    // the row's earlier checksum out of it.
    EXPECT_EQ(ops[0]["op"], step.op);
    sum = addChecksums(sum, diff);
    EXPECT_EQ(announced(diff.front(), ana.bucket()), sum);
  }
}

// Both streams are open and past their first checkpoint before the row changes owner, so the
// single update has to reach each of them as a diff.
TEST(SyncStream, RowMovedToAnotherUserLeavesOneBucketAndEntersTheOther) {
  Account ana = newAccount();
  Account bo = newAccount();
  std::string id = newId();
  insertGarden(ana, id, "Shared");
  StreamReader anaStream(backend().port(), ana.token, streamBody());
  StreamReader boStream(backend().port(), bo.token, streamBody());
  unsigned int anaSum = addChecksums(0, anaStream.untilComplete());
  auto boFirst = boStream.untilComplete();
  // Bo owns no rows yet, and a bucket without ops is left out of the checkpoint rather than listed
  // with a count of zero.
  EXPECT_EQ(boFirst.front()["checkpoint"]["buckets"], json::array());

  // Done in SQL directly, so the move doesn't pass through the REST route with either user's
  // token.
  backend().sql("update public.gardens set user_id = '" + bo.id + "' where id = '" + id + "'");
  auto anaDiff = anaStream.untilComplete();
  auto anaOps = opsOf(anaDiff);
  ASSERT_EQ(anaOps.size(), 1u);
  EXPECT_EQ(anaOps[0]["op"], "REMOVE");
  EXPECT_EQ(announced(anaDiff.front(), ana.bucket()), addChecksums(anaSum, anaDiff));
  auto boDiff = boStream.untilComplete();
  auto boOps = opsOf(boDiff);
  ASSERT_EQ(boOps.size(), 1u);
  EXPECT_EQ(boOps[0]["op"], "PUT");
  EXPECT_EQ(boOps[0]["object_id"], id);
  // Bo's sum starts at 0 because his bucket was empty, while Ana's above continues from the ops
  // she had already received.
  EXPECT_EQ(announced(boDiff.front(), bo.bucket()), addChecksums(0, boDiff));
}

TEST(SyncStream, ReconnectWithAfterSendsOnlyNewerOps) {
  Account ana = newAccount();
  insertGarden(ana, "r1", "One");
  std::string lastOp;
  unsigned int sum = 0;
  {
    // The inner scope destroys this reader, which ends its connection, before r2 is written. The
    // new row can then reach the test only through the resumed stream.
    StreamReader stream(backend().port(), ana.token, streamBody());
    auto lines = stream.untilComplete();
    sum = addChecksums(0, lines);
    lastOp = lines.back()["checkpoint_complete"]["last_op_id"];
  }
  insertGarden(ana, "r2", "Two");
  StreamReader resumed(backend().port(), ana.token,
                       streamBody("client-1", json::array({{{"name", ana.bucket()}, {"after", lastOp}}})));
  auto lines = resumed.untilComplete();
  auto ops = opsOf(lines);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]["object_id"], "r2");
  EXPECT_GT(std::stoll(ops[0]["op_id"].get<std::string>()), std::stoll(lastOp));
  // Resuming skips old ops but not their checksums: the announced value covers the whole bucket,
  // so the sum from the first connection is carried over.
  EXPECT_EQ(announced(lines.front(), ana.bucket()), addChecksums(sum, lines));
  // The count is also for the whole bucket: 2 here, though a single op was sent.
  EXPECT_EQ(lines.front()["checkpoint"]["buckets"][0]["count"], 2);
}

// A client asks for a write checkpoint over HTTP and then waits for its number on the stream,
// which tells it that its earlier writes have been taken in. The number is kept per client id, as
// the device-b stream at the end shows.
TEST(SyncStream, WriteCheckpointIsAcknowledgedOnTheSameClientsStream) {
  Account ana = newAccount();
  StreamReader stream(backend().port(), ana.token, streamBody("device-a"));
  auto first = stream.untilComplete();
  EXPECT_FALSE(first.front()["checkpoint"].contains("write_checkpoint"));

  httplib::Client client("127.0.0.1", backend().port());
  auto reply =
      client.Get("/write-checkpoint2.json?client_id=device-a", {{"Authorization", "Token " + ana.token}});
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->status, 200);
  std::string checkpoint = json::parse(reply->body)["data"]["write_checkpoint"];
  EXPECT_EQ(checkpoint, "1");
  auto diff = stream.untilComplete();
  ASSERT_FALSE(diff.empty());
  EXPECT_EQ(diff.front()["checkpoint_diff"]["write_checkpoint"], checkpoint);
  // Nothing in the bucket changed, so the diff exists just to carry the write checkpoint.
  EXPECT_EQ(diff.front()["checkpoint_diff"]["updated_buckets"], json::array());

  auto second =
      client.Get("/write-checkpoint2.json?client_id=device-a", {{"Authorization", "Token " + ana.token}});
  EXPECT_EQ(json::parse(second->body)["data"]["write_checkpoint"], "2");
  // Opened after device-a has reached number 2, so a number shared by all of the user's clients
  // would show up here.
  StreamReader other(backend().port(), ana.token, streamBody("device-b"));
  EXPECT_FALSE(other.untilComplete().front()["checkpoint"].contains("write_checkpoint"));
}

TEST(SyncStream, RefusesBadRequestsWithTheServiceCodes) {
  Account ana = newAccount();
  // Keeps everything up to and including the last dot, so header and claims stay as issued and
  // only the signature part is replaced.
  std::string forged = ana.token.substr(0, ana.token.rfind('.') + 1) + "c2lnbmF0dXJl";
  // The first two cases have a valid token but a wrong JSON type, `after` as a number and then
  // `name` as a number. The other three have a well-formed body and differ in what is wrong with
  // the token, each with its own code.
  struct Case {
    std::string token;
    json body;
    int status;
    std::string code;
  } cases[] = {
      {ana.token, streamBody("c", json::array({{{"name", ana.bucket()}, {"after", 5}}})), 400, "PSYNC_S2001"},
      {ana.token, streamBody("c", json::array({{{"name", 7}, {"after", "5"}}})), 400, "PSYNC_S2001"},
      {forged, streamBody(), 401, "PSYNC_S2102"},
      {"not-a-jwt", streamBody(), 401, "PSYNC_S2101"},
      {"", streamBody(), 401, "PSYNC_S2106"},
  };
  for (const auto& c : cases) {
    StreamReader stream(backend().port(), c.token, c.body);
    EXPECT_EQ(stream.status(), c.status) << c.code;
    // The reader queues the error object when the response ends, so it's read like any stream
    // line.
    auto line = stream.next();
    ASSERT_TRUE(line) << c.code;
    EXPECT_EQ((*line)["error"]["code"], c.code);
  }
}

TEST(SyncStream, WrongChecksumFaultAltersOnlyTheAnnouncedSum) {
  Account ana = newAccount();
  insertGarden(ana, "w1", "One");
  backend().post("/__test/sync-faults", R"({"wrong_checksum": true})");
  StreamReader stream(backend().port(), ana.token, streamBody());
  auto lines = stream.untilComplete();
  // Reset only after the stream has been read, so the fault is in force for the whole checkpoint.
  backend().post("/__test/reset", "{}");
  // The ops keep their true checksums, so their sum is exactly one below the announced value. In a
  // client this is what a checksum mismatch looks like.
  EXPECT_EQ(announced(lines.front(), ana.bucket()), addChecksums(0, lines) + 1);
}

TEST(SyncStream, WithheldWriteCheckpointArrivesOnceReleased) {
  Account ana = newAccount();
  StreamReader stream(backend().port(), ana.token, streamBody("held"));
  // Drains the first checkpoint; otherwise its lines would be what the short wait below finds.
  stream.untilComplete();
  backend().post("/__test/sync-faults", R"({"hold_write_checkpoints": true})");
  httplib::Client client("127.0.0.1", backend().port());
  auto reply =
      client.Get("/write-checkpoint2.json?client_id=held", {{"Authorization", "Token " + ana.token}});
  ASSERT_TRUE(reply);
  // The request was answered, yet no diff may follow while the hold is on. Half a second of
  // silence stands for that.
  EXPECT_FALSE(stream.next(std::chrono::milliseconds(500)));
  // Here the reset is part of what is tested: lifting the hold must send the waiting number
  // without another request from the client.
  backend().post("/__test/reset", "{}");
  auto diff = stream.untilComplete();
  ASSERT_FALSE(diff.empty());
  EXPECT_EQ(diff.front()["checkpoint_diff"]["write_checkpoint"],
            json::parse(reply->body)["data"]["write_checkpoint"]);
}

TEST(SyncStream, FramingFaultsReachTheClient) {
  Account ana = newAccount();
  insertGarden(ana, "f1", "One");
  insertGarden(ana, "f2", "Two");
  // Pairs each fault's name with a check of what the reader then sees. The faults are set one at a
  // time, each on a fresh stream over the same two rows.
  struct Case {
    std::string fault;
    std::function<void(StreamReader&)> check;
  } cases[] = {
      {"split_lines",
       [](StreamReader& stream) {
         auto lines = stream.untilComplete();
         ASSERT_FALSE(lines.empty());
         EXPECT_TRUE(lines.front().contains("checkpoint"));
         EXPECT_TRUE(lines.back().contains("checkpoint_complete"));
         // Pieces that end inside a line must be at least as many as the lines: with 3 lines, at
         // least 3. Had each line come whole, the count would be 0.
         EXPECT_GE(stream.partialPieces(), static_cast<int>(lines.size()));
       }},
      {"unknown_line",
       [](StreamReader& stream) {
         auto lines = stream.untilComplete();
         ASSERT_GE(lines.size(), 2u);
         EXPECT_TRUE(lines[0].contains("melliwax_unknown_line"));
         EXPECT_TRUE(lines[1].contains("checkpoint"));
       }},
      {"diff_first",
       [](StreamReader& stream) {
         auto first = stream.next();
         ASSERT_TRUE(first);
         EXPECT_TRUE(first->contains("checkpoint_diff"));
         // Nothing may follow the lone diff. The check on ended() then tells a closed stream from
         // a mere timeout.
         EXPECT_FALSE(stream.next());
         EXPECT_TRUE(stream.ended());
       }},
      {"drop_mid_data",
       [](StreamReader& stream) {
         auto lines = stream.untilComplete();
         // untilComplete returns at the end of the stream as well, so two lines without a
         // checkpoint_complete show that the connection closed partway.
         ASSERT_EQ(lines.size(), 2u);
         EXPECT_TRUE(lines[0].contains("checkpoint"));
         EXPECT_TRUE(lines[1].contains("data"));
         EXPECT_TRUE(stream.ended());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    backend().post("/__test/sync-faults", json{{c.fault, true}}.dump());
    StreamReader stream(backend().port(), ana.token, streamBody());
    ASSERT_EQ(stream.status(), 200);
    // Waiting for the status first makes sure the stream opened under the fault. The reset comes
    // before the check because a failed ASSERT inside the check must not leave the fault set for
    // later streams.
    backend().post("/__test/reset", "{}");
    c.check(stream);
  }
}

TEST(SyncStream, RefusedStreamsAnswerTheServiceStatusesThenOpen) {
  Account ana = newAccount();
  struct Case {
    int status;
    std::string code;  // empty: the service's full queue answers without a body
  } cases[] = {{429, ""}, {500, "PSYNC_S2302"}, {503, "PSYNC_S2003"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ASSERT_EQ(backend()
                  .post("/__test/sync-faults", json{{"refuse_status", c.status}, {"refuse_count", 2}}.dump())
                  .status,
              200);
    // Other sync routes are not refused and do not use up the refusals.
    httplib::Client client("127.0.0.1", backend().port());
    auto checkpoint =
        client.Get("/write-checkpoint2.json?client_id=r", {{"Authorization", "Token " + ana.token}});
    ASSERT_TRUE(checkpoint);
    EXPECT_EQ(checkpoint->status, 200);
    // refuse_count is 2, so these two attempts use up the refusals and the stream opened after the
    // loop must succeed.
    for (int i = 0; i < 2; ++i) {
      StreamReader refused(backend().port(), ana.token, streamBody());
      EXPECT_EQ(refused.status(), c.status);
      auto line = refused.next();
      if (c.code.empty()) {
        // Without a body the reader has no line to queue, so next() comes back empty as soon as
        // the response ends.
        EXPECT_FALSE(line);
      } else {
        ASSERT_TRUE(line);
        EXPECT_EQ((*line)["error"]["code"], c.code);
        EXPECT_EQ((*line)["error"]["status"], c.status);
      }
    }
    StreamReader open(backend().port(), ana.token, streamBody());
    EXPECT_EQ(open.status(), 200);
    EXPECT_TRUE(open.untilComplete().front().contains("checkpoint"));
  }
  // The fault route itself rejects a status it doesn't support, so this 400 is about the request
  // to set the fault, not about a stream.
  EXPECT_EQ(backend().post("/__test/sync-faults", R"({"refuse_status": 404})").status, 400);
}

// A checkpoint may be superseded while its data is still being sent. The client must then get no
// checkpoint_complete for the first one, and must not receive again the ops it already has.
TEST(SyncStream, InterruptedCheckpointIsReplacedBeforeItCompletes) {
  Account ana = newAccount();
  for (const char* id : {"i1", "i2", "i3", "i4"}) insertGarden(ana, id, id);
  backend().post("/__test/sync-faults", R"({"interrupt_checkpoint": true})");
  StreamReader stream(backend().port(), ana.token, streamBody());
  ASSERT_EQ(stream.status(), 200);
  backend().post("/__test/reset", "{}");
  auto lines = stream.untilComplete();
  ASSERT_GE(lines.size(), 4u);
  ASSERT_TRUE(lines[0].contains("checkpoint"));
  // The first checkpoint gets part of its data, then a second full checkpoint takes its place.
  size_t second = 1;
  // Starts at 1 to skip the first checkpoint and stops at the one that replaces it; a
  // checkpoint_complete on the way would mean the first was finished after all.
  while (second < lines.size() && !lines[second].contains("checkpoint")) {
    EXPECT_FALSE(lines[second].contains("checkpoint_complete"));
    ++second;
  }
  ASSERT_LT(second, lines.size());
  std::vector<json> before(lines.begin(), lines.begin() + static_cast<long>(second));
  // Two of the four ops arrive before the interruption, and has_more on their line says that the
  // bucket isn't finished.
  EXPECT_EQ(opsOf(before).size(), 2u);
  EXPECT_TRUE(lines[1]["data"]["has_more"].get<bool>());
  EXPECT_GE(std::stoll(lines[second]["checkpoint"]["last_op_id"].get<std::string>()),
            std::stoll(lines[0]["checkpoint"]["last_op_id"].get<std::string>()));
  // Between them every op arrives once, and the second checkpoint's sum covers them all.
  std::set<std::string> objects;
  // insert() returns false in `second` for an object already in the set, so a repeated op fails
  // here; the comparison below catches a missing one.
  for (const auto& op : opsOf(lines)) EXPECT_TRUE(objects.insert(op["object_id"]).second) << op;
  EXPECT_EQ(objects, (std::set<std::string>{"i1", "i2", "i3", "i4"}));
  // Adds up the data lines on both sides of the second checkpoint: ops received before the
  // interruption still count towards its checksum.
  EXPECT_EQ(announced(lines[second], ana.bucket()), addChecksums(0, lines));
  ASSERT_TRUE(lines.back().contains("checkpoint_complete"));
  EXPECT_EQ(lines.back()["checkpoint_complete"]["last_op_id"], lines[second]["checkpoint"]["last_op_id"]);

  // The stream then carries on as usual.
  unsigned int sum = addChecksums(0, lines);
  insertGarden(ana, "i5", "i5");
  auto diff = stream.untilComplete();
  ASSERT_FALSE(diff.empty());
  ASSERT_TRUE(diff.front().contains("checkpoint_diff")) << diff.front();
  EXPECT_EQ(opsOf(diff).size(), 1u);
  EXPECT_EQ(announced(diff.front(), ana.bucket()), addChecksums(sum, diff));
}

// Moves the shared clock, so it runs last.
TEST(SyncStream, TokenCountdownEndsTheStreamAtExpiry) {
  Account ana = newAccount();
  StreamReader stream(backend().port(), ana.token, streamBody());
  // Clears the first checkpoint from the queue so that the next line can be the countdown.
  stream.untilComplete();
  backend().post("/__test/clock/advance", R"({"seconds": 3585})");
  auto warning = stream.next();
  ASSERT_TRUE(warning);
  ASSERT_TRUE(warning->contains("token_expires_in")) << *warning;
  // The range allows for real time passing during the test: the jump must leave the token valid,
  // but with no more than 20 s to go.
  EXPECT_LE((*warning)["token_expires_in"].get<int>(), 20);
  EXPECT_GT((*warning)["token_expires_in"].get<int>(), 0);
  // With at most 20 s left, 30 s more is at least 10 s past expiry, so the countdown must read 0
  // and the stream must close.
  backend().post("/__test/clock/advance", R"({"seconds": 30})");
  auto last = stream.next();
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, json({{"token_expires_in", 0}}));
  EXPECT_FALSE(stream.next(std::chrono::seconds(5)));
  EXPECT_TRUE(stream.ended());

  // Past the service's 60 s tolerance the token is refused outright.
  backend().post("/__test/clock/advance", R"({"seconds": 60})");
  // The clock is now at least 70 s past expiry: the 10 s or more from the last step plus 60. A new
  // stream therefore falls outside the tolerance and gets the code for an expired token.
  StreamReader refused(backend().port(), ana.token, streamBody());
  EXPECT_EQ(refused.status(), 401);
  EXPECT_EQ((*refused.next())["error"]["code"], "PSYNC_S2103");
}

}  // namespace
}  // namespace devbackend::testing
