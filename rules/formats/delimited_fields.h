#pragma once

// The fields of one line of a delimited file (CSV with ",", ";", a tab or a blank between
// fields): a field in double quotes may hold the separator, and "" inside it is one quote.

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::rules {

class DelimitedFields {
 public:
  /// Splits line at separator; false when a quoted field does not end well (no closing quote,
  /// or text right after it). The fields stay valid until the next Split.
  bool Split(std::string_view line, char separator);
  const std::vector<std::string_view>& fields() const { return fields_; }

 private:
  /// Adds the quoted field that starts at line[at]; at moves past its closing quote.
  bool AddQuoted(std::string_view line, std::size_t& at);

  struct Piece {
    std::size_t begin = 0;
    std::size_t size = 0;
    bool unescaped = false;  ///< in unescaped_, not in the line
  };
  std::vector<Piece> pieces_;
  std::vector<std::string_view> fields_;
  std::string unescaped_;
};

}  // namespace quorvel::rules
