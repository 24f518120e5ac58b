/*
 * Converts writes to JSON text on their way into the upload queue and back into CrudEntry values
 * on their way out. SQLite calls crudJson with the operation, table, id and column arguments, and
 * the text it returns is what parseCrudEntry later reads. Column values pass through jsonOf in one
 * direction and sqlValueOf in the other. Operation names have to match in both directions, as
 * updateTypeOf rejects one it does not know.
 */
#include "crud_json.h"

#include <sqlcipher/sqlite3.h>

#include <nlohmann/json.hpp>

#include "sync/database_error.h"

namespace melliwax::sync {

namespace {

using Json = nlohmann::ordered_json;

// The text is fetched before its length because sqlite3_value_text may convert the value, which
// changes the byte count. NULL gives an empty string.
std::string textOf(sqlite3_value* value) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return std::string(bytes == nullptr ? "" : bytes, sqlite3_value_bytes(value));
}

Json jsonOf(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
      return sqlite3_value_double(value);
    case SQLITE_NULL:
      return nullptr;
    // A BLOB is treated as text too, with its bytes taken as they are.
    default:
      return textOf(value);
  }
}

void crudJson(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc < 3) {
    sqlite3_result_error(context, "sync_crud_json: op, table and id expected", -1);
    return;
  }
  const std::string op = textOf(argv[0]);
  // A PATCH names each column with a flag saying whether it changed; the others name it with
  // its value only.
  const int stride = op == "PATCH" ? 3 : 2;
  // The first three arguments are fixed. Two columns make 7 arguments for a PUT (4 left, in pairs)
  // and 9 for a PATCH (6 left, in triples).
  if (op != "DELETE" && (argc - 3) % stride != 0) {
    sqlite3_result_error(context, "sync_crud_json: incomplete column arguments", -1);
    return;
  }
  Json entry{{"op", op}, {"type", textOf(argv[1])}, {"id", textOf(argv[2])}};
  if (op != "DELETE") {
    Json data = Json::object();
    // The value is the last of each group: for a PATCH starting at 3, the name is at 3, the flag
    // at 4 and the value at 5.
    for (int i = 3; i + stride - 1 < argc; i += stride) {
      sqlite3_value* value = argv[i + stride - 1];
      if (op == "PUT" && sqlite3_value_type(value) == SQLITE_NULL) continue;
      if (op == "PATCH" && sqlite3_value_int(argv[i + 1]) == 0) continue;
      data[textOf(argv[i])] = jsonOf(value);
    }
    entry["data"] = std::move(data);
  }
  // Text that is not valid UTF-8 is carried with replacement characters rather than failing
  // the write.
  const std::string text = entry.dump(-1, ' ', false, Json::error_handler_t::replace);
  // SQLITE_TRANSIENT makes SQLite copy the text, which is destroyed when this function returns.
  sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

UpdateType updateTypeOf(const std::string& name) {
  if (name == "PUT") return UpdateType::put;
  if (name == "PATCH") return UpdateType::patch;
  if (name == "DELETE") return UpdateType::remove;
  throw DatabaseError("unknown operation \"" + name + "\" in the upload queue");
}

SqlValue sqlValueOf(const Json& value) {
  if (value.is_null()) return nullptr;
  // The library counts unsigned numbers as integers too, so they are excluded here and get a range
  // check below. 9223372036854775808, one above INT64_MAX, becomes a double and may lose precision
  // in general.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue <= static_cast<std::uint64_t>(INT64_MAX))
      return static_cast<std::int64_t>(unsignedValue);
    return static_cast<double>(unsignedValue);
  }
  if (value.is_number_float()) return value.get<double>();
  if (value.is_boolean()) return static_cast<std::int64_t>(value.get<bool>() ? 1 : 0);
  if (value.is_string()) return value.get<std::string>();
  // Only arrays and objects get this far; they are kept as their JSON text.
  return value.dump();
}

}  // namespace

const char* updateTypeName(UpdateType type) {
  switch (type) {
    case UpdateType::put:
      return "PUT";
    case UpdateType::patch:
      return "PATCH";
    case UpdateType::remove:
      return "DELETE";
  }
  return "PUT";
}

bool registerCrudJsonFunction(sqlite3* db) {
  return sqlite3_create_function_v2(db, "sync_crud_json", -1, SQLITE_UTF8, nullptr, &crudJson, nullptr,
                                    nullptr, nullptr) == SQLITE_OK;
}

CrudEntry parseCrudEntry(std::int64_t clientId, std::int64_t transactionId, const std::string& json) {
  // Without exceptions, unparsable text yields a discarded value. That is not an object, so it
  // ends in the same error as a missing field.
  const Json entry = Json::parse(json, nullptr, false);
  const auto isText = [&entry](const char* key) { return entry.contains(key) && entry[key].is_string(); };
  if (!entry.is_object() || !isText("op") || !isText("type") || !isText("id")) {
    throw DatabaseError("malformed entry " + std::to_string(clientId) + " in the upload queue");
  }
  CrudEntry crud{clientId,
                 transactionId,
                 updateTypeOf(entry["op"].get<std::string>()),
                 entry["type"].get<std::string>(),
                 entry["id"].get<std::string>(),
                 std::nullopt};
  // Without a data object opData stays empty, whereas an empty object, as from a PUT whose columns
  // are all null, gives a ValueMap with no values.
  if (const auto data = entry.find("data"); data != entry.end() && data->is_object()) {
    ValueMap values;
    for (const auto& [name, value] : data->items()) values.set(name, sqlValueOf(value));
    crud.opData = std::move(values);
  }
  return crud;
}

}  // namespace melliwax::sync
