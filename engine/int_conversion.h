#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// Text to a signed 32-bit integer: leading blanks skipped, an optional "+" or "-", decimal digits
/// or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow the digits.
/// Returns nothing for any other text or a value outside the 32-bit range.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

/// As TryStrToInt, but raises ConversionError ("'%s' is not a valid integer value").
std::int32_t StrToInt(std::string_view text);

/// Plain decimal text of an integer.
std::string IntToStr(std::int64_t value);

}  // namespace quorvel
