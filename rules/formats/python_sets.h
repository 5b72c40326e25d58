#pragma once

// Python's repr of a set of strings, as pandas writes mlxtend's item sets into a CSV cell:
// "frozenset({'a', 'b'})", "{'a'}", "frozenset()".

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::rules {

class PythonSetReader {
 public:
  /// Reads cell; false when it is not a set of strings or numbers. The items view cell or
  /// this reader and stay valid until the next Read.
  bool Read(std::string_view cell);
  const std::vector<std::string_view>& items() const { return items_; }

 private:
  /// The literal at text[at]; a literal with escapes is unescaped into a text of the reader.
  bool ReadLiteral(std::string_view text, std::size_t& at, std::string_view& item);

  std::vector<std::string_view> items_;
  std::deque<std::string> unescaped_;  ///< a deque: growing it keeps the views valid
  std::size_t unescaped_count_ = 0;
};

}  // namespace quorvel::rules
