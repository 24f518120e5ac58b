/*
 * Wires HTTP handlers to the shared Context: a static mount, an endpoint that stores feedback in
 * Postgres, and test routes that read or change the state of the running server. The handlers
 * capture the context by reference, so it has to outlive the server. Where a change matters to
 * open sync streams, the handler ends by poking the hub, because a waiting stream would otherwise
 * look again only at its next wake-up. The reset route puts the switches back to their defaults.
 */
#include "side_routes.h"

#include "http_util.h"
#include "jwt.h"

namespace devbackend {

void registerSideRoutes(httplib::Server& server, Context& context) {
  if (!context.settings.staticDir.empty()) {
    server.set_mount_point("/apps", context.settings.staticDir + "/apps");
  }

  server.Post("/api/v1/feedback", [&context](const httplib::Request& req, httplib::Response& res) {
    auto body = parseJson(req.body);
    static const char* fields[] = {"bundle_identifier", "description", "email", "platform"};
    // Four keys here plus the four lookups below mean exactly these keys: a fifth one is refused.
    // The && chain also keeps a body that is not an object from being indexed.
    bool valid = body && body->is_object() && body->size() == 4;
    for (const char* field : fields) valid = valid && body->contains(field) && (*body)[field].is_string();
    if (!valid) {
      sendJson(res, 400,
               {{"message", "expected bundle_identifier, description, email and platform as strings"}});
      return;
    }
    try {
      auto conn = context.owner.acquire();
      conn->exec(
          "insert into dashboard.feedback (bundle_identifier, description, email, platform) "
          "values ($1, $2, $3, $4)",
          {(*body)["bundle_identifier"].get<std::string>(), (*body)["description"].get<std::string>(),
           (*body)["email"].get<std::string>(), (*body)["platform"].get<std::string>()});
      sendJson(res, 201, {{"status", "received"}});
    } catch (const PgError& error) {
      // SQLSTATE class 22 is a data exception, so the sender's values are at fault: 22001, a
      // string too long for its column, gives 400. Other classes, such as 23 for a constraint,
      // give 500.
      sendJson(res, error.sqlstate.rfind("22", 0) == 0 ? 400 : 500, {{"message", "feedback not stored"}});
    }
  });
}

void registerTestRoutes(httplib::Server& server, Context& context) {
  server.Get("/__test/last-code", [&context](const httplib::Request& req, httplib::Response& res) {
    std::string email = req.get_param_value("email");
    for (auto& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto code = context.mailbox.lastCode(email);
    if (!code) {
      sendJson(res, 404, {{"message", "no code sent to this address"}});
      return;
    }
    sendJson(res, 200, {{"email", email}, {"code", *code}});
  });

  server.Post("/__test/clock/advance", [&context](const httplib::Request& req, httplib::Response& res) {
    auto body = parseJson(req.body);
    // Indexing a non-const json object adds a missing key as null, so an absent "seconds" fails
    // the number test like one of the wrong type.
    if (!body || !body->is_object() || !(*body)["seconds"].is_number()) {
      sendJson(res, 400, {{"message", "expected {\"seconds\": number}"}});
      return;
    }
    context.clock.advance((*body)["seconds"].get<double>());
    // Open streams sleep until a steady-clock deadline worked out from the old time. Without the
    // poke they would notice the jump, and perhaps an expired token, only when that deadline came.
    context.hub.pokeAll();
    sendJson(res, 200, {{"now", context.clock.now()}});
  });

  // {"count": n, "status": s, "body": {...} or "text", "drop": bool, "path": "/only/this"}
  server.Post("/__test/fail-next", [&context](const httplib::Request& req, httplib::Response& res) {
    auto body = parseJson(req.body);
    if (!body || !body->is_object()) {
      sendJson(res, 400, {{"message", "expected a JSON object"}});
      return;
    }
    Fault fault;
    fault.status = body->value("status", 500);
    fault.dropConnection = body->value("drop", false);
    fault.path = body->value("path", "");
    if (body->contains("body")) {
      const auto& content = (*body)["body"];
      // A string is sent as its bare text, without JSON quotes; an object or other value is sent
      // as its JSON text.
      fault.body = content.is_string() ? content.get<std::string>() : content.dump();
    }
    context.faults.add(fault, body->value("count", 1));
    sendJson(res, 200, json::object());
  });

  // {"wrong_checksum", "hold_write_checkpoints", "split_lines", "unknown_line", "malformed_line",
  //  "diff_first", "drop_mid_data", "interrupt_checkpoint"}: booleans; "refuse_status": 429, 500 or 503 for
  //  the next "refuse_count" (default 1) stream requests
  server.Post("/__test/sync-faults", [&context](const httplib::Request& req, httplib::Response& res) {
    auto body = parseJson(req.body);
    if (!body || !body->is_object()) {
      sendJson(res, 400, {{"message", "expected a JSON object"}});
      return;
    }
    // Zero stands for no refusal. The check comes before the first assignment, so a request with
    // another status, such as 404, leaves the current faults as they were.
    int refuseStatus = body->value("refuse_status", 0);
    if (refuseStatus != 0 && refuseStatus != 429 && refuseStatus != 500 && refuseStatus != 503) {
      sendJson(res, 400, {{"message", "refuse_status must be 429, 500 or 503"}});
      return;
    }
    // Each request replaces the whole set: a key left out becomes false, so an empty object turns
    // these faults off.
    context.syncFaults.wrongChecksum = body->value("wrong_checksum", false);
    context.syncFaults.holdWriteCheckpoints = body->value("hold_write_checkpoints", false);
    context.syncFaults.splitLines = body->value("split_lines", false);
    context.syncFaults.unknownLine = body->value("unknown_line", false);
    context.syncFaults.malformedLine = body->value("malformed_line", false);
    context.syncFaults.diffFirst = body->value("diff_first", false);
    context.syncFaults.dropMidData = body->value("drop_mid_data", false);
    context.syncFaults.interruptCheckpoint = body->value("interrupt_checkpoint", false);
    context.syncFaults.refuseStatus = refuseStatus;
    // Without a refuse_status the count is zero, even if the request names a refuse_count.
    context.syncFaults.refuseCount = refuseStatus == 0 ? 0 : body->value("refuse_count", 1);
    // Wakes the waiting streams, so that a write checkpoint held until now goes out at once when
    // the hold is lifted.
    context.hub.pokeAll();
    sendJson(res, 200, json::object());
  });

  // {"requests", "request_window_seconds", "emails", "email_window_seconds"}: the limits from now
  // on, counting from zero; keys left out keep the defaults.
  server.Post("/__test/rate-limits", [&context](const httplib::Request& req, httplib::Response& res) {
    auto body = parseJson(req.body);
    if (!body || !body->is_object()) {
      sendJson(res, 400, {{"message", "expected a JSON object"}});
      return;
    }
    // Starts from the defaults, not from the limits in force, so two requests that each set one
    // key do not add up.
    RateLimitSettings limits;
    try {
      limits.requests = body->value("requests", limits.requests);
      limits.requestWindowSeconds = body->value("request_window_seconds", limits.requestWindowSeconds);
      limits.emails = body->value("emails", limits.emails);
      limits.emailWindowSeconds = body->value("email_window_seconds", limits.emailWindowSeconds);
    } catch (const json::exception&) {
      sendJson(res, 400, {{"message", "expected a JSON object of numbers"}});
      return;
    }
    // Reached only when all four values could be read; a value of the wrong type throws above and
    // leaves the old limits in place.
    context.limits.configure(limits);
    sendJson(res, 200, json::object());
  });

  // {"shape": "version" | "oauth" | "gateway"}: the shape of every account error from now on.
  server.Post("/__test/auth-error-shape", [&context](const httplib::Request& req, httplib::Response& res) {
    static const std::map<std::string, AuthErrorShape> shapes = {{"version", AuthErrorShape::kByVersion},
                                                                 {"oauth", AuthErrorShape::kOAuth},
                                                                 {"gateway", AuthErrorShape::kGateway}};
    auto body = parseJson(req.body);
    // A body that is no object, a missing or non-string shape and an unknown name all end up as
    // end(), so one test below covers them.
    auto found = body && body->is_object() && (*body)["shape"].is_string()
                     ? shapes.find((*body)["shape"].get<std::string>())
                     : shapes.end();
    if (found == shapes.end()) {
      sendJson(res, 400, {{"message", "expected {\"shape\": \"version\", \"oauth\" or \"gateway\"}"}});
      return;
    }
    context.authErrorShape = found->second;
    sendJson(res, 200, json::object());
  });

  // {"claims": {...}}: a token signed with the server's secret, for tests of the claim checks.
  server.Post("/__test/sign", [&context](const httplib::Request& req, httplib::Response& res) {
    auto body = parseJson(req.body);
    if (!body || !body->is_object() || !(*body)["claims"].is_object()) {
      sendJson(res, 400, {{"message", "expected {\"claims\": {...}}"}});
      return;
    }
    // The claims are passed on unchecked, so a test can leave out aud or choose an exp in the past
    // and see how the token is refused.
    sendJson(res, 200, {{"token", signJwt((*body)["claims"], context.settings.jwtSecret)}});
  });

  // Undoes what the other test routes switched on, so a new switch needs its line here too. The
  // clock and the mailbox are not touched: time advanced by a test stays advanced.
  server.Post("/__test/reset", [&context](const httplib::Request&, httplib::Response& res) {
    context.faults.clear();
    context.syncFaults.clear();
    context.limits.configure(RateLimitSettings{});
    context.authErrorShape = AuthErrorShape::kByVersion;
    context.hub.pokeAll();
    sendJson(res, 200, json::object());
  });
}

}  // namespace devbackend
