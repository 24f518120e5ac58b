// The table and procedure operations of BackendClient, under /rest/v1.
#include <melliwax/curl_library.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "backend/backend_client.h"
#include "backend/backend_error.h"
#include "client_tasks.h"
#include "error_reply.h"
#include "http_transport.h"

namespace melliwax::backend {

using nlohmann::json;

namespace {

// Table, column and procedure names go into the path and query as they are, so only plain
// identifiers are accepted; values always go through `encoded`.
const std::string& checkedName(const std::string& name) {
  // The cast to unsigned char matters, since the character tests are undefined for negative
  // values. "display_name" passes; "2fa", "a-b" and the empty name do not.
  bool plain =
      !name.empty() && !std::isdigit(static_cast<unsigned char>(name.front())) &&
      std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
  if (!plain) throw std::invalid_argument("not a plain table, column or procedure name: " + name);
  return name;
}

std::string encoded(const std::string& value) {
  const auto& curl = clients::curlLibrary();
  // A length of 0 makes libcurl measure the text itself, which for an empty value gives an empty
  // result again.
  char* escaped = curl.easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  if (!escaped) throw std::bad_alloc();
  std::string text = escaped;
  // The buffer belongs to libcurl and must go back through its own free, after the copy is made.
  curl.free(escaped);
  return text;
}

// Builds an equality filter: column "id" with value "a b" becomes id=eq.a%20b. Only the value is
// escaped, so a "&" in it cannot start another parameter.
std::string filterOf(const Match& match) { return checkedName(match.column) + "=eq." + encoded(match.value); }

void expectSuccess(const HttpResponse& response) {
  if (response.status < 200 || response.status >= 300) std::rethrow_exception(restErrorOf(response));
}

// Checks the status first, so an error body is never returned as data. An empty body becomes a
// JSON null, which select refuses and callProcedure passes on.
json bodyOf(const HttpResponse& response) {
  expectSuccess(response);
  if (response.body.empty()) return nullptr;
  json body = json::parse(response.body, nullptr, false);
  if (body.is_discarded())
    throw ResponseError("unexpected reply from the server (HTTP " + std::to_string(response.status) + ")",
                        response.status);
  return body;
}

}  // namespace

// The arguments are copied into the task because it runs later on the worker thread. The name
// checks run there too, so a bad name arrives in `done` as a failure and is not thrown at the
// caller.
void BackendClient::select(const std::string& table, const std::vector<Match>& filters, Callback<json> done) {
  run<json>(
      [this, table, filters] {
        std::string path = "/" + checkedName(table) + "?select=*";
        for (const auto& filter : filters) path += "&" + filterOf(filter);
        json rows = bodyOf(sendSignedIn(Service::rest, "GET", path, {}, {}, true));
        if (!rows.is_array()) throw ResponseError("the server's reply holds no rows", 200);
        return rows;
      },
      std::move(done));
}

void BackendClient::insert(const std::string& table, const json& rows, Callback<void> done) {
  run<void>(
      [this, table, rows] {
        // A single row is wrapped so that the checks below and the request body deal with an array
        // in both cases.
        json batch = rows.is_array() ? rows : json::array({rows});
        std::set<std::string> columns;
        bool uniform = true;
        for (const auto& row : batch) {
          if (!row.is_object()) throw std::invalid_argument("a row to insert is not an object");
          std::set<std::string> keys;
          // Column names are checked here because they may be joined with commas below, where a
          // comma inside a name would split it in two.
          for (const auto& [column, value] : row.items()) keys.insert(checkedName(column));
          // The first row has nothing to be compared with, as `columns` is still empty. While
          // `uniform` holds, `columns` equals the first row's keys; one different row turns it
          // false for good. Rows {a, b} and {a} give uniform = false and the columns a,b.
          uniform = uniform && (&row == &batch.front() || keys == columns);
          columns.insert(keys.begin(), keys.end());
        }
        // Rows with the same keys leave every other column to its default. Rows that differ need
        // the union of their keys named, and the default asked for where a row lacks a key.
        std::string path = "/" + checkedName(table);
        std::string prefer = "Prefer: return=minimal";
        if (!uniform) {
          std::string list;
          for (const auto& column : columns) list += (list.empty() ? "" : ",") + column;
          // The comma is escaped along with the rest, so a and b are sent as ?columns=a%2Cb.
          path += "?columns=" + encoded(list);
          prefer += ", missing=default";
        }
        // The last argument is false here and in callProcedure, and true in the operations that
        // leave the same result when repeated. A second identical insert could add the rows again.
        expectSuccess(sendSignedIn(Service::rest, "POST", path, batch.dump(), {prefer}, false));
      },
      std::move(done));
}

void BackendClient::upsert(const std::string& table, const json& row, Callback<void> done) {
  run<void>(
      [this, table, row] {
        // The id is what lets a repeated row meet the stored one and merge with it; without it
        // each request could create a new row.
        if (!row.is_object() || !row.contains("id"))
          throw std::invalid_argument("an upserted row needs an id");
        expectSuccess(sendSignedIn(Service::rest, "POST", "/" + checkedName(table), row.dump(),
                                   {"Prefer: resolution=merge-duplicates, return=minimal"}, true));
      },
      std::move(done));
}

void BackendClient::update(const std::string& table, const json& values, const Match& match,
                           Callback<void> done) {
  run<void>(
      [this, table, values, match] {
        if (!values.is_object()) throw std::invalid_argument("the values to update are not an object");
        // The filter is required by the signature, so an update cannot reach the whole table by
        // leaving it out.
        expectSuccess(sendSignedIn(Service::rest, "PATCH", "/" + checkedName(table) + "?" + filterOf(match),
                                   values.dump(), {"Prefer: return=minimal"}, true));
      },
      std::move(done));
}

void BackendClient::remove(const std::string& table, const Match& match, Callback<void> done) {
  run<void>(
      [this, table, match] {
        expectSuccess(sendSignedIn(Service::rest, "DELETE", "/" + checkedName(table) + "?" + filterOf(match),
                                   {}, {"Prefer: return=minimal"}, true));
      },
      std::move(done));
}

void BackendClient::callProcedure(const std::string& name, const json& arguments, Callback<json> done) {
  run<json>(
      [this, name, arguments] {
        // A null stands for "no arguments" and is sent as {}, not as the JSON text null.
        json body = arguments.is_null() ? json::object() : arguments;
        return bodyOf(
            sendSignedIn(Service::rest, "POST", "/rpc/" + checkedName(name), body.dump(), {}, false));
      },
      std::move(done));
}

}  // namespace melliwax::backend
