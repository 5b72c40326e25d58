/*
 * Converts between text and integers by reading a prefix of blanks, sign and base, then adding up
 * digits under a range limit. StrToInt wraps TryStrToInt and throws where that returns nothing.
 */
#include "int_conversion.h"

#include <charconv>

#include "errors.h"

namespace quorvel {

namespace {

// Gives -1 for a character that is no digit of the base, so "a" is 10 in base 16 but invalid in
// base 10.
int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  int base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A prefix without digits, such as "", "-" or "0x", is no number.
  if (i == text.size()) return std::nullopt;

  // The magnitude may reach 2^31 only for a negative value.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + digit;
    // Checked after each digit, so magnitude stays far below the 64-bit limit however long the
    // text is. "-2147483648" passes, "2147483648" and "$FFFFFFFF" do not.
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t StrToInt(std::string_view text) {
  if (auto value = TryStrToInt(text)) return *value;
  throw ConversionError(std::string(text));
}

std::string IntToStr(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

}  // namespace quorvel
