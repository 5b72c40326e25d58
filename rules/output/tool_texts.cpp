#include "tool_texts.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace quorvel::rules {

namespace {

/// A finite number as d.ddd × 10^exponent: its sign, its significant digits and the exponent.
struct Digits {
  bool negative = false;
  char digits[24] = {};
  std::size_t count = 0;
  int exponent = 0;
};

/// The digits of value: the shortest that read back, or `significant` of them with trailing
/// zeros dropped.
Digits DigitsOf(double value, std::optional<int> significant = std::nullopt) {
  char text[40];
  const auto result =
      significant ? std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                  *significant - 1)
                  : std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  const std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
  Digits d;
  std::size_t at = 0;
  d.negative = written[0] == '-';
  if (d.negative) ++at;
  const std::size_t e = written.find('e');
  for (; at < e; ++at) {
    if (written[at] != '.') d.digits[d.count++] = written[at];
  }
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  std::from_chars(written.data() + e + (written[e + 1] == '+' ? 2 : 1), written.end(), d.exponent);
  return d;
}

/// "123.45", "0.00012"; at least min_fraction digits after the point (zeros), none without
/// a point.
void AppendFixed(std::string& out, const Digits& d, std::size_t min_fraction) {
  if (d.negative) out.push_back('-');
  const std::string_view digits(d.digits, d.count);
  std::string_view fraction;
  if (d.exponent < 0) {
    out.append("0");
    fraction = digits;
  } else {
    const auto whole = static_cast<std::size_t>(d.exponent) + 1;
    out.append(digits.substr(0, whole));
    if (whole > digits.size()) out.append(whole - digits.size(), '0');
    if (whole < digits.size()) fraction = digits.substr(whole);
  }
  const std::size_t zeros = d.exponent < 0 ? static_cast<std::size_t>(-d.exponent - 1) : 0;
  if (fraction.empty() && min_fraction == 0) return;
  out.push_back('.');
  out.append(zeros, '0');
  out.append(fraction);
  if (zeros + fraction.size() < min_fraction) {
    out.append(min_fraction - zeros - fraction.size(), '0');
  }
}

/// How a tool writes the exponent of a number.
struct ExponentStyle {
  char letter = 'e';
  bool plus = true;              ///< "e+05" rather than "e5"
  std::size_t min_digits = 2;    ///< "e-05" rather than "e-5"
  std::size_t min_fraction = 0;  ///< "1.0E-4" rather than "1E-4"
};

void AppendExponent(std::string& out, const Digits& d, const ExponentStyle& style) {
  if (d.negative) out.push_back('-');
  out.push_back(d.digits[0]);
  const std::string_view fraction(d.digits + 1, d.count - 1);
  if (!fraction.empty() || style.min_fraction) out.push_back('.');
  out.append(fraction);
  if (fraction.size() < style.min_fraction) out.append(style.min_fraction - fraction.size(), '0');
  out.push_back(style.letter);
  if (d.exponent < 0) {
    out.push_back('-');
  } else if (style.plus) {
    out.push_back('+');
  }
  const std::string exponent = std::to_string(std::abs(d.exponent));
  if (exponent.size() < style.min_digits) out.append(style.min_digits - exponent.size(), '0');
  out.append(exponent);
}

/// inf, nan and their kin in a tool's words; false for a finite value.
bool AppendNonFinite(std::string& out, double value, std::string_view infinity,
                     std::string_view nan) {
  if (std::isnan(value)) {
    out.append(nan);
  } else if (std::isinf(value)) {
    if (value < 0) out.push_back('-');
    out.append(infinity);
  } else {
    return false;
  }
  return true;
}

/// The character at text[i] as Python's repr writes it inside quote; returns the bytes it
/// took. Controls are escaped: the ASCII ones and U+0080 to U+009F (C2 80 to C2 9F in UTF-8).
std::size_t AppendPythonCharacter(std::string& out, std::string_view text, std::size_t i,
                                  char quote) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const char c = text[i];
  if (c == quote || c == '\\') {
    out.push_back('\\');
    out.push_back(c);
    return 1;
  }
  const std::string_view named = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : "";
  if (!named.empty()) {
    out.append(named);
    return 1;
  }
  const bool c1 =
      byte(i) == 0xC2 && i + 1 < text.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F;
  if (byte(i) >= 0x20 && byte(i) != 0x7F && !c1) {
    out.push_back(c);  // bytes that are not UTF-8 too: Python's str could not hold them
    return 1;
  }
  const unsigned char code = c1 ? byte(i + 1) : byte(i);
  const char escaped[] = {'\\', 'x', kHex[code >> 4], kHex[code & 15]};
  out.append(escaped, sizeof escaped);
  return c1 ? 2 : 1;
}

std::size_t DecimalWidth(std::size_t number) {
  return std::to_string(number).size();
}

}  // namespace

void AppendRNumber(std::string& out, double value) {
  if (AppendNonFinite(out, value, "Inf", "NaN")) return;
  if (value == 0) {
    out.push_back('0');  // -0 as well
    return;
  }
  const Digits d = DigitsOf(value, 15);
  // R takes the fixed notation unless the exponent one is narrower.
  const std::size_t sign = d.negative ? 1 : 0;
  const std::size_t whole = d.exponent >= 0 ? static_cast<std::size_t>(d.exponent) + 1 : 1;
  const auto fraction =
      static_cast<std::size_t>(std::max(0, static_cast<int>(d.count) - 1 - d.exponent));
  const std::size_t fixed_width = sign + whole + (fraction ? fraction + 1 : 0);
  const std::size_t exponent_digits =
      std::max<std::size_t>(2, DecimalWidth(static_cast<std::size_t>(std::abs(d.exponent))));
  const std::size_t exponent_width = sign + (d.count > 1 ? d.count + 1 : 1) + 2 + exponent_digits;
  if (fixed_width <= exponent_width) {
    AppendFixed(out, d, 0);
  } else {
    AppendExponent(out, d, {});
  }
}

void AppendPythonFloat(std::string& out, double value) {
  if (AppendNonFinite(out, value, "inf", "nan")) return;
  const Digits d = DigitsOf(value);
  if (d.exponent < -4 || d.exponent >= 16) {
    AppendExponent(out, d, {});
  } else {
    AppendFixed(out, d, 1);
  }
}

void AppendPythonFixed3(std::string& out, double value) {
  if (AppendNonFinite(out, value, "inf", "nan")) return;
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  out.append(text, result.ptr);
}

void AppendJavaDouble(std::string& out, double value) {
  if (AppendNonFinite(out, value, "Infinity", "NaN")) return;
  const Digits d = DigitsOf(value);
  if (value != 0 && (d.exponent < -3 || d.exponent >= 7)) {
    AppendExponent(out, d, {'E', false, 1, 1});
  } else {
    AppendFixed(out, d, 1);
  }
}

void AppendPythonString(std::string& out, std::string_view text) {
  const bool double_quoted =
      text.find('\'') != std::string_view::npos && text.find('"') == std::string_view::npos;
  const char quote = double_quoted ? '"' : '\'';
  out.push_back(quote);
  for (std::size_t i = 0; i < text.size();) i += AppendPythonCharacter(out, text, i, quote);
  out.push_back(quote);
}

}  // namespace quorvel::rules
