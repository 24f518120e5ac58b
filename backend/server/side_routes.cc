#include "side_routes.h"

#include "http_util.h"

namespace devbackend {

void registerSideRoutes(httplib::Server& server, Context& context) {
  if (!context.settings.staticDir.empty()) {
    server.set_mount_point("/apps", context.settings.staticDir + "/apps");
  }

  server.Post("/api/v1/feedback", [&context](const httplib::Request& req, httplib::Response& res) {
    auto body = parseJson(req.body);
    static const char* fields[] = {"bundle_identifier", "description", "email", "platform"};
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
    if (!body || !body->is_object() || !(*body)["seconds"].is_number()) {
      sendJson(res, 400, {{"message", "expected {\"seconds\": number}"}});
      return;
    }
    context.clock.advance((*body)["seconds"].get<double>());
    context.hub.pokeAll();
    sendJson(res, 200, {{"now", context.clock.now()}});
  });

  // {"count": n, "status": s, "body": {...} or "text", "drop": bool}
  server.Post("/__test/fail-next", [&context](const httplib::Request& req, httplib::Response& res) {
    auto body = parseJson(req.body);
    if (!body || !body->is_object()) {
      sendJson(res, 400, {{"message", "expected a JSON object"}});
      return;
    }
    Fault fault;
    fault.status = body->value("status", 500);
    fault.dropConnection = body->value("drop", false);
    if (body->contains("body")) {
      const auto& content = (*body)["body"];
      fault.body = content.is_string() ? content.get<std::string>() : content.dump();
    }
    context.faults.add(fault, body->value("count", 1));
    sendJson(res, 200, json::object());
  });

  // {"wrong_checksum", "hold_write_checkpoints", "split_lines", "unknown_line", "diff_first",
  //  "drop_mid_data"}: booleans
  server.Post("/__test/sync-faults", [&context](const httplib::Request& req, httplib::Response& res) {
    auto body = parseJson(req.body);
    if (!body || !body->is_object()) {
      sendJson(res, 400, {{"message", "expected a JSON object"}});
      return;
    }
    context.syncFaults.wrongChecksum = body->value("wrong_checksum", false);
    context.syncFaults.holdWriteCheckpoints = body->value("hold_write_checkpoints", false);
    context.syncFaults.splitLines = body->value("split_lines", false);
    context.syncFaults.unknownLine = body->value("unknown_line", false);
    context.syncFaults.diffFirst = body->value("diff_first", false);
    context.syncFaults.dropMidData = body->value("drop_mid_data", false);
    context.hub.pokeAll();
    sendJson(res, 200, json::object());
  });

  server.Post("/__test/reset", [&context](const httplib::Request&, httplib::Response& res) {
    context.faults.clear();
    context.syncFaults.wrongChecksum = false;
    context.syncFaults.holdWriteCheckpoints = false;
    context.syncFaults.splitLines = false;
    context.syncFaults.unknownLine = false;
    context.syncFaults.diffFirst = false;
    context.syncFaults.dropMidData = false;
    context.hub.pokeAll();
    sendJson(res, 200, json::object());
  });
}

}  // namespace devbackend
