#include "support_ratio.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "errors.h"
#include "int_conversion.h"
#include "token_classes.h"
#include "tokenizer.h"

namespace quorvel {

namespace {

constexpr int kSignificantDigits = 15;

/// Dividing a count by a dataset size of 0 is an error, as the floating-point unit would trap it:
/// no infinite or undefined ratio is ever stored.
double Divide(std::int32_t count, std::int32_t dataset_size) {
  if (dataset_size == 0) {
    throw QuorvelError(count == 0 ? "Invalid floating point operation"
                                  : "Floating point division by zero");
  }
  return static_cast<double>(count) / static_cast<double>(dataset_size);
}

/// The support count of a token line, when it is one. Items may begin with a digit (1986=1,
/// 4th=1): such a token is no count and is skipped.
std::optional<std::int32_t> SupportCount(std::string_view t) {
  if (!IsSupportCountToken(t)) return std::nullopt;
  return TryStrToInt(t);
}

/// Raises the error that the division of the first support count raises, if any; the command
/// fails before it writes anything.
void CheckDivisions(const LineBuffer& tokens, std::int32_t dataset_size) {
  if (dataset_size != 0) return;
  const std::size_t n = tokens.Count();
  for (std::size_t i = 0; i < n; ++i)
    if (const auto count = SupportCount(tokens.Line(static_cast<std::int64_t>(i))))
      Divide(*count, dataset_size);
}

void BuildRatioLine(std::string& line, std::string_view rule_line, double ratio,
                    char decimal_separator) {
  line.assign(rule_line);
  line.append(" RC: ").append(FormatGeneral(ratio, decimal_separator));
}

}  // namespace

std::string FormatGeneral(double value, char decimal_separator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0.0) return "0";  // negative zero too

  // d.ddddddddddddddde[+-]x, rounded to 15 significant digits; locale-independent.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value),
                                    std::chars_format::scientific, kSignificantDigits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e_at = text.find('e');
  std::string digits;
  digits += text[0];
  digits.append(text.substr(2, e_at - 2));
  const int exponent = std::atoi(std::string(text.substr(e_at + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = value < 0 ? "-" : "";
  if (exponent >= -4 && exponent < kSignificantDigits) {
    if (exponent < 0) {
      out.append("0").append(1, decimal_separator);
      out.append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    } else {
      const std::size_t integer_digits = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= integer_digits) {
        out.append(digits).append(integer_digits - digits.size(), '0');
      } else {
        out.append(digits, 0, integer_digits).append(1, decimal_separator);
        out.append(digits, integer_digits);
      }
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) out.append(1, decimal_separator).append(digits, 1);
    out.append("E");
    if (exponent < 0) out.append("-");
    out.append(std::to_string(std::abs(exponent)));
  }
  return out;
}

void SupportRatio(Workspace& ws, std::string_view dataset_size_text, char decimal_separator) {
  const std::int32_t dataset_size = StrToInt(dataset_size_text);
  const LineBuffer& tokens = ws.memo_buffer;
  CheckDivisions(tokens, dataset_size);
  ws.memo_result.Add("");
  ws.memo_result.Add("=Freq. Confidence=");
  // At most a line per rule: room for the rule lines and their ratios at once.
  const LineBuffer& log = ws.analysed_log;
  const std::size_t rules = log.Count();
  ws.memo_result.Reserve(log.GetText().size() + rules * 24, rules);
  // Each token line takes the rule of the last marker before it (-1 before the first one, which
  // is never printed). Rule numbers never decrease along memo_buffer, so printing a rule's first
  // ratio when its number differs from the last printed one prints each rule once.
  std::int32_t rule = -1;
  std::int32_t last_printed = -1;
  std::string line;
  const std::size_t n = tokens.Count();
  for (std::size_t i = 0; i < n; ++i) {
    ws.CheckStop();
    const std::string_view t = tokens.Line(static_cast<std::int64_t>(i));
    if (IsRuleMarker(t)) rule = RuleNumberOf(t);
    const auto count = SupportCount(t);
    if (!count || rule == last_printed) continue;
    BuildRatioLine(line, log.Line(rule), Divide(*count, dataset_size), decimal_separator);
    ws.memo_result.Add(line);
    last_printed = rule;
  }
}

}  // namespace quorvel
