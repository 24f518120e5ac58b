// The tables, columns and functions of the API schema, read from PostgreSQL's catalog. Only
// names found here are ever written into SQL text; everything else travels as a parameter.
#pragma once

#include "pg.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace devbackend {

struct TableInfo {
  std::string name;
  std::vector<std::string> columns;
  std::set<std::string> columnSet;
  std::vector<std::string> primaryKey;
  std::vector<std::set<std::string>> uniqueKeys;  // the primary key included
  std::map<std::string, std::string> defaults;    // column → its DEFAULT expression, as the catalog has it
  bool hasColumn(const std::string& column) const { return columnSet.count(column) > 0; }
};

struct FunctionInfo {
  std::string name;
  std::vector<std::string> argumentNames;
  bool returnsVoid = false;
};

class Catalog {
 public:
  void load(PgConnection& conn);
  const TableInfo* table(const std::string& name) const;
  // All overloads of a function name of the API schema.
  std::vector<const FunctionInfo*> functions(const std::string& name) const;

 private:
  std::map<std::string, TableInfo> tables_;
  std::multimap<std::string, FunctionInfo> functions_;
};

// Double-quotes a name taken from the catalog.
std::string quoteIdent(const std::string& name);

}  // namespace devbackend
