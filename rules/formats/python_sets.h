#pragma once

// Python's repr of a set of strings, as pandas writes mlxtend's item sets into a CSV cell:
// "frozenset({'a', 'b'})", "{'a'}", "frozenset()".

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::rules {

class PythonSetReader {
 public:
  /// Reads cell; false when it is not a set of strings or numbers. The items stay valid until
  /// the next Read.
  bool Read(std::string_view cell);
  const std::vector<std::string>& items() const { return items_; }
  std::size_t size() const { return count_; }

 private:
  bool ReadLiteral(std::string_view text, std::size_t& at, std::string& into);

  std::vector<std::string> items_;  ///< first count_ used; the rest keep their capacity
  std::size_t count_ = 0;
};

}  // namespace quorvel::rules
