#include "consequence_counts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <limits>
#include <span>

#include "rule_checks.h"

namespace quorvel::rules {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
/// The miner rounds half up; a relative 1e-9 more on each end covers floating-point error.
constexpr double kWiden = 1e-9;

/// The items of a set in canonical order: sorted, each once.
void Canonical(std::span<const ItemId> items, std::vector<ItemId>& out) {
  out.assign(items.begin(), items.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

std::uint64_t HashOf(const std::vector<ItemId>& items) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ items.size();
  for (const ItemId id : items) {
    std::uint64_t z = hash + id + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    hash = z ^ (z >> 31);
  }
  return hash;
}

/// Item-set hashes to set indices: open addressing with linear probing in one flat array, as a
/// million lookups into node-based maps cost a cache miss each.
class SetIndex {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  explicit SetIndex(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.assign(capacity, {0, kNone});
    mask_ = capacity - 1;
  }
  /// The index stored for hash, or the one given now when there is none.
  std::uint32_t FindOrAdd(std::uint64_t hash, std::uint32_t index) {
    Slot& slot = slots_[SlotOf(hash)];
    if (slot.index == kNone) slot = {hash, index};
    return slot.index;
  }
  std::uint32_t Find(std::uint64_t hash) const { return slots_[SlotOf(hash)].index; }

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t index;
  };
  /// The slot that holds hash, or the empty one where it would go.
  std::size_t SlotOf(std::uint64_t hash) const {
    std::size_t at = hash & mask_;
    while (slots_[at].index != kNone && slots_[at].hash != hash) at = (at + 1) & mask_;
    return at;
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

/// A consequence set and what the log states of its count.
struct StatedSet {
  std::vector<ItemId> items;
  std::int64_t count = RuleTable::kAbsentCount;
  std::int64_t line = 0;
  bool conflict = false;
};

/// An interval of real numbers; empty when lower > upper.
struct Interval {
  double lower = -kInfinity;
  double upper = kInfinity;

  void Intersect(double a, double b) {
    lower = std::max(lower, a);
    upper = std::min(upper, b);
  }
  /// The one integer inside, if exactly one is.
  std::optional<std::int64_t> OnlyInteger() const {
    if (!(lower <= upper) || !std::isfinite(lower) || !std::isfinite(upper)) return std::nullopt;
    const double first = std::ceil(lower);
    if (first != std::floor(upper)) return std::nullopt;
    return static_cast<std::int64_t>(first);
  }
};

/// The values that round to the printed value of measure in row, widened for floating-point
/// error; absent when the row lacks the measure or its precision is unknown. The miner's log
/// says how many decimals it printed; another tool's value is judged as the figure checks judge
/// it (its own digits, or its column's for a whole number).
std::optional<Interval> PrintedRange(const RuleTable& table, const FigureChecks& checks, Row row,
                                     Measure measure) {
  const auto value = table.MeasureOf(row, measure);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const std::uint8_t decimals = table.decimals[static_cast<std::size_t>(measure)][row];
  if (decimals == RuleTable::kUnknownDecimals) {
    if (table.SourceOf(row) == InputFormat::Miner) return std::nullopt;
    const double precision = checks.PrintedPrecision(measure, row);
    return Interval{*value - precision, *value + precision};
  }
  static const auto kHalfUnits = [] {
    std::array<double, 32> halves{};
    for (std::size_t d = 0; d < halves.size(); ++d) {
      halves[d] = 0.5 * std::pow(10.0, -static_cast<double>(d));
    }
    return halves;
  }();
  if (decimals >= kHalfUnits.size()) return std::nullopt;
  const double half = kHalfUnits[decimals];
  const double lower = *value - half;
  const double upper = *value + half;
  return Interval{lower - kWiden * std::abs(lower), upper + kWiden * std::abs(upper)};
}

/// The miner's conviction is n1x nx0 / (N (n10 + 1)), so that a rule without counterexamples
/// has a finite one; other tools' is n1x nx0 / (N n10), infinite then.
double ConvictionSmoothing(const RuleTable& table, Row row) {
  return table.SourceOf(row) == InputFormat::Miner ? 1 : 0;
}

}  // namespace

std::string_view CountFromName(CountFrom from) {
  switch (from) {
    case CountFrom::None:
      return "";
    case CountFrom::Log:
      return "log";
    case CountFrom::Measures:
      return "measures";
    case CountFrom::File:
      return "file";
    case CountFrom::Data:
      return "data";
  }
  return "";
}

namespace {

constexpr std::uint32_t kNoSet = SetIndex::kNone;

/// The consequence sets of table, each once, and for every row the set it points at (kNoSet: a
/// hash collision, which leaves the row without a stated count rather than with another set's).
std::vector<StatedSet> ConsequenceSets(const RuleTable& table,
                                       std::vector<std::uint32_t>& set_of_row) {
  std::vector<StatedSet> sets;
  SetIndex set_of_hash(table.size());
  set_of_row.assign(table.size(), kNoSet);
  std::vector<ItemId> items;
  for (Row row = 0; row < table.size(); ++row) {
    Canonical(table.Consequence(row), items);
    const auto next = static_cast<std::uint32_t>(sets.size());
    const std::uint32_t at = set_of_hash.FindOrAdd(HashOf(items), next);
    if (at == next) sets.push_back({items, RuleTable::kAbsentCount, 0, false});
    if (sets[at].items == items) set_of_row[row] = at;
  }
  return sets;
}

/// Which consequence set each premise and each premise u consequence is, if any.
struct StatingSets {
  std::vector<std::uint32_t> premise;
  std::vector<std::uint32_t> whole;
};

StatingSets FindStatingSets(const RuleTable& table, const std::vector<StatedSet>& sets) {
  // A million rules often have a few thousand consequence sets: an index of just those stays in
  // the cache for the two million lookups below.
  SetIndex set_of_hash(sets.size());
  for (std::uint32_t i = 0; i < sets.size(); ++i) set_of_hash.FindOrAdd(HashOf(sets[i].items), i);
  StatingSets found{std::vector<std::uint32_t>(table.size(), kNoSet),
                    std::vector<std::uint32_t>(table.size(), kNoSet)};
  const auto find = [&](const std::vector<ItemId>& set) {
    const std::uint32_t at = set_of_hash.Find(HashOf(set));
    return at != kNoSet && sets[at].items == set ? at : kNoSet;
  };
  const auto look_up = [&](Row begin, Row end) {
    std::vector<ItemId> set;
    std::vector<ItemId> both;
    for (Row row = begin; row < end; ++row) {
      Canonical(table.Premise(row), set);
      found.premise[row] = find(set);
      const auto premise = table.Premise(row);
      const auto consequence = table.Consequence(row);
      both.assign(premise.begin(), premise.end());
      both.insert(both.end(), consequence.begin(), consequence.end());
      Canonical(both, set);
      found.whole[row] = find(set);
    }
  };
  // The two halves of a big table are looked up at once.
  constexpr Row kOneThreadRows = Row{1} << 16;
  const auto rows = static_cast<Row>(table.size());
  if (rows < kOneThreadRows) {
    look_up(0, rows);
  } else {
    auto first_half = std::async(std::launch::async, look_up, Row{0}, rows / 2);
    look_up(rows / 2, rows);
    first_half.get();
  }
  return found;
}

}  // namespace

ConsequenceCounts StatedConsequenceCounts(const RuleTable& table) {
  ConsequenceCounts result;
  result.count.assign(table.size(), RuleTable::kAbsentCount);
  result.from.assign(table.size(), CountFrom::None);
  std::vector<std::uint32_t> set_of_row;
  std::vector<StatedSet> sets = ConsequenceSets(table, set_of_row);

  // Every premise and every premise u consequence states a count, in line order, so the first
  // statement of a set is the one kept.
  const StatingSets stating = FindStatingSets(table, sets);
  const auto state = [&](std::uint32_t found, std::int64_t count, std::int64_t line) {
    if (found == kNoSet || count == RuleTable::kAbsentCount) return;  // absent: no such count
    StatedSet& stated = sets[found];
    if (stated.count == RuleTable::kAbsentCount) {
      stated.count = count;
      stated.line = line;
    } else if (stated.count != count && !stated.conflict) {
      stated.conflict = true;
      CountConflict conflict{stated.line, line, stated.count, count, {}};
      AppendItemSet(conflict.items, table, stated.items);
      result.conflicts.push_back(std::move(conflict));
    }
  };
  for (Row row = 0; row < table.size(); ++row) {
    state(stating.premise[row], table.premise_count[row], table.line[row]);
    state(stating.whole[row], table.count[row], table.line[row]);
  }

  for (Row row = 0; row < table.size(); ++row) {
    if (set_of_row[row] == kNoSet) continue;
    const StatedSet& stated = sets[set_of_row[row]];
    if (stated.conflict || stated.count == RuleTable::kAbsentCount) continue;
    result.count[row] = stated.count;
    result.from[row] = CountFrom::Log;
  }
  return result;
}

void AddCountsFromFile(const RuleTable& table, std::int64_t n, ConsequenceCounts& counts) {
  const std::vector<double>& stated = table.stated_consequence_support;
  const auto big_n = static_cast<double>(n);
  for (Row row = 0; row < table.size() && row < stated.size(); ++row) {
    if (counts.from[row] != CountFrom::None || !std::isfinite(stated[row])) continue;
    const double rows = stated[row] * big_n;
    const double nearest = std::round(rows);
    // A support the file rounded to a few decimals stands for no count at all.
    if (std::abs(rows - nearest) > 1e-6 || nearest < 0 || nearest > big_n) continue;
    counts.count[row] = static_cast<std::int64_t>(nearest);
    counts.from[row] = CountFrom::File;
  }
}

void AddCountsFromMeasures(const RuleTable& table, std::int64_t n, ConsequenceCounts& counts) {
  const auto big_n = static_cast<double>(n);
  const FigureChecks checks(table);
  for (Row row = 0; row < table.size(); ++row) {
    if (counts.from[row] != CountFrom::None) continue;
    const auto n11 = static_cast<double>(table.count[row]);
    const auto n1x = static_cast<double>(table.premise_count[row]);
    if (n1x <= 0 || n11 < 0 || n11 > n1x || n1x > big_n) continue;
    // n01 >= 0 and n00 >= 0.
    Interval nx1{n11, big_n - n1x + n11};
    bool bounded = false;
    if (const auto lift = PrintedRange(table, checks, row, Measure::Lift); lift && n11 > 0) {
      // lift = n11 N / (n1x nx1): nx1 falls as lift rises.
      const double scale = n11 * big_n / n1x;
      nx1.Intersect(lift->upper > 0 ? scale / lift->upper : kInfinity,
                    lift->lower > 0 ? scale / lift->lower : kInfinity);
      bounded = true;
    }
    if (const auto lev = PrintedRange(table, checks, row, Measure::Lev)) {
      // lev = n11 / N - n1x nx1 / N^2: nx1 = (n11 N - lev N^2) / n1x.
      nx1.Intersect((n11 * big_n - lev->upper * big_n * big_n) / n1x,
                    (n11 * big_n - lev->lower * big_n * big_n) / n1x);
      bounded = true;
    }
    const double counterexamples = n1x - n11 + ConvictionSmoothing(table, row);
    if (const auto conv = PrintedRange(table, checks, row, Measure::Conv);
        conv && counterexamples > 0) {
      // conv = n1x nx0 / (N counterexamples): nx0 = conv N counterexamples / n1x.
      const double scale = big_n * counterexamples / n1x;
      nx1.Intersect(big_n - conv->upper * scale, big_n - conv->lower * scale);
      bounded = true;
    }
    if (!bounded) continue;
    if (const auto only = nx1.OnlyInteger()) {
      counts.count[row] = *only;
      counts.from[row] = CountFrom::Measures;
    }
  }
}

ImpliedSize ImpliedDatasetSize(const RuleTable& table, const ConsequenceCounts& counts) {
  ImpliedSize implied;
  const FigureChecks checks(table);
  Interval size{0, kInfinity};
  for (Row row = 0; row < table.size(); ++row) {
    const auto n11 = static_cast<double>(table.count[row]);
    const auto n1x = static_cast<double>(table.premise_count[row]);
    if (n1x < n11 || n11 < 0) continue;
    // Any N holds every count of the log, stated or derived.
    size.Intersect(n1x, kInfinity);
    if (counts.from[row] != CountFrom::Log) continue;
    const auto nx1 = static_cast<double>(counts.count[row]);
    size.Intersect(n1x + nx1 - n11, kInfinity);
    bool bounded = false;
    if (const auto lift = PrintedRange(table, checks, row, Measure::Lift); lift && n11 > 0) {
      // N = lift n1x nx1 / n11.
      const double scale = n1x * nx1 / n11;
      size.Intersect(std::max(lift->lower, 0.0) * scale, lift->upper * scale);
      bounded = true;
    }
    if (const auto conv = PrintedRange(table, checks, row, Measure::Conv)) {
      // N = n1x nx1 / (n1x - conv counterexamples), where that denominator is positive; it
      // falls as conv rises, so N rises with conv.
      const double smoothed = n1x - n11 + ConvictionSmoothing(table, row);
      const double low_denominator = n1x - conv->lower * smoothed;
      const double high_denominator = n1x - conv->upper * smoothed;
      if (smoothed > 0 && low_denominator > 0) {
        size.Intersect(n1x * nx1 / low_denominator,
                       high_denominator > 0 ? n1x * nx1 / high_denominator : kInfinity);
        bounded = true;
      }
    }
    if (bounded) ++implied.rules;
  }
  if (implied.rules > 0) implied.size = size.OnlyInteger();
  return implied;
}

std::string ConflictText(const CountConflict& conflict) {
  return "lines " + std::to_string(conflict.first_line) + " and " +
         std::to_string(conflict.second_line) + " state " + std::to_string(conflict.first_count) +
         " and " + std::to_string(conflict.second_count) + " rows for " + conflict.items;
}

}  // namespace quorvel::rules
