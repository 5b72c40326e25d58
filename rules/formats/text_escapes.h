#pragma once

// The escapes of the quoted texts in rule files: JSON strings ("\u00e9", a surrogate pair for a
// code point beyond U+FFFF) and Python's string literals ("\xe9", "\u00e9", "\U0001f600"), as
// pandas writes item sets. One policy for a code point that UTF-8 cannot carry (a surrogate
// left alone, or beyond U+10FFFF): it becomes U+FFFD, as a byte that is not UTF-8 does on the
// way out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::rules {

/// Appends code point code as UTF-8; U+FFFD for a surrogate or a value beyond U+10FFFF.
void AppendCodePoint(std::string& out, std::uint32_t code);

/// The escape at text[at] (just past the backslash) of a JSON string, appended to out; at
/// moves past it. Absent on success, else what is wrong.
std::optional<std::string_view> DecodeJsonEscape(std::string_view text, std::size_t& at,
                                                 std::string& out);

/// The same for an escape of a Python string literal; an escape Python would keep as it is
/// ("\\", "\'", "\"", any other character) gives that character.
std::optional<std::string_view> DecodePythonEscape(std::string_view text, std::size_t& at,
                                                   std::string& out);

}  // namespace quorvel::rules
