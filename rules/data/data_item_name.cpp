// The miner quotes a name or value that holds blanks or special characters in single quotes,
// escaping a quote or backslash inside with a backslash; the data holds the bare text.

#include <string>

#include "data_readers.h"

namespace quorvel::rules {

namespace {

/// Where the part that starts at from ends: at the first "=" outside single quotes, or the end.
std::size_t PartEnd(std::string_view item, std::size_t from) {
  bool quoted = false;
  for (std::size_t i = from; i < item.size(); ++i) {
    if (quoted && item[i] == '\\') {
      ++i;
    } else if (item[i] == '\'') {
      quoted = !quoted;
    } else if (!quoted && item[i] == '=') {
      return i;
    }
  }
  return item.size();
}

/// The part without its quotes when it is quoted whole; else as it is.
void AppendUnquoted(std::string_view part, std::string& out) {
  if (part.size() < 2 || part.front() != '\'' || part.back() != '\'') {
    out += part;
    return;
  }
  part = part.substr(1, part.size() - 2);
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '\\' && i + 1 < part.size()) ++i;
    out += part[i];
  }
}

}  // namespace

std::string DataItemName(std::string_view rule_item) {
  if (rule_item.find('\'') == std::string_view::npos) return std::string(rule_item);
  std::string name;
  name.reserve(rule_item.size());
  const std::size_t equals = PartEnd(rule_item, 0);
  AppendUnquoted(rule_item.substr(0, equals), name);
  if (equals < rule_item.size()) {
    name += '=';
    AppendUnquoted(rule_item.substr(equals + 1), name);
  }
  return name;
}

}  // namespace quorvel::rules
