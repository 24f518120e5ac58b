#pragma once

#include <string>
#include <string_view>

namespace melliwax::sync {

// `name` as an SQL identifier in double quotes (embedded quotes doubled).
std::string quoteIdentifier(std::string_view name);
// `text` as an SQL string literal in single quotes (embedded quotes doubled).
std::string quoteLiteral(std::string_view text);

}  // namespace melliwax::sync
