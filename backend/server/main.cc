// melliwax-devbackend: the account API, the REST API and the sync stream over one PostgreSQL
// database, on 127.0.0.1. The secrets come from the environment (scripts/devbackend.sh makes
// them per cluster): MELLIWAX_JWT_SECRET and MELLIWAX_PUBLISHABLE_KEY.
#include "auth_routes.h"
#include "context.h"
#include "http_util.h"
#include "rest_routes.h"
#include "side_routes.h"
#include "sync_routes.h"

#include <httplib.h>

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

// Returns 2 so that main can pass it on as the exit status; failures after the arguments are
// accepted exit with 1.
int usage() {
  std::cerr << "usage: melliwax-devbackend --database CONNINFO --rest-database CONNINFO [--port N] "
               "[--static-dir DIR] [--test-routes] [--autoconfirm] [--jwt-ttl SECONDS]\n";
  return 2;
}

// rfind with start 0 can match only at the beginning, so the rest of the text is not searched.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

int main(int argc, char** argv) {
  using namespace devbackend;
  // SIGINT and SIGTERM are taken by one thread (below) so that streams can be told to end.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit the signal mask, so this has to come before the server's workers and the
  // stopper thread start. A thread with the signals unblocked could take one by its default action
  // and end the process without closing the streams.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed would otherwise end the process; now the write
  // just fails.
  std::signal(SIGPIPE, SIG_IGN);
  Settings settings;
  std::string ownerConninfo, restConninfo;
  // 0 lets the system pick a free port, which is printed once the server is bound.
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that needs a value but stands last matches none of the value branches and ends in
    // the usage text.
    bool hasValue = i + 1 < argc;
    if (arg == "--database" && hasValue) {
      ownerConninfo = argv[++i];
    } else if (arg == "--rest-database" && hasValue) {
      restConninfo = argv[++i];
    } else if (arg == "--port" && hasValue) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--static-dir" && hasValue) {
      settings.staticDir = argv[++i];
    } else if (arg == "--jwt-ttl" && hasValue) {
      settings.jwtTtlSeconds = std::atoll(argv[++i]);
    } else if (arg == "--test-routes") {
      settings.testRoutes = true;
    } else if (arg == "--autoconfirm") {
      settings.autoconfirm = true;
    } else {
      return usage();
    }
  }
  const char* secret = std::getenv("MELLIWAX_JWT_SECRET");
  const char* key = std::getenv("MELLIWAX_PUBLISHABLE_KEY");
  // The null checks must come first, because building a std::string from a null pointer is
  // undefined.
  if (ownerConninfo.empty() || restConninfo.empty() || secret == nullptr || key == nullptr ||
      std::string(secret).size() < 32 || std::string(key).empty()) {
    std::cerr
        << "melliwax-devbackend: needs --database, --rest-database, MELLIWAX_JWT_SECRET (32+ characters) "
           "and MELLIWAX_PUBLISHABLE_KEY\n";
    return usage();
  }
  settings.jwtSecret = secret;
  settings.apiKey = key;

  Context context(settings, ownerConninfo, restConninfo);
  try {
    // The lease ends with the try block, so the connection is back in the pool before the server
    // starts. The catalog is loaded first because the REST routes look up their tables and
    // functions there.
    auto conn = context.owner.acquire();
    context.catalog.load(*conn);
  } catch (const PgError& error) {
    std::cerr << "melliwax-devbackend: " << error.what() << std::endl;
    return 1;
  }

  httplib::Server server;
  // Sync streams hold a worker each for as long as they are open.
  server.new_task_queue = [] { return new httplib::ThreadPool(96); };
  server.set_payload_max_length(context.settings.maxBodyBytes);
  server.set_keep_alive_max_count(1000);
  // Headers and body go out as separate writes; without this each reply waits for a delayed ACK.
  server.set_tcp_nodelay(true);

  // Runs ahead of the route handlers. Handled sends the reply as it stands, Unhandled lets routing
  // go on. The order matters: test paths pass first so that injected faults cannot block them, and
  // a fault is answered before the API key is looked at.
  server.set_pre_routing_handler([&context](const httplib::Request& req, httplib::Response& res) {
    if (startsWith(req.path, "/__test/")) return httplib::Server::HandlerResponse::Unhandled;
    if (auto fault = context.faults.take(req.path)) {
      res.status = fault->status;
      if (fault->dropConnection) {
        // Headers promise a body that never comes: the client sees the connection cut.
        res.set_content_provider(1024, "application/json",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
      } else {
        res.set_content(fault->body, "application/json");
      }
      return httplib::Server::HandlerResponse::Handled;
    }
    if (startsWith(req.path, "/auth/v1/") || startsWith(req.path, "/rest/v1/")) {
      if (!req.has_header("apikey")) {
        sendJson(res, 401,
                 {{"message", "No API key found in request"},
                  {"hint", "No `apikey` request header or url param was found."}});
        return httplib::Server::HandlerResponse::Handled;
      }
      if (req.get_header_value("apikey") != context.settings.apiKey) {
        sendJson(res, 401,
                 {{"message", "Invalid API key"},
                  {"hint", "Double check your Supabase `anon` or `service_role` API key."}});
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // A handler's own error body is kept; only bare 404 and 413 replies get a JSON text here.
    if (!res.body.empty()) return;
    if (res.status == 404) sendJson(res, 404, {{"message", "no route"}});
    if (res.status == 413) sendJson(res, 413, {{"message", "request body too large"}});
  });

  registerAuthRoutes(server, context);
  registerRestRoutes(server, context);
  registerSyncRoutes(server, context);
  registerSideRoutes(server, context);
  if (context.settings.testRoutes) registerTestRoutes(server, context);

  int bound =
      port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  // A failed bind gives -1 on either path, so a single test covers both.
  if (bound <= 0) {
    std::cerr << "melliwax-devbackend: cannot listen on 127.0.0.1:" << port << std::endl;
    return 1;
  }
  // The issuer contains the real port, which with port 0 is known only after binding. It is set
  // before listening starts, so no request sees it unset.
  context.settings.issuer = "http://127.0.0.1:" + std::to_string(bound) + "/auth/v1";
  context.hub.start(ownerConninfo);

  std::thread stopper([&] {
    int signal = 0;
    // sigwait takes a signal that is blocked in the threads, so the code after it runs as ordinary
    // code and not inside a signal handler.
    sigwait(&stopSignals, &signal);
    // The hub stops first because open streams occupy workers, and the server waits for its
    // workers when it shuts down.
    context.hub.stop();
    server.stop();
  });
  stopper.detach();
  // endl flushes, so a script reading this through a pipe learns the port at once.
  std::cout << "listening on http://127.0.0.1:" << bound << std::endl;
  // Blocks until server.stop is called or listening fails; the hub is stopped again below for the
  // case where no signal came.
  server.listen_after_bind();
  context.hub.stop();
  return 0;
}
