#pragma once

// Item sets written as text joined by a separator, with no escaping ("{a=1,b=2}" of arules,
// "{a, b}" of efficient-apriori).

#include <string_view>

namespace quorvel::rules {

/// Calls visit(item) for every item of list, the text between the braces. Labels may hold the
/// separator themselves (`income=$0-$40,000`): where the pieces hold "=", a piece without "="
/// continues the item before it; where none does, every separator separates. An empty list
/// has no items.
template <typename Visit>
void ForEachListedItem(std::string_view list, std::string_view separator, Visit&& visit) {
  if (list.empty()) return;
  const bool named = list.find('=') != std::string_view::npos;
  std::size_t item_begin = 0;
  std::size_t piece_begin = 0;
  while (true) {
    const std::size_t piece_end = list.find(separator, piece_begin);
    const std::size_t next =
        piece_end == std::string_view::npos ? list.size() : piece_end + separator.size();
    // Look at the piece after this one: it continues this item when it lacks "=".
    if (piece_end != std::string_view::npos && named) {
      const std::size_t after_end = list.find(separator, next);
      const std::string_view after = list.substr(
          next, after_end == std::string_view::npos ? std::string_view::npos : after_end - next);
      if (after.find('=') == std::string_view::npos) {
        piece_begin = next;
        continue;
      }
    }
    const std::size_t item_end = piece_end == std::string_view::npos ? list.size() : piece_end;
    visit(list.substr(item_begin, item_end - item_begin));
    if (piece_end == std::string_view::npos) return;
    item_begin = piece_begin = next;
  }
}

}  // namespace quorvel::rules
