/*
 * Splits the printed form of a Python set into its items without copying, except where a literal
 * holds escapes. Read strips the wrapper and braces, then alternates between ReadLiteral, which
 * advances the shared position past one literal, and the ", " separator. Unescaped texts live in a
 * pool that the next Read reuses.
 */
#include "python_sets.h"

#include <cstdint>

#include "text_escapes.h"

namespace quorvel::rules {

bool PythonSetReader::ReadLiteral(std::string_view text, std::size_t& at, std::string_view& item) {
  const char quote = text[at];
  if (quote != '\'' && quote != '"') {
    // A number or another bare value: up to the next ", ".
    const std::size_t end = text.find(',', at);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    item = text.substr(at, stop - at);
    at = stop;
    return !item.empty();
  }
  ++at;
  const std::size_t close = text.find(quote, at);
  if (close == std::string_view::npos) return false;
  // The first quote found may itself be escaped, as in 'it\'s'; the backslash before it then sends
  // the literal to the slow path below.
  if (text.substr(at, close - at).find('\\') == std::string_view::npos) {
    item = text.substr(at, close - at);
    at = close + 1;
    return true;
  }
  // Strings from earlier cells are reused, which keeps their capacity but overwrites what old
  // views showed.
  if (unescaped_count_ == unescaped_.size()) unescaped_.emplace_back();
  std::string& into = unescaped_[unescaped_count_++];
  into.clear();
  while (at < text.size()) {
    const char c = text[at];
    if (c == quote) {
      ++at;
      item = into;
      return true;
    }
    if (c != '\\') {
      into.push_back(c);
      ++at;
      continue;
    }
    ++at;  // the backslash
    if (DecodePythonEscape(text, at, into)) return false;
  }
  return false;
}

bool PythonSetReader::Read(std::string_view cell) {
  items_.clear();
  unescaped_count_ = 0;
  if (cell == "frozenset()" || cell == "set()") return true;
  if (cell.starts_with("frozenset(") && cell.ends_with(")")) {
    // 10 is the length of "frozenset(", 11 adds the closing parenthesis: the 16 characters of
    // "frozenset({'a'})" leave the 5 of "{'a'}".
    cell = cell.substr(10, cell.size() - 11);
  }
  if (cell.size() < 2 || cell.front() != '{' || cell.back() != '}') return false;
  const std::string_view inner = cell.substr(1, cell.size() - 2);
  std::size_t at = 0;
  while (at < inner.size()) {
    std::string_view item;
    // On failure items_ keeps what was read so far, so it means something only after true.
    if (!ReadLiteral(inner, at, item)) return false;
    items_.push_back(item);
    if (at == inner.size()) break;
    if (inner.substr(at, 2) != ", ") return false;
    at += 2;
  }
  return true;
}

}  // namespace quorvel::rules
