#include "recount.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <unordered_map>

#include "measures.h"

namespace quorvel::rules {

namespace {

constexpr std::uint32_t kNoItem = std::numeric_limits<std::uint32_t>::max();
/// The set index of an item set that holds an item the data lacks: no transaction holds it.
constexpr std::uint32_t kNeverHeld = std::numeric_limits<std::uint32_t>::max();

/// The data id of every item of table, or kNoItem.
std::vector<std::uint32_t> DataIds(const RuleTable& table, const Transactions& data,
                                   const ItemNameInData& item_name_in_data) {
  std::unordered_map<std::string_view, std::uint32_t> by_name;
  by_name.reserve(data.item_names.size());
  for (std::uint32_t id = 0; id < data.item_names.size(); ++id) by_name[data.item_names[id]] = id;
  std::vector<std::uint32_t> ids(table.ItemCount(), kNoItem);
  for (ItemId id = 0; id < table.ItemCount(); ++id) {
    const std::string_view name = table.ItemName(id);
    auto found = by_name.find(name);
    if (found == by_name.end() && item_name_in_data) {
      const std::string in_data = item_name_in_data(name);
      found = by_name.find(in_data);
    }
    if (found != by_name.end()) ids[id] = found->second;
  }
  return ids;
}

std::uint64_t HashOf(std::span<const std::uint32_t> items) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ items.size();
  for (const std::uint32_t id : items) {
    std::uint64_t z = hash + id + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    hash = z ^ (z >> 31);
  }
  return hash;
}

/// The distinct item sets of the rules, each once: open addressing over one flat array, the
/// sets compared item by item where their hashes meet.
class DistinctSets {
 public:
  explicit DistinctSets(std::size_t expected) {
    std::size_t capacity = 1024;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.assign(capacity, {0, kNeverHeld});
    mask_ = capacity - 1;
  }

  /// The index of set, added when new.
  std::uint32_t IndexOf(std::span<const std::uint32_t> set) {
    if (2 * (sets_.size() + 1) > slots_.size()) Grow();
    const std::uint64_t hash = HashOf(set);
    std::size_t at = hash & mask_;
    while (slots_[at].index != kNeverHeld) {
      if (slots_[at].hash == hash && std::ranges::equal(sets_[slots_[at].index], set)) {
        return slots_[at].index;
      }
      at = (at + 1) & mask_;
    }
    const auto index = static_cast<std::uint32_t>(sets_.size());
    sets_.Add(set);
    slots_[at] = {hash, index};
    return index;
  }

  const ItemSets& sets() const { return sets_; }

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t index;
  };
  void Grow() {
    std::vector<Slot> old(2 * slots_.size(), {0, kNeverHeld});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.index == kNeverHeld) continue;
      std::size_t at = slot.hash & mask_;
      while (slots_[at].index != kNeverHeld) at = (at + 1) & mask_;
      slots_[at] = slot;
    }
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  ItemSets sets_;
};

/// The three item sets of every rule as indices into the distinct sets.
struct RuleSets {
  std::vector<std::uint32_t> premise, consequence, whole;  ///< by row
  ItemSets distinct;
};

RuleSets FindRuleSets(const RuleTable& table, const std::vector<std::uint32_t>& data_ids) {
  RuleSets found;
  found.premise.resize(table.size());
  found.consequence.resize(table.size());
  found.whole.resize(table.size());
  DistinctSets distinct(table.size());
  std::vector<std::uint32_t> set;
  // The data ids of items, sorted and each once; false when the data lacks one of them.
  const auto canonical = [&](std::span<const ItemId> first, std::span<const ItemId> second) {
    set.clear();
    for (const auto side : {first, second}) {
      for (const ItemId id : side) {
        if (data_ids[id] == kNoItem) return false;
        set.push_back(data_ids[id]);
      }
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return true;
  };
  const auto index = [&](std::span<const ItemId> first, std::span<const ItemId> second) {
    return canonical(first, second) ? distinct.IndexOf(set) : kNeverHeld;
  };
  for (Row row = 0; row < table.size(); ++row) {
    const auto premise = table.Premise(row);
    const auto consequence = table.Consequence(row);
    found.premise[row] = index(premise, {});
    found.consequence[row] = index(consequence, {});
    found.whole[row] = index(premise, consequence);
  }
  found.distinct = distinct.sets();
  return found;
}

/// The items of table that data lacks, with the rules that hold each, in order of first use.
std::vector<MissingItem> MissingItems(const RuleTable& table,
                                      const std::vector<std::uint32_t>& data_ids) {
  std::vector<std::int64_t> rules(table.ItemCount(), 0);
  std::vector<Row> last_row(table.ItemCount(), std::numeric_limits<Row>::max());
  std::vector<ItemId> order;
  for (Row row = 0; row < table.size(); ++row) {
    for (const auto side : {table.Premise(row), table.Consequence(row)}) {
      for (const ItemId id : side) {
        if (data_ids[id] != kNoItem || last_row[id] == row) continue;
        if (rules[id] == 0) order.push_back(id);
        last_row[id] = row;
        ++rules[id];
      }
    }
  }
  std::vector<MissingItem> missing;
  for (const ItemId id : order) missing.push_back({std::string(table.ItemName(id)), rules[id]});
  return missing;
}

}  // namespace

RuleCounts CountRules(const RuleTable& table, const Transactions& data,
                      const ItemNameInData& item_name_in_data, CountingMethod method) {
  const std::vector<std::uint32_t> data_ids = DataIds(table, data, item_name_in_data);
  RuleCounts counts;
  counts.dataset_size = static_cast<std::int64_t>(data.size());
  counts.missing = MissingItems(table, data_ids);
  counts.items_found = static_cast<std::size_t>(
      std::count_if(data_ids.begin(), data_ids.end(), [](std::uint32_t id) { return id != kNoItem; }));
  const RuleSets sets = FindRuleSets(table, data_ids);
  const std::vector<std::int64_t> set_counts = CountItemSets(sets.distinct, data, method);
  const auto count_of = [&](std::uint32_t set) { return set == kNeverHeld ? 0 : set_counts[set]; };
  counts.premise_count.resize(table.size());
  counts.count.resize(table.size());
  counts.consequence_count.resize(table.size());
  for (Row row = 0; row < table.size(); ++row) {
    counts.premise_count[row] = count_of(sets.premise[row]);
    counts.count[row] = count_of(sets.whole[row]);
    counts.consequence_count[row] = count_of(sets.consequence[row]);
  }
  return counts;
}

std::size_t RulesDifferingFrom(const RuleTable& table, const RuleCounts& counts) {
  std::size_t differing = 0;
  const auto n = static_cast<double>(counts.dataset_size);
  for (Row row = 0; row < table.size(); ++row) {
    const auto premise = table.PremiseCount(row);
    const auto count = table.Count(row);
    bool differs = (premise && *premise != counts.premise_count[row]) ||
                   (count && *count != counts.count[row]);
    // A file of supports alone: its support stands for the count it was rounded from.
    if (!premise && !count) {
      const auto support = table.Support(row, std::nullopt);
      differs = support &&
                std::abs(*support * n - static_cast<double>(counts.count[row])) > 0.5 + 1e-9 * n;
    }
    if (differs) ++differing;
  }
  return differing;
}

void ReplaceCounts(RuleTable& table, RuleCounts counts) {
  table.premise_count = std::move(counts.premise_count);
  table.count = std::move(counts.count);
  table.data_consequence_count = std::move(counts.consequence_count);
  table.dataset_size = counts.dataset_size;
  table.dataset_size_from = SizeFrom::Data;
  // What the file printed was worked out from its own counts: every measure is computed anew.
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    table.measures[m].assign(table.size(), std::nan(""));
    table.decimals[m].assign(table.size(), RuleTable::kUnknownDecimals);
  }
  table.lev_count.clear();
  table.stated_support.clear();
  table.stated_coverage.clear();
  table.stated_consequence_support.clear();
}

void SetHoldout(RuleTable& table, const RuleCounts& counts, Adjust adjust) {
  HoldoutCounts holdout;
  holdout.premise_count = counts.premise_count;
  holdout.count = counts.count;
  holdout.consequence_count = counts.consequence_count;
  holdout.dataset_size = counts.dataset_size;
  holdout.fisher_p.assign(table.size(), std::nan(""));
  if (counts.dataset_size > 0) {
    const FisherTest test(counts.dataset_size);
    const auto test_rows = [&](Row begin, Row end) {
      for (Row row = begin; row < end; ++row) {
        const CellCounts cells{counts.count[row], counts.premise_count[row],
                               counts.consequence_count[row], counts.dataset_size};
        if (FormsTable(cells)) {
          holdout.fisher_p[row] =
              test.UpperP(cells.n11, cells.n1x, counts.consequence_count[row]);
        }
      }
    };
    // As RuleMeasures::ComputeAdjusted: a million tests run in two halves at once.
    const auto rows = static_cast<Row>(table.size());
    const Row half = rows / 2;
    if (half >= 4096) {
      auto first = std::async(std::launch::async, test_rows, Row{0}, half);
      test_rows(half, rows);
      first.get();
    } else {
      test_rows(0, rows);
    }
  }
  holdout.fisher_p_adjusted = AdjustPValues(holdout.fisher_p, adjust);
  table.holdout = std::move(holdout);
}

}  // namespace quorvel::rules
