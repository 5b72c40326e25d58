#pragma once

// The texts of single fields, for every record writer: a CSV field (RFC 4180: quoted when it
// holds a comma, a quote or a line break), a TSV field (tabs, line breaks and backslashes
// written \t, \n, \r and \\), a JSON string (a byte that is not part of valid UTF-8 becomes
// U+FFFD, since JSON carries Unicode text only), integers and numbers.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::rules {

void AppendCsvField(std::string& out, std::string_view field);
void AppendTsvField(std::string& out, std::string_view field);
void AppendJsonString(std::string& out, std::string_view text);

// Inline: they are called for most cells of a big export.
inline void AppendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

/// The shortest text that reads back to value, "." as the decimal separator.
inline void AppendNumber(std::string& out, double value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

/// The shortest text that reads back to value ("0.66", "1", "1e-07"); used by every format
/// and by the window's table.
std::string FormatNumber(double value);

}  // namespace quorvel::rules
