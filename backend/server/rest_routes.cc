/*
 * Serves the REST paths by running each request in one database transaction under the caller's
 * role. The token is turned into a role and claims, these are set for the transaction, the route's
 * function does the SQL work, and the reply is filled in only after the commit. Failures travel as
 * exceptions to one place that picks the status and the error body. The catalog decides which
 * table names exist.
 */
#include "rest_routes.h"

#include "http_util.h"
#include "jwt.h"
#include "rest_sql.h"

namespace devbackend {

namespace {

// Thrown for refusals that need reply headers, such as the WWW-Authenticate challenge of a 401;
// other request errors use RequestError.
struct RestFailure {
  int status;
  std::string code;
  std::string message;
  std::optional<std::string> details;
  std::map<std::string, std::string> headers;
};

// PostgreSQL's SQLSTATE to the REST status.
int statusOf(const std::string& state, bool anonymous) {
  auto cls = state.substr(0, 2);
  // Exact codes are tested before their class, since the first match wins: 23505 gives 409 while
  // 23502 falls through to class 23 and gives 400. In the same way 53400 gives 500 ahead of the
  // 503 for class 53.
  if (state == "23505" || state == "23503") return 409;
  // An anonymous caller gets 401 because signing in may help; a signed-in one gets 403.
  if (state == "42501") return anonymous ? 401 : 403;
  if (state == "42883" || state == "42P01") return 404;
  if (state == "25006") return 405;
  if (state == "53400") return 500;
  if (cls == "08" || cls == "53") return 503;
  // P0001 is what a plain RAISE EXCEPTION in a database function produces, so it counts as the
  // caller's error.
  if (cls == "40" || cls == "57" || cls == "XX" || cls == "P0") return state == "P0001" ? 400 : 500;
  if (cls == "22" || cls == "23" || cls == "42" || cls == "21") return 400;
  return 500;
}

struct Identity {
  std::string role;  // a literal from the whitelist below, never from the request
  std::string claims;
};

Identity identify(Context& context, const httplib::Request& req) {
  // Only a missing header means anonymous. A header with a bad or expired token is refused with
  // 401 and does not fall back to the anon role.
  if (!req.has_header("Authorization")) return {"anon", R"({"role":"anon"})"};
  auto token = bearerToken(req, false);
  std::map<std::string, std::string> challenge = {
      {"WWW-Authenticate", "Bearer error=\"invalid_token\", error_description=\"JWT cannot be decoded\""}};
  if (!token) throw RestFailure{401, "PGRST301", "JWT cannot be decoded", std::nullopt, challenge};
  auto check = verifyJwt(*token, context.settings.jwtSecret, context.clock.seconds());
  if (check.status == JwtStatus::kExpired) {
    throw RestFailure{
        401,
        "PGRST303",
        "JWT expired",
        std::nullopt,
        {{"WWW-Authenticate", "Bearer error=\"invalid_token\", error_description=\"JWT expired\""}}};
  }
  if (check.status != JwtStatus::kValid) {
    throw RestFailure{
        401, "PGRST301",
        check.status == JwtStatus::kBadSignature ? "JWSInvalidSignature" : "JWT cannot be decoded",
        std::nullopt, challenge};
  }
  // A missing role claim counts as anon; one that is not a string becomes empty text and is
  // refused by the next check.
  std::string role =
      check.claims.value("role", json("anon")).is_string() ? check.claims.value("role", "anon") : "";
  if (role != "authenticated" && role != "anon") {
    throw RestFailure{401, "22023", "role \"" + role.substr(0, 64) + "\" does not exist", std::nullopt, {}};
  }
  return {role == "authenticated" ? "authenticated" : "anon", check.claims.dump()};
}

void reply(httplib::Response& res, const RestResult& result) {
  res.status = result.status;
  if (result.body) res.set_content(*result.body, "application/json; charset=utf-8");
}

// Wraps the work of each route: function gets a connection with the transaction open and the role
// set, and returns the result to send. An exception skips the commit, and the lease then rolls the
// transaction back as it returns the connection.
template <typename Function>
void handle(Context& context, const httplib::Request& req, httplib::Response& res, Function&& function) {
  // Stays true until the caller is known; statusOf uses it to choose between 401 and 403.
  bool anonymous = true;
  try {
    // Comes before the pool is asked, so a refused token does not occupy a connection.
    Identity identity = identify(context, req);
    anonymous = identity.role == "anon";
    auto conn = context.rest.acquire();
    // set_config with true lasts only for this transaction, so it needs the begin, and a pooled
    // connection does not carry one caller's role into the next request.
    conn->exec("begin");
    // The role is one of the two names above, never the request's text.
    conn->exec("select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
               {identity.role, identity.claims});
    RestResult result = function(*conn);
    // A commit can still fail, for example on a deferred constraint, so the reply is written after
    // it.
    conn->exec("commit");
    reply(res, result);
  } catch (const RestFailure& failure) {
    for (const auto& [name, value] : failure.headers) res.set_header(name, value);
    sendRestError(res, failure.status, failure.code, failure.message, failure.details);
  } catch (const RequestError& error) {
    sendRestError(res, error.status, error.code, error.what(), error.details);
  } catch (const PgError& error) {
    sendRestError(res, statusOf(error.sqlstate, anonymous), error.sqlstate, error.message, error.detail,
                  error.hint);
  }
}

const TableInfo& tableOf(Context& context, const httplib::Request& req) {
  std::string name = req.matches[1];
  // The name comes from the URL, and only one found in the catalog goes further; the SQL is built
  // from the catalog's entry. Called inside handle so that the 404 is turned into a reply there.
  const TableInfo* table = context.catalog.table(name);
  if (table == nullptr) {
    throw RequestError(404, "PGRST205", "Could not find the table 'public." + name + "' in the schema cache");
  }
  return *table;
}

}  // namespace

void registerRestRoutes(httplib::Server& server, Context& context) {
  // The group excludes slashes, so the table pattern below cannot match a path under rpc/, and the
  // two POST routes do not depend on their order.
  server.Post(R"(/rest/v1/rpc/([^/]+))", [&context](const httplib::Request& req, httplib::Response& res) {
    handle(context, req, res, [&](PgConnection& conn) {
      return callFunction(conn, context.catalog, req.matches[1], req.get_header_value("Content-Type"),
                          req.body);
    });
  });

  server.Get(R"(/rest/v1/([^/]+))", [&context](const httplib::Request& req, httplib::Response& res) {
    handle(context, req, res, [&](PgConnection& conn) {
      return selectRows(conn, tableOf(context, req), req.params, req.get_header_value("Accept"));
    });
  });

  server.Post(R"(/rest/v1/([^/]+))", [&context](const httplib::Request& req, httplib::Response& res) {
    handle(context, req, res, [&](PgConnection& conn) {
      return insertRows(conn, tableOf(context, req), req.params, preferencesOf(req), req.body);
    });
  });

  server.Patch(R"(/rest/v1/([^/]+))", [&context](const httplib::Request& req, httplib::Response& res) {
    handle(context, req, res, [&](PgConnection& conn) {
      return updateRows(conn, tableOf(context, req), req.params, preferencesOf(req), req.body);
    });
  });

  server.Delete(R"(/rest/v1/([^/]+))", [&context](const httplib::Request& req, httplib::Response& res) {
    handle(context, req, res, [&](PgConnection& conn) {
      return deleteRows(conn, tableOf(context, req), req.params, preferencesOf(req));
    });
  });
}

}  // namespace devbackend
