// The escapes of quoted texts in rule files (JSON strings, Python literals), with one policy for
// a code point that UTF-8 cannot carry.

#include "text_escapes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvel::rules {
namespace {

struct EscapeCase {
  const char* name;
  bool python;           ///< a Python literal's escape, else a JSON string's
  std::string escape;    ///< the text after the backslash
  std::string decoded;   ///< what it appends
  std::size_t consumed;  ///< how far it reads
  bool fails = false;
};

const EscapeCase kCases[] = {
    {"json_quote", false, "\"x", "\"", 1},
    {"json_newline", false, "n", "\n", 1},
    {"json_bmp", false, "u00e9", "\xC3\xA9", 5},
    {"json_pair", false, "ud83d\\ude00", "\xF0\x9F\x98\x80", 11},
    {"json_lone_high", false, "ud83dx", "\xEF\xBF\xBD", 5},
    {"json_high_then_bmp", false, "ud83d\\u0041", "\xEF\xBF\xBD", 5},
    {"json_lone_low", false, "ude00", "\xEF\xBF\xBD", 5},
    {"json_short_hex", false, "u00e", "", 0, true},
    {"json_unknown", false, "q", "", 0, true},
    {"json_at_end", false, "", "", 0, true},
    {"python_x", true, "xe9", "\xC3\xA9", 3},
    {"python_u", true, "u00e9", "\xC3\xA9", 5},
    {"python_U", true, "U0001f600", "\xF0\x9F\x98\x80", 9},
    {"python_lone_surrogate", true, "ud800", "\xEF\xBF\xBD", 5},
    {"python_beyond_unicode", true, "U00110000", "\xEF\xBF\xBD", 9},
    {"python_quote", true, "'", "'", 1},
    {"python_tab", true, "t", "\t", 1},
    {"python_bad_hex", true, "xg1", "", 0, true},
};

TEST(TextEscapes, DecodeOneEscapeWithOnePolicyForCodePointsUtf8CannotCarry) {
  for (const EscapeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out;
    std::size_t at = 0;
    const auto error =
        c.python ? DecodePythonEscape(c.escape, at, out) : DecodeJsonEscape(c.escape, at, out);
    EXPECT_EQ(error.has_value(), c.fails);
    if (c.fails) continue;
    EXPECT_EQ(out, c.decoded);
    EXPECT_EQ(at, c.consumed);
  }
}

}  // namespace
}  // namespace quorvel::rules
