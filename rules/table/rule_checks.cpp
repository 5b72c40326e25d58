/*
 * Finds rules whose stated figures cannot hold together, such as a support above the coverage, and
 * takes them out of the table with a line number and a reason. Figures may be rounded, so a
 * mismatch between two of them counts only when it exceeds what their digits allow; that allowance
 * comes from the value itself or from its column. A quick test lets plainly consistent rows pass
 * before the detailed checks run. Rows are judged first and removed together at the end, because
 * the checks refer to the table and cache digits per column.
 */
#include "rule_checks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace quorvel::rules {

namespace {

/// Room for the rounding of a value that is stored as a double.
constexpr double kEpsilon = 1e-9;

/// Decimals past this many add nothing to a bound: its kEpsilon share is larger.
constexpr int kMaxDecimals = 10;

/// 0.5 * 10^-d: half a unit of the d-th decimal.
constexpr std::array<double, 18> kHalfUnit = {0.5,   0.05,  5e-3,  5e-4,  5e-5,  5e-6,
                                              5e-7,  5e-8,  5e-9,  5e-10, 5e-11, 5e-12,
                                              5e-13, 5e-14, 5e-15, 5e-16, 5e-17, 5e-18};

std::string Text(double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

/// The fewest decimals that write value (0.751: 3, 0.75: 2, 1: 0, 1e-07: 7), at most
/// kMaxDecimals. Cheaper than printing it, and exact wherever the bound depends on it.
int Decimals(double value) {
  const double magnitude = std::fabs(value);
  if (!std::isfinite(magnitude) || magnitude == 0) return 0;
  double scaled = magnitude;
  for (int decimals = 0; decimals < kMaxDecimals; ++decimals, scaled *= 10) {
    const double whole = std::round(scaled);
    // 0.751 scales to 7.51, 75.1 and 751, which is whole after three steps. The test for 0 keeps a
    // tiny value such as 1e-10 from passing as a whole number at the first step.
    if (whole != 0 && std::fabs(scaled - whole) <= kEpsilon * std::max(scaled, 1.0)) {
      return decimals;
    }
  }
  return kMaxDecimals;
}

// NaN stands for a figure the table lacks. Ordered comparisons with NaN are false, so many tests
// below skip missing figures without asking.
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

/// Whether two values, one or both rounded, lie further apart than tolerance allows. The
/// tolerance is only worked out when they differ by more than any tolerance could cover.
template <typename Tolerance>
bool Differ(double value, double expected, Tolerance tolerance) {
  // If either value is NaN the gap is NaN and the answer false. 0.67 against 2/3 leaves a gap of
  // 0.0033, within the 0.005 that two decimals allow.
  const double gap = std::fabs(value - expected);
  return gap > kEpsilon * std::max(1.0, std::fabs(value)) && gap > tolerance();
}

}  // namespace

FigureChecks::FigureChecks(const RuleTable& table) : table_(table) {
  // NaN equals nothing, itself included, so an unused slot cannot be taken for a stored value.
  decimals_seen_.fill({NAN, 0});
}

// Writes to a cache although it is const, so one object must not be used from several threads
// without a lock.
int FigureChecks::DecimalsOf(double value) const {
  // Printed values repeat (a log of two-decimal confidences has a hundred): remember the last
  // value of each of a few slots.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // Values such as 1 and 2 have only zeros in their low bits; the shifts bring higher bits down to
  // tell them apart. Values that share a slot just replace each other.
  auto& slot = decimals_seen_[(bits ^ (bits >> 29) ^ (bits >> 47)) % decimals_seen_.size()];
  if (slot.first != value) slot = {value, Decimals(value)};
  return slot.second;
}

const std::vector<double>& FigureChecks::Column(Figure figure) const {
  switch (figure) {
    case Figure::Support:
      return table_.stated_support;
    case Figure::Coverage:
      return table_.stated_coverage;
    case Figure::ConsequenceSupport:
      return table_.stated_consequence_support;
    // Needs Conf, Lift, Lev and Conv to have the same numbers as their entries in measures. The
    // tests against Figure::Conv below also need them to come before the other figures.
    default:
      return table_.measures[static_cast<std::size_t>(figure)];
  }
}

// Worked out once per column and kept, so the table must not change while this object is in use.
FigureChecks::ColumnDigits FigureChecks::DigitsOf(Figure figure) const {
  auto& cached = column_digits_[static_cast<std::size_t>(figure)];
  if (cached) return *cached;
  ColumnDigits digits;
  for (const double value : Column(figure)) {
    const int decimals = DecimalsOf(value);
    // Whole numbers and missing values tell nothing of the precision, and skipping them also keeps
    // zero out of the logarithm.
    if (decimals == 0) continue;
    // Counts digits from the first nonzero one: 0.751 has 3 decimals and a log10 floor of -1,
    // giving 3 - 1 + 1 = 3; 12.5 gives 1 + 1 + 1 = 3.
    const int significant =
        decimals + static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    digits.decimals = std::max(digits.decimals, decimals);
    digits.significant = std::max(digits.significant, std::clamp(significant, 1, 17));
  }
  if (figure <= Figure::Conv) {
    for (const std::uint8_t printed : table_.decimals[static_cast<std::size_t>(figure)]) {
      if (printed != RuleTable::kUnknownDecimals)
        digits.printed = std::max<int>(digits.printed, printed);
    }
  }
  cached = digits;
  return digits;
}

FigureChecks::ColumnDigits FigureChecks::DigitsOfMeasures() const {
  ColumnDigits all;
  for (const Figure figure : {Figure::Conf, Figure::Lift, Figure::Lev, Figure::Conv}) {
    const ColumnDigits digits = DigitsOf(figure);
    all.decimals = std::max(all.decimals, digits.decimals);
    all.significant = std::max(all.significant, digits.significant);
    all.printed = std::max(all.printed, digits.printed);
  }
  return all;
}

// How far the stated value may lie from the true one: half a unit of its last decimal, plus room
// for floating-point error. The column is indexed without a test, so callers get here only after a
// comparison that a missing figure fails.
double FigureChecks::Precision(Figure figure, Row row) const {
  const double value = Column(figure)[row];
  const double rounding = kEpsilon * std::max(1.0, std::fabs(value));
  if (figure <= Figure::Conv) {
    const auto& printed = table_.decimals[static_cast<std::size_t>(figure)];
    if (!printed.empty() && printed[row] != RuleTable::kUnknownDecimals) {
      // A log that trims trailing zeros ("1" for 1.00, "0.9" for 0.90) printed every value of
      // a column to its most decimals; a column of whole numbers, to the other measures' most.
      int decimals = std::max<int>(printed[row], DigitsOf(figure).printed);
      if (decimals == 0) decimals = DigitsOfMeasures().printed;
      // A "1" in a column printed to two decimals allows 0.005. The minimum keeps the index inside
      // the 18 entries.
      return kHalfUnit[std::min(decimals, 17)] + rounding;
    }
  }
  const int decimals = DecimalsOf(value);
  if (decimals > 0) return kHalfUnit[decimals] + rounding;
  // A whole number says nothing of its own precision ("1" may be "1.000" rounded from 0.9996):
  // the column's other values tell how its tool prints, else the other measures' (confidences
  // that are all 1 beside lifts printed to 15 digits).
  ColumnDigits digits = DigitsOf(figure);
  if (digits.significant == 0) digits = DigitsOfMeasures();
  // With only whole numbers to go by, assume rounding to the unit, 0.5 either way.
  if (digits.significant == 0) return kHalfUnit[0] + rounding;
  // Takes the wider of two readings: a fixed number of decimals or of significant digits. In a
  // column whose longest value is 0.751, a 1 allows max(0.0005, 1 * 0.005) = 0.005 and a 12 allows
  // 12 * 0.005 = 0.06.
  return std::max(kHalfUnit[digits.decimals],
                  std::max(1.0, std::fabs(value)) * kHalfUnit[digits.significant - 1]) +
         rounding;
}

// Returns the first reason found. An absent count takes part in no test, and a count equal to the
// premise count is possible, as with confidence 1.
std::optional<std::string> FigureChecks::ImpossibleCounts(Row row) const {
  const std::int64_t premise = table_.premise_count[row];
  const std::int64_t count = table_.count[row];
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

std::optional<std::string> FigureChecks::ImpossibleShares(Row row) const {
  const double conf = Stated(Column(Figure::Conf), row);
  const double support = Stated(table_.stated_support, row);
  const double coverage = Stated(table_.stated_coverage, row);
  if (auto error = OutsideShare("confidence", conf)) return error;
  if (auto error = OutsideShare("support", support)) return error;
  if (auto error = OutsideShare("coverage", coverage)) return error;
  if (auto error =
          OutsideShare("consequence support", Stated(table_.stated_consequence_support, row)))
    return error;
  // The plain comparison comes first because Precision costs more. With two decimals, support 0.34
  // over coverage 0.33 passes, as both may stand for 0.335; 0.35 over 0.33 does not, since 0.345
  // is above 0.335.
  if (support > coverage + kEpsilon &&
      support - Precision(Figure::Support, row) > coverage + Precision(Figure::Coverage, row)) {
    return "support " + Text(support) + " is above the coverage " + Text(coverage);
  }
  return std::nullopt;
}

std::optional<std::string> FigureChecks::ImpossibleMeasures(Row row) const {
  const double lift = Stated(Column(Figure::Lift), row);
  const double lev = Stated(Column(Figure::Lev), row);
  const double conv = Stated(Column(Figure::Conv), row);
  if (lift < -kEpsilon) return "lift " + Text(lift) + " is below 0";
  // lift = conf / consequence support, and that support is at most 1: lift is at least conf.
  const double conf = Stated(Column(Figure::Conf), row);
  // Lift is raised and confidence lowered by their precision before the verdict. Lift 0.52 beside
  // confidence 0.75 is reported, as 0.525 is still below 0.745.
  if (lift < conf && lift + Precision(Figure::Lift, row) < conf - Precision(Figure::Conf, row)) {
    return "lift " + Text(lift) + " is below the confidence " + Text(conf);
  }
  if (conv < -kEpsilon) return "conviction " + Text(conv) + " is below 0";
  // Leverage is the joint support minus the product of the two sides' supports. Its extremes come
  // at supports of 0.5: sides that always occur together give 0.5 - 0.25, sides that never do give
  // 0 - 0.25.
  if (std::fabs(lev) > 0.25 + kEpsilon) {
    return "leverage " + Text(lev) + " is outside -0.25 to 0.25";
  }
  return std::nullopt;
}

std::optional<std::string> FigureChecks::ConfDisagreement(Row row) const {
  const double conf = Stated(Column(Figure::Conf), row);
  if (std::isnan(conf)) return std::nullopt;
  const std::int64_t premise = table_.premise_count[row];
  const std::int64_t count = table_.count[row];
  // SPMF states no premise count: its reader takes count / conf, which agrees by construction.
  const bool counts = premise != RuleTable::kAbsentCount && count != RuleTable::kAbsentCount &&
                      table_.SourceOf(row) != InputFormat::Spmf;
  if (counts && premise > 0) {
    const double share = static_cast<double>(count) / static_cast<double>(premise);
    // The counts are taken as exact, so only the confidence's rounding matters. 2 of 3 agrees with
    // 0.67 but not with 0.75, where the gap of 0.083 is far above 0.005.
    if (Differ(conf, share, [&] { return Precision(Figure::Conf, row); })) {
      return "confidence " + Text(conf) +
             " does not match count / premise count = " + std::to_string(count) + " / " +
             std::to_string(premise);
    }
  }
  // Counts taken from the supports (count = support * N, premise count = coverage * N) give
  // support / coverage as their confidence, whatever N is.
  const double support = Stated(table_.stated_support, row);
  const double coverage = Stated(table_.stated_coverage, row);
  if (!std::isnan(support) && coverage > 0) {
    const double share = support / coverage;
    // The largest shift of the quotient with support too low and coverage too high by their
    // errors. For 0.12 / 0.16 = 0.75 at two decimals it is (0.005 + 0.75 * 0.005) / 0.155 = 0.056,
    // plus the confidence's own 0.005. kEpsilon keeps the divisor positive when the error reaches
    // the coverage itself.
    const auto tolerance = [&] {
      const double coverage_error = Precision(Figure::Coverage, row);
      return Precision(Figure::Conf, row) +
             (Precision(Figure::Support, row) + share * coverage_error) /
                 std::max(coverage - coverage_error, kEpsilon);
    };
    if (Differ(conf, share, tolerance)) {
      return "confidence " + Text(conf) + " does not match support / coverage = " + Text(support) +
             " / " + Text(coverage);
    }
  }
  return std::nullopt;
}

std::optional<std::string> FigureChecks::SupportDisagreement(
    Row row, std::optional<std::int64_t> dataset_size) const {
  if (!dataset_size || *dataset_size <= 0) return std::nullopt;
  const auto size = static_cast<double>(*dataset_size);
  const double support = Stated(table_.stated_support, row);
  const double coverage = Stated(table_.stated_coverage, row);
  const std::int64_t count = table_.count[row];
  const std::int64_t premise = table_.premise_count[row];
  constexpr std::int64_t kAbsent = RuleTable::kAbsentCount;
  // Support 0.12 with count 7 fits N = 60 (0.1167, gap 0.0033) but not N = 50 (0.14, gap 0.02).
  if (!std::isnan(support) && count != kAbsent &&
      Differ(support, static_cast<double>(count) / size,
             [&] { return Precision(Figure::Support, row); })) {
    return "support " + Text(support) + " does not match count / N = " + std::to_string(count) +
           " / " + std::to_string(*dataset_size);
  }
  if (!std::isnan(coverage) && premise != kAbsent &&
      Differ(coverage, static_cast<double>(premise) / size,
             [&] { return Precision(Figure::Coverage, row); })) {
    return "coverage " + Text(coverage) +
           " does not match premise count / N = " + std::to_string(premise) + " / " +
           std::to_string(*dataset_size);
  }
  // A support beside a premise count but no coverage: the coverage is premise count / N.
  if (!std::isnan(support) && std::isnan(coverage) && premise != kAbsent) {
    // A rule cannot hold more often than its premise, so this share is a ceiling and only a
    // support above it is reported.
    const double share = static_cast<double>(premise) / size;
    if (support > share + kEpsilon && support - Precision(Figure::Support, row) > share) {
      return "support " + Text(support) +
             " is above premise count / N = " + std::to_string(premise) + " / " +
             std::to_string(*dataset_size);
    }
  }
  return std::nullopt;
}

std::optional<std::string> FigureChecks::LiftDisagreement(Row row) const {
  const double lift = Stated(Column(Figure::Lift), row);
  const double conf = Stated(Column(Figure::Conf), row);
  const double consequence = Stated(table_.stated_consequence_support, row);
  // The negated test also catches NaN, so a missing consequence support ends here, as does a zero
  // that would be divided by.
  if (std::isnan(lift) || std::isnan(conf) || !(consequence > 0)) return std::nullopt;
  // Each of the three was rounded: conf / consequence carries both roundings.
  const double expected = conf / consequence;
  // Worst case of a confidence stated too low and a consequence support stated too high. For 0.75
  // / 0.25 = 3 at two decimals: 0.005 / 0.25 = 0.02, plus 0.755 * 0.005 / (0.25 * 0.245) = 0.062,
  // so about 0.082 before the lift's own precision.
  const auto tolerance = [&] {
    const double conf_error = Precision(Figure::Conf, row);
    const double consequence_error = Precision(Figure::ConsequenceSupport, row);
    return Precision(Figure::Lift, row) + conf_error / consequence +
           (conf + conf_error) * consequence_error /
               (consequence * std::max(consequence - consequence_error, kEpsilon));
  };
  if (Differ(lift, expected, tolerance)) {
    return "lift " + Text(lift) +
           " does not match confidence / consequence support = " + Text(conf) + " / " +
           Text(consequence);
  }
  return std::nullopt;
}

// A fast way out that needs no precisions. True must mean that none of the detailed checks would
// report the row, so a check added there needs its counterpart here; false only means that the
// detailed checks have to decide.
bool FigureChecks::ClearlyPossible(Row row, std::optional<std::int64_t> dataset_size) const {
  const auto near = [](double value, double expected) {
    return std::fabs(value - expected) <= kEpsilon * std::max(1.0, std::fabs(value));
  };
  // Written as a negation so that NaN, a missing figure, passes.
  const auto share = [](double value) { return !(value < -kEpsilon || value > 1 + kEpsilon); };
  const double conf = Stated(Column(Figure::Conf), row);
  const double lift = Stated(Column(Figure::Lift), row);
  const double support = Stated(table_.stated_support, row);
  const double coverage = Stated(table_.stated_coverage, row);
  const double consequence = Stated(table_.stated_consequence_support, row);
  if (!share(conf) || !share(support) || !share(coverage) || !share(consequence)) return false;
  if (support > coverage + kEpsilon || lift < -kEpsilon || lift < conf) return false;
  const double lev = Stated(Column(Figure::Lev), row);
  const double conv = Stated(Column(Figure::Conv), row);
  if (conv < -kEpsilon || std::fabs(lev) > 0.25 + kEpsilon) return false;
  const std::int64_t premise = table_.premise_count[row];
  const std::int64_t count = table_.count[row];
  constexpr std::int64_t kAbsent = RuleTable::kAbsentCount;
  if (count != kAbsent && (count < 0 || (premise != kAbsent && count > premise))) return false;
  if (premise != kAbsent && premise < 0) return false;
  if (!std::isnan(conf) && count != kAbsent && premise > 0 &&
      !near(conf, static_cast<double>(count) / static_cast<double>(premise))) {
    return false;
  }
  if (!std::isnan(conf) && !std::isnan(support) && coverage > 0 &&
      !near(conf, support / coverage)) {
    return false;
  }
  if (!std::isnan(lift) && !std::isnan(conf) && consequence > 0 &&
      !near(lift, conf / consequence)) {
    return false;
  }
  if (!dataset_size) return true;
  const auto size = static_cast<double>(*dataset_size);
  if (!std::isnan(support) && count != kAbsent && !near(support, static_cast<double>(count) / size))
    return false;
  if (!std::isnan(coverage) && premise != kAbsent &&
      !near(coverage, static_cast<double>(premise) / size))
    return false;
  return std::isnan(support) || !std::isnan(coverage) || premise == kAbsent ||
         support <= static_cast<double>(premise) / size + kEpsilon;
}

std::optional<std::string> FigureChecks::Impossible(
    Row row, std::optional<std::int64_t> dataset_size) const {
  if (ClearlyPossible(row, dataset_size)) return std::nullopt;
  // The stated shares first: a count that a reader took from them (SPMF's premise count is
  // count / conf) would name the wrong figure.
  if (auto error = ImpossibleShares(row)) return error;
  if (auto error = ImpossibleMeasures(row)) return error;
  if (auto error = CountAndSizeChecks(row, dataset_size)) return error;
  return LiftDisagreement(row);
}

// Without derived, only the checks that depend on the size run. With it, the counts are also
// tested against each other and against the confidence.
std::optional<std::string> FigureChecks::ImpossibleUnderSize(
    Row row, std::optional<std::int64_t> dataset_size, bool derived) const {
  if (!derived) return SupportDisagreement(row, dataset_size);
  if (ClearlyPossible(row, dataset_size)) return std::nullopt;
  return CountAndSizeChecks(row, dataset_size);
}

// Counts come first, so that a negative count is named as such and not as the mismatch of a
// quotient built on it.
std::optional<std::string> FigureChecks::CountAndSizeChecks(
    Row row, std::optional<std::int64_t> dataset_size) const {
  if (auto error = ImpossibleCounts(row)) return error;
  if (auto error = ConfDisagreement(row)) return error;
  return SupportDisagreement(row, dataset_size);
}

namespace {

// Closes the gaps in place: keep {1, 0, 1} turns {a, b, c} into {a, c}. kept never runs ahead of
// row, so no value is overwritten before it is read. A column must be empty, and then stays so, or
// have one value per flag.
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

namespace {

/// Leaves out the rules for which reason_of names a reason, and returns their lines.
template <typename ReasonOf>
std::vector<BadLine> DropRules(RuleTable& table, ReasonOf reason_of) {
  std::vector<BadLine> dropped;
  std::vector<bool> keep;
  for (Row row = 0; row < table.size(); ++row) {
    auto reason = reason_of(row);
    if (!reason) continue;
    if (keep.empty()) keep.assign(table.size(), true);
    keep[row] = false;
    const auto& lines = table.read_line.empty() ? table.line : table.read_line;
    dropped.push_back({lines[row], std::move(*reason)});
  }
  // Waits until the loop is over: removing rows earlier would shift the row numbers and change the
  // table under reason_of.
  if (!dropped.empty()) KeepRows(table, keep);
  return dropped;
}

}  // namespace

std::vector<BadLine> DropImpossibleRules(RuleTable& table) {
  const FigureChecks checks(table);
  return DropRules(table, [&](Row row) { return checks.Impossible(row); });
}

std::vector<BadLine> DropRulesImpossibleUnderSize(RuleTable& table, std::int64_t dataset_size,
                                                  const std::vector<bool>& derived) {
  const FigureChecks checks(table);
  return DropRules(table, [&](Row row) {
    // An empty derived marks no row as derived; otherwise it needs a flag for each row.
    return checks.ImpossibleUnderSize(row, dataset_size, !derived.empty() && derived[row]);
  });
}

// keep needs one flag per row. Item runs vary in length, so they are rebuilt in new vectors while
// the table's own still serve Premise and Consequence.
void KeepRows(RuleTable& table, const std::vector<bool>& keep) {
  std::vector<std::uint32_t> offsets{0};
  std::vector<ItemId> items;
  for (Row row = 0; row < table.size(); ++row) {
    if (!keep[row]) continue;
    for (const auto side : {table.Premise(row), table.Consequence(row)}) {
      items.insert(items.end(), side.begin(), side.end());
      // Two offsets per kept row follow the leading 0: a first rule with two premise items and one
      // consequence item gives 0, 2, 3.
      offsets.push_back(static_cast<std::uint32_t>(items.size()));
    }
  }
  table.items = std::move(items);
  table.item_offset = std::move(offsets);
  // Each per-row column has to be cut down here; one left out would pair the kept rules with
  // values of other rows.
  KeepValues(table.rule_number, keep);
  KeepValues(table.line, keep);
  KeepValues(table.read_line, keep);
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
