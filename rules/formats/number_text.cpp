/*
 * Converts number text from rule files to doubles and 64-bit integers, and computed doubles to
 * whole counts. ParseDecimal keeps two outcomes apart: NaN for a value written as missing, nullopt
 * for malformed text, which makes the SPMF reader refuse the line.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace quorvel::rules {

std::optional<double> ParseDecimal(std::string_view text) {
  // std::from_chars accepts no leading plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text == "NA" || text == "null" || text == "None") {
    return std::numeric_limits<double>::quiet_NaN();
  }
  char buffer[64];
  if (text.find(',') != std::string_view::npos) {
    // A decimal comma: only one, and only where no point is.
    if (text.size() > sizeof buffer || text.find('.') != std::string_view::npos ||
        text.find(',') != text.rfind(',')) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = text[i] == ',' ? '.' : text[i];
    text = std::string_view(buffer, text.size());
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  // from_chars leaves value unmodified here, so returning it would turn "1e999" into 0; strtod
  // gives infinity, and needs the terminated copy.
  if (error == std::errc::result_out_of_range) {
    // A value beyond the range of a double is as good as infinite (or zero).
    return std::strtod(std::string(text).c_str(), nullptr);
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseWhole(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> NearInteger(double value) {
  // Below 2^53 (about 9.007e15) a double holds whole numbers exactly, so the cast loses nothing.
  // NaN, which DeriveCounts passes for a missing support, ends here too.
  if (!std::isfinite(value) || std::fabs(value) > 9e15) return std::nullopt;
  const double rounded = std::round(value);
  // 0.29 * 100 is 28.999999999999996 and gives 29; 3.33 gives nothing.
  if (std::fabs(value - rounded) > 1e-6) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

}  // namespace quorvel::rules
