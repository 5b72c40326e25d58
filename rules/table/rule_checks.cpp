#include "rule_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quorvel::rules {

namespace {

/// Room for the rounding of a value that is stored as a double.
constexpr double kEpsilon = 1e-9;

std::string Text(double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

/// The decimals of value as the shortest text that reads back to it ("0.88": 2, "1e-07": 7).
int ShortestDecimals(double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return 0;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t exponent = text.find('e');
  const std::string_view mantissa = text.substr(0, exponent);
  const std::size_t point = mantissa.find('.');
  int decimals =
      point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  if (exponent != std::string_view::npos) decimals -= std::atoi(text.data() + exponent + 1);
  return std::max(decimals, 0);
}

/// Half a unit of the last printed decimal: how far a printed value may stand from the one it
/// was rounded from. The miner's log says how many decimals it printed; for other files the
/// value's own shortest text tells ("0.440" was read as 0.44, so the bound is looser).
double Precision(double value, std::uint8_t printed) {
  const int decimals = printed != RuleTable::kUnknownDecimals ? printed : ShortestDecimals(value);
  return 0.5 * std::pow(10.0, -std::min(decimals, 17)) + kEpsilon * std::max(1.0, std::fabs(value));
}

double Precision(const RuleTable& table, Row row, Measure measure, double value) {
  const auto& decimals = table.decimals[static_cast<std::size_t>(measure)];
  return Precision(value, decimals.empty() ? RuleTable::kUnknownDecimals : decimals[row]);
}

double Stated(const std::vector<double>& column, Row row) {
  return column.empty() ? NAN : column[row];
}

/// A share of the dataset (a confidence or a support) outside [0, 1].
std::optional<std::string> OutsideShare(const char* name, double value) {
  if (std::isnan(value)) return std::nullopt;
  if (value < -kEpsilon) return std::string(name) + " " + Text(value) + " is below 0";
  if (value > 1 + kEpsilon) return std::string(name) + " " + Text(value) + " is above 1";
  return std::nullopt;
}

std::optional<std::string> ImpossibleCounts(const RuleTable& table, Row row) {
  const std::int64_t premise = table.premise_count[row];
  const std::int64_t count = table.count[row];
  constexpr std::int64_t kAbsent = RuleTable::kAbsentCount;
  if (count != kAbsent && count < 0) return "the count " + std::to_string(count) + " is below 0";
  if (premise != kAbsent && premise < 0)
    return "the premise count " + std::to_string(premise) + " is below 0";
  if (count != kAbsent && premise != kAbsent && count > premise) {
    return "the count " + std::to_string(count) + " is above the premise count " +
           std::to_string(premise);
  }
  return std::nullopt;
}

std::optional<std::string> ImpossibleShares(const RuleTable& table, Row row) {
  const double conf = Stated(table.measures[static_cast<std::size_t>(Measure::Conf)], row);
  const double support = Stated(table.stated_support, row);
  const double coverage = Stated(table.stated_coverage, row);
  if (auto error = OutsideShare("confidence", conf)) return error;
  if (auto error = OutsideShare("support", support)) return error;
  if (auto error = OutsideShare("coverage", coverage)) return error;
  if (auto error =
          OutsideShare("consequence support", Stated(table.stated_consequence_support, row)))
    return error;
  if (support > coverage + kEpsilon) {
    return "support " + Text(support) + " is above the coverage " + Text(coverage);
  }
  return std::nullopt;
}

std::optional<std::string> ImpossibleMeasures(const RuleTable& table, Row row) {
  const double lift = Stated(table.measures[static_cast<std::size_t>(Measure::Lift)], row);
  const double lev = Stated(table.measures[static_cast<std::size_t>(Measure::Lev)], row);
  const double conv = Stated(table.measures[static_cast<std::size_t>(Measure::Conv)], row);
  if (lift < -kEpsilon) return "lift " + Text(lift) + " is below 0";
  // lift = conf / consequence support, and that support is at most 1: lift is at least conf.
  const double conf = Stated(table.measures[static_cast<std::size_t>(Measure::Conf)], row);
  if (lift + Precision(table, row, Measure::Lift, lift) <
      conf - Precision(table, row, Measure::Conf, conf)) {
    return "lift " + Text(lift) + " is below the confidence " + Text(conf);
  }
  if (conv < -kEpsilon) return "conviction " + Text(conv) + " is below 0";
  if (std::fabs(lev) > 0.25 + kEpsilon) {
    return "leverage " + Text(lev) + " is outside -0.25 to 0.25";
  }
  return std::nullopt;
}

/// A stated measure that does not follow from the counts or supports it comes from.
std::optional<std::string> Disagreement(const RuleTable& table, Row row,
                                        std::optional<std::int64_t> dataset_size) {
  const double conf = Stated(table.measures[static_cast<std::size_t>(Measure::Conf)], row);
  const std::int64_t premise = table.premise_count[row];
  const std::int64_t count = table.count[row];
  // SPMF states no premise count: its reader takes count / conf, which agrees by construction.
  const bool counts = premise != RuleTable::kAbsentCount && count != RuleTable::kAbsentCount &&
                      table.SourceOf(row) != InputFormat::Spmf;
  if (!std::isnan(conf) && counts && premise > 0) {
    const double share = static_cast<double>(count) / static_cast<double>(premise);
    if (std::fabs(conf - share) > Precision(table, row, Measure::Conf, conf)) {
      return "confidence " + Text(conf) +
             " does not match count / premise count = " + std::to_string(count) + " / " +
             std::to_string(premise);
    }
  }
  const double support = Stated(table.stated_support, row);
  if (dataset_size && *dataset_size > 0 && !std::isnan(support) &&
      count != RuleTable::kAbsentCount) {
    const double share = static_cast<double>(count) / static_cast<double>(*dataset_size);
    if (std::fabs(support - share) > Precision(support, RuleTable::kUnknownDecimals)) {
      return "support " + Text(support) + " does not match count / N = " + std::to_string(count) +
             " / " + std::to_string(*dataset_size);
    }
  }
  const double lift = Stated(table.measures[static_cast<std::size_t>(Measure::Lift)], row);
  const double consequence = Stated(table.stated_consequence_support, row);
  if (!std::isnan(lift) && !std::isnan(conf) && consequence > 0) {
    // Each of the three was rounded: conf / consequence carries both roundings.
    const double expected = conf / consequence;
    const double conf_error = Precision(table, row, Measure::Conf, conf);
    const double consequence_error = Precision(consequence, RuleTable::kUnknownDecimals);
    const double tolerance =
        Precision(table, row, Measure::Lift, lift) + conf_error / consequence +
        (conf + conf_error) * consequence_error /
            (consequence * std::max(consequence - consequence_error, kEpsilon));
    if (std::fabs(lift - expected) > tolerance) {
      return "lift " + Text(lift) +
             " does not match confidence / consequence support = " + Text(conf) + " / " +
             Text(consequence);
    }
  }
  return std::nullopt;
}

template <typename Value>
void KeepValues(std::vector<Value>& column, const std::vector<bool>& keep) {
  if (column.empty()) return;
  std::size_t kept = 0;
  for (std::size_t row = 0; row < keep.size(); ++row) {
    if (keep[row]) column[kept++] = column[row];
  }
  column.resize(kept);
}

}  // namespace

std::optional<std::string> ImpossibleFigure(const RuleTable& table, Row row,
                                            std::optional<std::int64_t> dataset_size) {
  // The stated shares first: a count that a reader took from them (SPMF's premise count is
  // count / conf) would name the wrong figure.
  if (auto error = ImpossibleShares(table, row)) return error;
  if (auto error = ImpossibleMeasures(table, row)) return error;
  if (auto error = ImpossibleCounts(table, row)) return error;
  return Disagreement(table, row, dataset_size);
}

std::vector<BadLine> DropImpossibleRules(RuleTable& table,
                                         std::optional<std::int64_t> dataset_size) {
  std::vector<BadLine> dropped;
  std::vector<bool> keep;
  for (Row row = 0; row < table.size(); ++row) {
    auto reason = ImpossibleFigure(table, row, dataset_size);
    if (!reason) continue;
    if (keep.empty()) keep.assign(table.size(), true);
    keep[row] = false;
    dropped.push_back({table.line[row], std::move(*reason)});
  }
  if (!dropped.empty()) KeepRows(table, keep);
  return dropped;
}

void KeepRows(RuleTable& table, const std::vector<bool>& keep) {
  std::vector<std::uint32_t> offsets{0};
  std::vector<ItemId> items;
  for (Row row = 0; row < table.size(); ++row) {
    if (!keep[row]) continue;
    for (const auto side : {table.Premise(row), table.Consequence(row)}) {
      items.insert(items.end(), side.begin(), side.end());
      offsets.push_back(static_cast<std::uint32_t>(items.size()));
    }
  }
  table.items = std::move(items);
  table.item_offset = std::move(offsets);
  KeepValues(table.rule_number, keep);
  KeepValues(table.line, keep);
  KeepValues(table.premise_count, keep);
  KeepValues(table.count, keep);
  for (auto& column : table.measures) KeepValues(column, keep);
  for (auto& column : table.decimals) KeepValues(column, keep);
  KeepValues(table.lev_count, keep);
  KeepValues(table.ranked_by, keep);
  KeepValues(table.row_source, keep);
  KeepValues(table.stated_support, keep);
  KeepValues(table.stated_coverage, keep);
  KeepValues(table.stated_consequence_support, keep);
  table.NumberItemsByFirstUse();
}

}  // namespace quorvel::rules
