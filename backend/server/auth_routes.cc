/*
 * Serves the /auth/v1 routes: sign-up, sign-in, emailed codes, token refresh, profile changes and
 * logout. Route bodies run through handle, which gives them one database transaction and turns a
 * thrown AuthFailure into an error reply, so helpers throw instead of returning errors.
 * AuthService holds the steps the routes share. A sign-in ends in issueSession, which stores a
 * session and its first refresh token; sessionReply then signs the access token. The session row
 * ties these together: once it is deleted, neither its refresh tokens nor its access tokens are
 * accepted here.
 */
#include "auth_routes.h"

#include "crypto.h"
#include "http_util.h"
#include "jwt.h"

#include <algorithm>
#include <regex>

namespace devbackend {

namespace {

// Thrown by the helpers and route bodies, and caught in handle. The status is the HTTP status, the
// code is for programs and the message for people; extra carries further fields for the reply and
// is empty unless set.
struct AuthFailure {
  int status;
  std::string code;
  std::string message;
  json extra = json::object();
};

// Trims blanks at both ends and lowers the case, so that lookups and inserts use one spelling. A
// value that is missing, not a string or all blanks gives an empty string, which callers report as
// a missing address.
std::string normaliseEmail(const json& value) {
  if (!value.is_string()) return "";
  std::string email = value.get<std::string>();
  auto first = email.find_first_not_of(" \t\r\n");
  auto last = email.find_last_not_of(" \t\r\n");
  email = first == std::string::npos ? "" : email.substr(first, last - first + 1);
  // Taking unsigned char matters: tolower is undefined for negative values, which bytes above 127
  // would be where char is signed.
  std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return std::tolower(c); });
  return email;
}

// Expects the output of normaliseEmail. The pattern asks for exactly one @, no white space, and a
// dot in the domain with something on both sides. The length is tested first, so the regex runs on
// 254 bytes at most.
void requireValidEmail(const std::string& email) {
  static const std::regex pattern(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
  if (email.empty()) throw AuthFailure{400, "validation_failed", "missing email or phone"};
  if (email.size() > 254 || !std::regex_match(email, pattern)) {
    throw AuthFailure{400, "validation_failed", "Unable to validate email address: invalid format"};
  }
}

// Throws, so it has to be called inside a handle body. Valid JSON that is not an object, such as
// an array, is refused as well.
json bodyObject(const httplib::Request& req) {
  auto body = parseJson(req.body);
  if (!body || !body->is_object()) throw AuthFailure{400, "bad_json", "Could not parse request body as JSON"};
  return *body;
}

// A missing field and a null both give an empty string, and the caller decides whether that is an
// error. Other types are refused rather than converted.
std::string stringField(const json& body, const char* name) {
  auto found = body.find(name);
  if (found == body.end() || found->is_null()) return "";
  if (!found->is_string())
    throw AuthFailure{400, "validation_failed", std::string(name) + " must be a string"};
  return found->get<std::string>();
}

// Lengths are counted in bytes, not characters: 25 characters of three bytes each make 75 and are
// refused. The upper limit matches bcrypt, the hash used for storage, which reads no more than 72
// bytes.
void checkPasswordPolicy(const Settings& settings, const std::string& password) {
  if (password.empty()) throw AuthFailure{400, "validation_failed", "Password is required"};
  if (password.size() > 72)
    throw AuthFailure{400, "validation_failed", "Password cannot be longer than 72 characters"};
  if (password.size() < settings.minPasswordLength) {
    std::string message =
        "Password should be at least " + std::to_string(settings.minPasswordLength) + " characters.";
    // The length failure has its own status and repeats its message in extra, next to a list of
    // reasons, so that a client can read the cause without parsing text.
    throw AuthFailure{
        422, "weak_password", message, {{"weak_password", {{"reasons", {"length"}}, {"message", message}}}}};
  }
}

// The time as a parameter for to_timestamp. The queries here take it from the context's clock
// rather than the database's now(), so stored times can be compared with that clock later.
std::string nowParam(const Context& context) { return std::to_string(context.clock.now()); }

class AuthService {
 public:
  // Keeps a reference, so the context has to outlive the service.
  explicit AuthService(Context& context) : context_(context) {}

  // The database function builds the user object, so replies share one form. It reads the row on
  // the given connection and therefore sees changes made earlier in the same transaction.
  json userJson(PgConnection& conn, const std::string& userId) {
    auto result = conn.exec("select auth.user_json(u) from auth.users u where id = $1", {userId});
    if (result.rows() == 0)
      throw AuthFailure{403, "user_not_found", "User from sub claim in JWT does not exist"};
    return json::parse(result.text(0, 0));
  }

  // A new session with its first refresh token, as the session reply.
  json issueSession(PgConnection& conn, const std::string& userId, const std::string& method) {
    auto session = conn.exec(
        "insert into auth.sessions (user_id, created_at) values ($1, to_timestamp($2)) returning id",
        {userId, nowParam(context_)});
    std::string sessionId = session.text(0, 0);
    // Done before sessionReply reads the user back, so the reply is built from the updated row.
    conn.exec("update auth.users set last_sign_in_at = to_timestamp($2) where id = $1",
              {userId, nowParam(context_)});
    return sessionReply(conn, userId, sessionId, newRefreshToken(conn, sessionId, std::nullopt), method);
  }

  // Stores only the hash; the token itself exists just in the returned string, so it cannot be
  // read back later. The parent is the hash of the token this one replaces, or null for the first
  // of a session. refreshGrant follows these links to tell a lost reply from an old token.
  std::string newRefreshToken(PgConnection& conn, const std::string& sessionId,
                              const std::optional<std::string>& parent) {
    std::string token = randomToken(32);
    conn.exec(
        "insert into auth.refresh_tokens (token_hash, session_id, parent_hash, created_at) "
        "values ($1, $2, $3, to_timestamp($4))",
        {sha256Hex(token), sessionId, parent, nowParam(context_)});
    return token;
  }

  json sessionReply(PgConnection& conn, const std::string& userId, const std::string& sessionId,
                    const std::string& refreshToken, const std::string& method) {
    json user = userJson(conn, userId);
    // One reading of the clock feeds iat, exp, the amr timestamp and expires_at, so they agree: at
    // 1000 with a lifetime of 3600, both expiry fields say 4600.
    long long now = context_.clock.seconds();
    long long expiresAt = now + context_.settings.jwtTtlSeconds;
    // The session_id claim is what authenticate later looks up, so the session row must exist
    // before the token is of use. The nested braces at amr make an array holding one object.
    json claims = {{"iss", context_.settings.issuer},
                   {"sub", userId},
                   {"aud", "authenticated"},
                   {"exp", expiresAt},
                   {"iat", now},
                   {"email", user["email"]},
                   {"phone", ""},
                   {"app_metadata", user["app_metadata"]},
                   {"user_metadata", user["user_metadata"]},
                   {"role", "authenticated"},
                   {"aal", "aal1"},
                   {"amr", json::array({{{"method", method}, {"timestamp", now}}})},
                   {"session_id", sessionId},
                   {"is_anonymous", false}};
    return {{"access_token", signJwt(claims, context_.settings.jwtSecret)},
            {"token_type", "bearer"},
            {"expires_in", context_.settings.jwtTtlSeconds},
            {"expires_at", expiresAt},
            {"refresh_token", refreshToken},
            {"user", user}};
  }

  // Puts a fresh code in the confirmation or recovery slot unless one went out too recently.
  void sendCode(PgConnection& conn, const std::string& userId, const std::string& email, bool confirmation) {
    const char* sentColumn = confirmation ? "confirmation_sent_at" : "recovery_sent_at";
    // The two slots keep separate sending times, so a recent confirmation code does not delay a
    // recovery code. The column name is one of two literals above, never request text, which is
    // why it can be joined into the query.
    auto sent = conn.exec(
        std::string("select extract(epoch from ") + sentColumn + ") from auth.users where id = $1", {userId});
    if (!sent.isNull(0, 0)) {
      double waited = context_.clock.now() - std::stod(sent.text(0, 0));
      // Dropping the fraction of the time waited rounds the remainder up: with a window of 60 and
      // 12.7 seconds gone, the message says 48. Once the whole window has passed, left is 0 and
      // the code goes out.
      long long left = context_.settings.resendWindowSeconds - static_cast<long long>(waited);
      if (left > 0) {
        throw AuthFailure{
            429, "over_email_send_rate_limit",
            "For security purposes, you can only request this after " + std::to_string(left) + " seconds."};
      }
    }
    // Asked after the user's own window, so a resend refused there does not reach this limit.
    if (!context_.limits.allowEmail(context_.clock.now())) {
      throw AuthFailure{429, "over_email_send_rate_limit", "email rate limit exceeded"};
    }
    std::string code = randomDigits(context_.settings.otpLength);
    // Overwrites the code in the slot, so an earlier code of the same kind stops working. The
    // sending time set with it starts both the resend window and the lifetime that /verify checks.
    if (confirmation) {
      conn.exec(
          "update auth.users set confirmation_code = $2, confirmation_sent_at = to_timestamp($3) where id = "
          "$1",
          {userId, code, nowParam(context_)});
    } else {
      conn.exec("update auth.users set recovery_code = $2, recovery_sent_at = to_timestamp($3) where id = $1",
                {userId, code, nowParam(context_)});
    }
    context_.mailbox.deliver(email, confirmation ? "confirmation" : "recovery", code);
  }

  struct Caller {
    std::string userId;
    std::string sessionId;
  };

  // The checks of /user and /logout: a signed, unexpired token whose user and session exist.
  Caller authenticate(PgConnection& conn, const httplib::Request& req) {
    // No token at all gives 401, while a token that fails a later check gives 400 or 403.
    auto token = bearerToken(req, false);
    if (!token) throw AuthFailure{401, "no_authorization", "This endpoint requires a valid Bearer token"};
    auto check = verifyJwt(*token, context_.settings.jwtSecret, context_.clock.seconds());
    if (check.status != JwtStatus::kValid) {
      throw AuthFailure{403, "bad_jwt",
                        "invalid JWT: unable to parse or verify signature, token is expired or invalid"};
    }
    std::string sub = check.claims["sub"].get<std::string>();
    // Checked before the value is used in a query, so a malformed id gets this reply and not a
    // database error.
    if (!isUuid(sub)) throw AuthFailure{400, "bad_jwt", "invalid claim: sub claim must be a UUID"};
    if (conn.exec("select 1 from auth.users where id = $1", {sub}).rows() == 0) {
      throw AuthFailure{403, "user_not_found", "User from sub claim in JWT does not exist"};
    }
    // A signed, unexpired token is not enough: its session row must still exist and belong to the
    // same user. That is how logout and a password change take effect at once on these routes,
    // without waiting for the token to expire.
    std::string sessionId = check.claims.value("session_id", "");
    if (!isUuid(sessionId) ||
        conn.exec("select 1 from auth.sessions where id = $1 and user_id = $2", {sessionId, sub}).rows() ==
            0) {
      throw AuthFailure{403, "session_not_found", "Session from session_id claim in JWT does not exist"};
    }
    return {sub, sessionId};
  }

  json passwordGrant(PgConnection& conn, const json& body) {
    // Both fields together are refused as ambiguous. A phone number alone passes this check but
    // then fails as a missing email.
    if (body.contains("email") && body.contains("phone")) {
      throw AuthFailure{400, "validation_failed", "Only an email address or phone number should be provided"};
    }
    std::string email = normaliseEmail(body.value("email", json()));
    if (email.empty()) throw AuthFailure{400, "validation_failed", "missing email or phone"};
    std::string password = stringField(body, "password");
    // The comparison is done in the database: crypt with the stored hash as its salt repeats the
    // hashing and must give the same hash. Users created through /otp have no password, and the
    // null test makes the result a plain false for them.
    auto user = conn.exec(
        "select id, encrypted_password is not null and encrypted_password = crypt($2, encrypted_password), "
        "email_confirmed_at is not null from auth.users where email = $1",
        {email, password});
    if (user.rows() == 0 || user.text(0, 1) != "t") {
      throw AuthFailure{400, "invalid_credentials", "Invalid login credentials"};
    }
    // Comes after the password check, so only someone who knows the password learns that the
    // address is unconfirmed.
    if (user.text(0, 2) != "t") throw AuthFailure{400, "email_not_confirmed", "Email not confirmed"};
    return issueSession(conn, user.text(0, 0), "password");
  }

  json refreshGrant(PgConnection& conn, const std::string& token) {
    const AuthFailure notFound{400, "refresh_token_not_found",
                               "Invalid Refresh Token: Refresh Token Not Found"};
    // Too short a token is refused without a query, with the same failure as an unknown one.
    if (token.size() < 12) throw notFound;
    // Looks the token up by its hash. The join means that a token whose session was deleted is not
    // found. The fourth column tells whether the token's successor is revoked, and is null if
    // there is none.
    auto found = conn.exec(
        "select t.session_id, t.revoked, s.user_id, "
        "(select c.revoked from auth.refresh_tokens c where c.parent_hash = t.token_hash limit 1) "
        "from auth.refresh_tokens t join auth.sessions s on s.id = t.session_id where t.token_hash = $1 "
        "for update of s",
        {sha256Hex(token)});
    if (found.rows() == 0) throw notFound;
    std::string sessionId = found.text(0, 0);
    std::string userId = found.text(0, 2);
    bool revoked = found.text(0, 1) == "t";
    std::string hash = sha256Hex(token);
    if (revoked) {
      // One step back is forgiven (the reply to the last refresh was lost): the current token is
      // rotated in its place. Anything older is treated as a stolen token.
      bool childActive = !found.isNull(0, 3) && found.text(0, 3) == "f";
      if (!childActive) {
        // The revocation must survive the refusal, which rolls back the rest of the request.
        conn.exec("delete from auth.sessions where id = $1", {sessionId});
        conn.exec("commit");
        conn.exec("begin");
        throw AuthFailure{400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"};
      }
      // Say A was replaced by B, and A comes again: B is revoked here and the new token C gets B
      // as its parent. If A comes once more, its child B is revoked, so the session is deleted. B
      // itself would still be forgiven, as its child C is active.
      auto child = conn.exec(
          "update auth.refresh_tokens set revoked = true where parent_hash = $1 and not revoked returning "
          "token_hash",
          {hash});
      // From here on the hash names the token just revoked, which becomes the parent of the new
      // one.
      hash = child.text(0, 0);
    } else {
      conn.exec("update auth.refresh_tokens set revoked = true where token_hash = $1", {hash});
    }
    conn.exec("update auth.sessions set refreshed_at = to_timestamp($2) where id = $1",
              {sessionId, nowParam(context_)});
    return sessionReply(conn, userId, sessionId, newRefreshToken(conn, sessionId, hash), "token_refresh");
  }

  Context& context_;
};

// Runs a route body in one transaction of the owner pool and turns failures into replies.
template <typename Function>
void handle(Context& context, const httplib::Request& req, httplib::Response& res, Function&& function) {
  // The commit is reached only when the body returns normally, and an early return in a route body
  // counts as that. A throw skips it. Bodies fill in the response before the commit, which works
  // because httplib sends it after the handler returns; a failing commit still ends in the 500
  // below.
  try {
    auto conn = context.owner.acquire();
    conn->exec("begin");
    function(*conn);
    conn->exec("commit");
  } catch (const AuthFailure& failure) {
    sendAuthError(req, res, failure.status, failure.code, failure.message, failure.extra,
                  context.authErrorShape);
  } catch (const PgError& error) {
    // The reply carries the SQLSTATE code and not the database's own message.
    sendAuthError(req, res, 500, "unexpected_failure", "Database error: " + error.sqlstate, json::object(),
                  context.authErrorShape);
  }
}

// The per-address request limit of the routes that have one; true when it answered 429.
bool overRequestLimit(Context& context, const httplib::Request& req, httplib::Response& res,
                      const char* route) {
  // The route name is passed along with the address; GET and PUT on /user pass the same name.
  // Callers must return at once when this gives true, since the reply is already written.
  if (context.limits.allowRequest(route, req.remote_addr, context.clock.now())) return false;
  sendAuthError(req, res, 429, "over_request_rate_limit", "Request rate limit reached", json::object(),
                context.authErrorShape);
  return true;
}

}  // namespace

void registerAuthRoutes(httplib::Server& server, Context& context) {
  // The route lambdas share ownership of the service, so it lives as long as they do. The context
  // is captured by reference and must outlive the server.
  auto service = std::make_shared<AuthService>(context);

  server.Post("/auth/v1/token", [&context, service](const httplib::Request& req, httplib::Response& res) {
    // Comes before the body is parsed and before handle takes a connection, so a refused request
    // costs little.
    if (overRequestLimit(context, req, res, "token")) return;
    std::string grant = req.get_param_value("grant_type");
    if (grant == "refresh_token") {
      auto body = parseJson(req.body);
      // Answered outside handle because this error has a form of its own, with error and
      // error_description. Indexing adds a null for a missing key, which then fails the string
      // test.
      if (!body || !body->is_object() || !(*body)["refresh_token"].is_string()) {
        sendJson(res, 400, {{"error", "invalid_request"}, {"error_description", "refresh_token required"}});
        return;
      }
      handle(context, req, res, [&](PgConnection& conn) {
        sendJson(res, 200, service->refreshGrant(conn, (*body)["refresh_token"].get<std::string>()));
      });
      return;
    }
    handle(context, req, res, [&](PgConnection& conn) {
      // Thrown inside handle so that an unknown or missing grant type gets the usual error form.
      if (grant != "password") throw AuthFailure{400, "invalid_credentials", "unsupported_grant_type"};
      sendJson(res, 200, service->passwordGrant(conn, bodyObject(req)));
    });
  });

  server.Post("/auth/v1/signup", [&context, service](const httplib::Request& req, httplib::Response& res) {
    handle(context, req, res, [&](PgConnection& conn) {
      json body = bodyObject(req);
      std::string email = normaliseEmail(body.value("email", json()));
      requireValidEmail(email);
      std::string password = stringField(body, "password");
      // The input is checked in full before the user lookup, so a bad request gets the same answer
      // for known and unknown addresses.
      checkPasswordPolicy(context.settings, password);
      json data = body.value("data", json::object());
      if (!data.is_object()) throw AuthFailure{400, "validation_failed", "data must be an object"};
      auto existing =
          conn.exec("select id, email_confirmed_at is not null from auth.users where email = $1", {email});
      if (existing.rows() > 0) {
        std::string userId = existing.text(0, 0);
        if (existing.text(0, 1) == "t") {
          if (context.settings.autoconfirm)
            throw AuthFailure{422, "user_already_exists", "User already registered"};
          // Hides whether the address is registered: a made-up user without identities.
          json fake = service->userJson(conn, userId);
          fake["id"] = conn.exec("select gen_random_uuid()").text(0, 0);
          fake["identities"] = json::array();
          fake.erase("email_confirmed_at");
          fake.erase("confirmed_at");
          fake.erase("last_sign_in_at");
          sendJson(res, 200, fake);
          return;
        }
        // Registered but not yet confirmed: a new code goes out, and the stored password and
        // metadata stay as they were. Within the resend window this ends in a 429 instead.
        service->sendCode(conn, userId, email, true);
        sendJson(res, 200, service->userJson(conn, userId));
        return;
      }
      // The case without an else leaves email_confirmed_at null unless autoconfirm is on, and
      // passwordGrant refuses such a user until a code is verified.
      auto created = conn.exec(
          "insert into auth.users (email, encrypted_password, raw_user_meta_data, created_at, updated_at, "
          "email_confirmed_at) values ($1, crypt($2, gen_salt('bf')), $3::jsonb, to_timestamp($4), "
          "to_timestamp($4), "
          "case when $5 then to_timestamp($4) end) returning id",
          {email, password, data.dump(), nowParam(context), context.settings.autoconfirm ? "true" : "false"});
      std::string userId = created.text(0, 0);
      // With autoconfirm the reply is a full session. Otherwise it is just the user, and tokens
      // come from /verify.
      if (context.settings.autoconfirm) {
        sendJson(res, 200, service->issueSession(conn, userId, "password"));
      } else {
        service->sendCode(conn, userId, email, true);
        sendJson(res, 200, service->userJson(conn, userId));
      }
    });
  });

  server.Post("/auth/v1/otp", [&context, service](const httplib::Request& req, httplib::Response& res) {
    if (overRequestLimit(context, req, res, "otp")) return;
    handle(context, req, res, [&](PgConnection& conn) {
      json body = bodyObject(req);
      std::string email = normaliseEmail(body.value("email", json()));
      requireValidEmail(email);
      // Only a JSON false turns creation off; a missing field, a null or a value of another type
      // counts as yes.
      bool createUser = body.value("create_user", json(true)) != json(false);
      json data = body.value("data", json::object());
      if (!data.is_object()) throw AuthFailure{400, "validation_failed", "data must be an object"};
      auto existing =
          conn.exec("select id, email_confirmed_at is not null from auth.users where email = $1", {email});
      if (existing.rows() == 0) {
        if (!createUser) throw AuthFailure{422, "otp_disabled", "Signups not allowed for otp"};
        // The user is created without a password, so the password grant refuses it until one is
        // set through PUT /user.
        auto created = conn.exec(
            "insert into auth.users (email, raw_user_meta_data, created_at, updated_at) "
            "values ($1, $2::jsonb, to_timestamp($3), to_timestamp($3)) returning id",
            {email, data.dump(), nowParam(context)});
        service->sendCode(conn, created.text(0, 0), email, true);
      } else {
        // An unconfirmed user gets a confirmation code and a confirmed one a code in the recovery
        // slot. A client can verify either with type "email", which tries both slots.
        service->sendCode(conn, existing.text(0, 0), email, existing.text(0, 1) != "t");
      }
      sendJson(res, 200, json::object());
    });
  });

  server.Post("/auth/v1/recover", [&context, service](const httplib::Request& req, httplib::Response& res) {
    if (overRequestLimit(context, req, res, "recover")) return;
    handle(context, req, res, [&](PgConnection& conn) {
      json body = bodyObject(req);
      std::string email = normaliseEmail(body.value("email", json()));
      requireValidEmail(email);
      auto existing = conn.exec("select id from auth.users where email = $1", {email});
      // Without a user no code is sent, and the reply is still an empty object.
      if (existing.rows() > 0) service->sendCode(conn, existing.text(0, 0), email, false);
      sendJson(res, 200, json::object());
    });
  });

  server.Post("/auth/v1/verify", [&context, service](const httplib::Request& req, httplib::Response& res) {
    if (overRequestLimit(context, req, res, "verify")) return;
    handle(context, req, res, [&](PgConnection& conn) {
      json body = bodyObject(req);
      std::string type = stringField(body, "type");
      std::string token = stringField(body, "token");
      std::string email = normaliseEmail(body.value("email", json()));
      static const std::set<std::string> types = {"email", "signup", "magiclink", "recovery"};
      if (!types.count(type))
        throw AuthFailure{400, "validation_failed", "Verify requires a verification type"};
      if (token.empty() || email.empty()) {
        throw AuthFailure{400, "validation_failed", "Verify requires an email and a token"};
      }
      // One failure for an unknown address, a wrong code and an expired code, so the reply does
      // not tell them apart.
      const AuthFailure expired{403, "otp_expired", "Token has expired or is invalid"};
      // Locks the user row until the transaction ends. Of two requests with the same code the
      // second waits, then finds the code cleared and fails, so a code opens one session.
      auto user = conn.exec(
          "select id, coalesce(confirmation_code, ''), extract(epoch from confirmation_sent_at), "
          "coalesce(recovery_code, ''), extract(epoch from recovery_sent_at) from auth.users where email = "
          "$1 for update",
          {email});
      if (user.rows() == 0) throw expired;
      double now = context.clock.now();
      // The arguments are column numbers of the query above: 1 and 2 for confirmation, 3 and 4 for
      // recovery. A slot without a code reads as an empty string and does not match. With a
      // lifetime of 600, a code sent at 1000 works until just before 1600.
      auto matches = [&](int codeColumn, int sentColumn) {
        return !user.text(0, codeColumn).empty() && constantTimeEquals(user.text(0, codeColumn), token) &&
               !user.isNull(0, sentColumn) &&
               now <
                   std::stod(user.text(0, sentColumn)) + static_cast<double>(context.settings.otpTtlSeconds);
      };
      std::string userId = user.text(0, 0);
      // Type "signup" looks at the confirmation slot alone, "recovery" and "magiclink" at the
      // recovery slot alone, and "email" at confirmation first and then recovery. The slot that
      // matched is cleared, so its code works once; the other keeps its code.
      if (type != "recovery" && type != "magiclink" && matches(1, 2)) {
        conn.exec("update auth.users set confirmation_code = null where id = $1", {userId});
      } else if (type != "signup" && matches(3, 4)) {
        conn.exec("update auth.users set recovery_code = null where id = $1", {userId});
      } else {
        throw expired;
      }
      // A code from either slot confirms the address, since it arrived by email. The coalesce
      // keeps the first confirmation time when the address was confirmed before.
      conn.exec(
          "update auth.users set email_confirmed_at = coalesce(email_confirmed_at, to_timestamp($2)), "
          "raw_user_meta_data = raw_user_meta_data || '{\"email_verified\": true}', updated_at = "
          "to_timestamp($2) "
          "where id = $1",
          {userId, nowParam(context)});
      sendJson(res, 200, service->issueSession(conn, userId, "otp"));
    });
  });

  server.Get("/auth/v1/user", [&context, service](const httplib::Request& req, httplib::Response& res) {
    if (overRequestLimit(context, req, res, "user")) return;
    handle(context, req, res, [&](PgConnection& conn) {
      auto caller = service->authenticate(conn, req);
      sendJson(res, 200, service->userJson(conn, caller.userId));
    });
  });

  server.Put("/auth/v1/user", [&context, service](const httplib::Request& req, httplib::Response& res) {
    if (overRequestLimit(context, req, res, "user")) return;
    handle(context, req, res, [&](PgConnection& conn) {
      auto caller = service->authenticate(conn, req);
      json body = bodyObject(req);
      // Refuses the request as a whole, before anything is written, even if other fields in it are
      // valid.
      if (body.contains("app_metadata")) throw AuthFailure{403, "not_admin", "User not allowed"};
      if (body.contains("data") && !body["data"].is_null()) {
        if (!body["data"].is_object()) throw AuthFailure{400, "validation_failed", "data must be an object"};
        // Merges into the stored metadata instead of replacing it, and a null removes its key:
        // {"a": 1, "b": 2} changed with {"a": null, "c": 3} becomes {"b": 2, "c": 3}.
        json metadata = service->userJson(conn, caller.userId)["user_metadata"];
        for (const auto& [key, value] : body["data"].items()) {
          if (value.is_null()) {
            metadata.erase(key);
          } else {
            metadata[key] = value;
          }
        }
        conn.exec(
            "update auth.users set raw_user_meta_data = $2::jsonb, updated_at = to_timestamp($3) where id = "
            "$1",
            {caller.userId, metadata.dump(), nowParam(context)});
      }
      // Shares the transaction with the metadata change above, so a refused password undoes that
      // change too. A null password is read as empty and refused, not ignored.
      if (body.contains("password")) {
        std::string password = stringField(body, "password");
        checkPasswordPolicy(context.settings, password);
        auto same = conn.exec(
            "select encrypted_password is not null and encrypted_password = crypt($2, encrypted_password) "
            "from auth.users where id = $1",
            {caller.userId, password});
        if (same.text(0, 0) == "t") {
          throw AuthFailure{422, "same_password", "New password should be different from the old password."};
        }
        // Clears both code slots as well, so a code mailed before the change can no longer be used
        // to sign in.
        conn.exec(
            "update auth.users set encrypted_password = crypt($2, gen_salt('bf')), confirmation_code = null, "
            "recovery_code = null, updated_at = to_timestamp($3) where id = $1",
            {caller.userId, password, nowParam(context)});
        // Ends the user's other sessions and keeps the one that made the change, so the caller
        // stays signed in.
        conn.exec("delete from auth.sessions where user_id = $1 and id <> $2",
                  {caller.userId, caller.sessionId});
      }
      sendJson(res, 200, service->userJson(conn, caller.userId));
    });
  });

  server.Post("/auth/v1/logout", [&context, service](const httplib::Request& req, httplib::Response& res) {
    handle(context, req, res, [&](PgConnection& conn) {
      // Without a scope the logout is global and ends the caller's sessions everywhere. An unknown
      // scope is refused before the token is looked at.
      std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "global";
      if (scope != "global" && scope != "local" && scope != "others") {
        throw AuthFailure{400, "validation_failed", "Unsupported logout scope \"" + scope + "\""};
      }
      auto caller = service->authenticate(conn, req);
      if (scope == "local") {
        // Deleting the row is the whole logout: authenticate and refreshGrant both need it, so the
        // session's tokens are refused from then on.
        conn.exec("delete from auth.sessions where id = $1", {caller.sessionId});
      } else if (scope == "global") {
        conn.exec("delete from auth.sessions where user_id = $1", {caller.userId});
      } else {
        // "others" keeps the calling session and ends the rest.
        conn.exec("delete from auth.sessions where user_id = $1 and id <> $2",
                  {caller.userId, caller.sessionId});
      }
      res.status = 204;
    });
  });
}

}  // namespace devbackend
