// Builds and runs the SQL of one REST request. Table and column names come only from the
// catalog; every value from the request is a bind parameter.
#pragma once

#include "catalog.h"
#include "pg.h"

#include <httplib.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace devbackend {

// A request the REST layer refuses before any SQL runs.
struct RequestError : std::runtime_error {
  RequestError(int s, std::string c, const std::string& message, std::optional<std::string> d = std::nullopt)
      : std::runtime_error(message), status(s), code(std::move(c)), details(std::move(d)) {}
  int status;
  std::string code;
  std::optional<std::string> details;
};

struct RestResult {
  int status;
  std::optional<std::string> body;
};

struct Preferences {
  bool representation = false;
  bool mergeDuplicates = false;
  bool ignoreDuplicates = false;
  bool missingDefault = false;  // keys a row leaves out take the column default, not null
};

Preferences preferencesOf(const httplib::Request& req);

RestResult selectRows(PgConnection& conn, const TableInfo& table, const httplib::Params& params,
                      const std::string& accept);
RestResult insertRows(PgConnection& conn, const TableInfo& table, const httplib::Params& params,
                      const Preferences& preferences, const std::string& body);
RestResult updateRows(PgConnection& conn, const TableInfo& table, const httplib::Params& params,
                      const Preferences& preferences, const std::string& body);
RestResult deleteRows(PgConnection& conn, const TableInfo& table, const httplib::Params& params,
                      const Preferences& preferences);
RestResult callFunction(PgConnection& conn, const Catalog& catalog, const std::string& name,
                        const std::string& contentType, const std::string& body);

}  // namespace devbackend
