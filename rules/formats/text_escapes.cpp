/*
 * Turns one backslash escape at a time into UTF-8 bytes at the end of the caller's string. Both
 * decoders take the letter after the backslash, answer one-letter escapes directly, and otherwise
 * read a fixed number of hex digits and hand the code point to AppendCodePoint. The position and
 * the output belong to the caller, so nothing is kept between calls. On an error the output is
 * untouched, and the returned message views a string literal, so it outlives the call.
 */
#include "text_escapes.h"

namespace quorvel::rules {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The value of the digits hex digits at text[at], if they are all there.
std::optional<std::uint32_t> ReadHex(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  std::uint32_t code = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    // Eight digits, the most a caller asks for, fill the 32 bits exactly, so this cannot overflow.
    code = code * 16 + static_cast<std::uint32_t>(digit);
  }
  return code;
}

bool IsHighSurrogate(std::uint32_t code) {
  return code >= 0xD800 && code <= 0xDBFF;
}

bool IsLowSurrogate(std::uint32_t code) {
  return code >= 0xDC00 && code <= 0xDFFF;
}

/// The character a one-letter escape stands for in both JSON and Python, or 0.
char SimpleEscape(char escaped) {
  switch (escaped) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    default:
      return 0;
  }
}

}  // namespace

void AppendCodePoint(std::string& out, std::uint32_t code) {
  // Replacing first keeps the branches below to values that fit in one to four bytes.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    // For example, 0xE9 gives 0xC3 then 0xA9.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::optional<std::string_view> DecodeJsonEscape(std::string_view text, std::size_t& at,
                                                 std::string& out) {
  if (at >= text.size()) return "a string does not end";
  const char escaped = text[at++];
  if (escaped == '"' || escaped == '\\' || escaped == '/') {
    out.push_back(escaped);
    return std::nullopt;
  }
  // 0 can mean "no match" because none of the simple escapes stands for NUL.
  if (const char simple = SimpleEscape(escaped)) {
    out.push_back(simple);
    return std::nullopt;
  }
  if (escaped != 'u') return "a bad escape in a string";
  auto code = ReadHex(text, at, 4);
  if (!code) return "a bad \\u escape";
  at += 4;
  // A surrogate pair is one code point; a surrogate alone is not text.
  if (IsHighSurrogate(*code) && text.substr(at, 2) == "\\u") {
    // The second escape is only peeked at: unless it is a low surrogate, the position stays before
    // it and the next call decodes it by itself.
    const auto low = ReadHex(text, at + 2, 4);
    if (low && IsLowSurrogate(*low)) {
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
      at += 6;
    }
  }
  AppendCodePoint(out, *code);
  return std::nullopt;
}

std::optional<std::string_view> DecodePythonEscape(std::string_view text, std::size_t& at,
                                                   std::string& out) {
  if (at >= text.size()) return "a string does not end";
  const char escaped = text[at++];
  std::size_t digits = 0;
  if (escaped == 'x') digits = 2;
  if (escaped == 'u') digits = 4;
  if (escaped == 'U') digits = 8;
  if (!digits) {
    const char simple = SimpleEscape(escaped);
    out.push_back(simple ? simple : escaped);
    return std::nullopt;
  }
  const auto code = ReadHex(text, at, digits);
  if (!code) return "a bad escape";
  at += digits;
  AppendCodePoint(out, *code);
  return std::nullopt;
}

}  // namespace quorvel::rules
