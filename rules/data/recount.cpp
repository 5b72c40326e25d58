#include "recount.h"

#include <algorithm>
#include <cmath>
#include <functional>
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
/// sets compared item by item where their hashes meet. A slot keeps the high half of its set's
/// hash (the low half chose the slot) in 8 bytes, so that more of the table stays in the caches.
class DistinctSets {
 public:
  explicit DistinctSets(std::size_t expected) {
    std::size_t capacity = 1024;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.assign(capacity, {0, kNeverHeld});
    mask_ = capacity - 1;
    sets_.offsets.reserve(expected + 1);
    sets_.items.reserve(4 * expected);
  }

  /// The index of set (whose hash is hash), added when new.
  std::uint32_t IndexOf(std::span<const std::uint32_t> set, std::uint64_t hash) {
    if (2 * (sets_.size() + 1) > slots_.size()) Grow();
    std::size_t at = hash & mask_;
    while (slots_[at].index != kNeverHeld) {
      if (slots_[at].tag == TagOf(hash) && std::ranges::equal(sets_[slots_[at].index], set)) {
        return slots_[at].index;
      }
      at = (at + 1) & mask_;
    }
    const auto index = static_cast<std::uint32_t>(sets_.size());
    sets_.Add(set);
    slots_[at] = {TagOf(hash), index};
    return index;
  }

  /// Asks for the slot where a set of this hash is looked for first, ahead of IndexOf.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

  const ItemSets& sets() const { return sets_; }
  ItemSets TakeSets() { return std::move(sets_); }

 private:
  struct Slot {
    std::uint32_t tag;
    std::uint32_t index;
  };
  static std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  void Grow() {
    std::vector<Slot> old(2 * slots_.size(), {0, kNeverHeld});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.index == kNeverHeld) continue;
      std::size_t at = HashOf(sets_[slot.index]) & mask_;
      while (slots_[at].index != kNeverHeld) at = (at + 1) & mask_;
      slots_[at] = slot;
    }
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  ItemSets sets_;
};

/// Set ids of the second of the two halves of FindRuleItemSets carry this bit until they are
/// numbered after the first half's.
constexpr std::uint32_t kSecondHalf = std::uint32_t{1} << 31;

/// The item sets of rule set s of sets in the data's ids, sorted and each once (two items of the
/// rules may be one of the data), with the index of each; kNeverHeld where the data lacks an
/// item of the set.
struct SetsInData {
  ItemSets sets;
  std::vector<std::uint32_t> index;  ///< by rule set
};

SetsInData InDataIds(const ItemSets& rule_sets, const std::vector<std::uint32_t>& data_ids) {
  SetsInData in_data;
  in_data.index.assign(rule_sets.size(), kNeverHeld);
  in_data.sets.offsets.reserve(rule_sets.size() + 1);
  in_data.sets.items.reserve(rule_sets.items.size());
  std::vector<std::uint32_t> set;
  for (std::size_t s = 0; s < rule_sets.size(); ++s) {
    set.clear();
    bool held = true;
    for (const ItemId id : rule_sets[s]) {
      if (data_ids[id] == kNoItem) {
        held = false;
        break;
      }
      set.push_back(data_ids[id]);
    }
    if (!held) continue;
    // Short sets: insertion sort beats a call of std::sort.
    for (std::size_t i = 1; i < set.size(); ++i) {
      for (std::size_t j = i; j > 0 && set[j - 1] > set[j]; --j) std::swap(set[j - 1], set[j]);
    }
    set.erase(std::unique(set.begin(), set.end()), set.end());
    in_data.index[s] = static_cast<std::uint32_t>(in_data.sets.size());
    in_data.sets.Add(set);
  }
  return in_data;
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

RuleItemSets FindRuleItemSets(const RuleTable& table) {
  RuleItemSets found;
  found.premise.resize(table.size());
  found.consequence.resize(table.size());
  found.whole.resize(table.size());
  // Two threads share the work by the sets' hashes: each reads every rule and keeps the sets
  // whose top hash bit is its own, so that no set is in both and neither waits for the other.
  //
  // The sets of a batch of rules are made and hashed first and their slots fetched ahead: the
  // table is far larger than the caches, and a lookup is mostly waiting for its slot.
  const auto collect = [&](std::uint64_t half, DistinctSets& distinct) {
    const std::uint32_t mark = half ? kSecondHalf : 0;
    constexpr Row kBatchRows = 32;
    ItemSets batch;  // this thread's sets of the batch, with their hashes and where they go
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint32_t*> outs;
    const auto add = [&](std::span<const ItemId> first, std::span<const ItemId> second,
                         std::uint32_t& out) {
      // The items sorted and each once. A rule's sets are short: insertion sort beats a call
      // of std::sort.
      const std::size_t begin = batch.items.size();
      batch.items.insert(batch.items.end(), first.begin(), first.end());
      batch.items.insert(batch.items.end(), second.begin(), second.end());
      const auto set = batch.items.begin() + static_cast<std::ptrdiff_t>(begin);
      const auto size = static_cast<std::size_t>(batch.items.end() - set);
      for (std::size_t i = 1; i < size; ++i) {
        for (std::size_t j = i; j > 0 && set[j - 1] > set[j]; --j) std::swap(set[j - 1], set[j]);
      }
      batch.items.erase(std::unique(set, batch.items.end()), batch.items.end());
      const std::uint64_t hash = HashOf(std::span(batch.items).subspan(begin));
      if ((hash >> 63) != half) {
        batch.items.resize(begin);
        return;
      }
      batch.offsets.push_back(static_cast<std::uint32_t>(batch.items.size()));
      hashes.push_back(hash);
      outs.push_back(&out);
      distinct.Prefetch(hash);
    };
    for (Row start = 0; start < table.size(); start += kBatchRows) {
      batch.offsets.resize(1);
      batch.items.clear();
      hashes.clear();
      outs.clear();
      const Row end = std::min<Row>(start + kBatchRows, static_cast<Row>(table.size()));
      for (Row row = start; row < end; ++row) {
        const auto premise = table.Premise(row);
        const auto consequence = table.Consequence(row);
        add(premise, {}, found.premise[row]);
        add(consequence, {}, found.consequence[row]);
        add(premise, consequence, found.whole[row]);
      }
      for (std::size_t s = 0; s < batch.size(); ++s) {
        *outs[s] = distinct.IndexOf(batch[s], hashes[s]) | mark;
      }
    }
  };
  DistinctSets first(table.size() / 2), second(table.size() / 2);
  constexpr Row kOneThreadRows = Row{1} << 14;
  if (table.size() < kOneThreadRows) {
    collect(0, first);
    collect(1, second);
  } else {
    auto other = std::async(std::launch::async, collect, 1, std::ref(second));
    collect(0, first);
    other.get();
  }
  // The second half's sets follow the first's.
  found.distinct = first.TakeSets();
  const auto offset = static_cast<std::uint32_t>(found.distinct.size());
  for (std::size_t s = 0; s < second.sets().size(); ++s) found.distinct.Add(second.sets()[s]);
  for (auto* column : {&found.premise, &found.consequence, &found.whole}) {
    for (std::uint32_t& id : *column) {
      if (id & kSecondHalf) id = (id & ~kSecondHalf) + offset;
    }
  }
  return found;
}

RuleCounts CountRules(const RuleTable& table, const RuleItemSets& sets, const Transactions& data,
                      const ItemNameInData& item_name_in_data, CountingMethod method) {
  const std::vector<std::uint32_t> data_ids = DataIds(table, data, item_name_in_data);
  RuleCounts counts;
  counts.dataset_size = static_cast<std::int64_t>(data.size());
  counts.missing = MissingItems(table, data_ids);
  counts.items_found = static_cast<std::size_t>(std::count_if(
      data_ids.begin(), data_ids.end(), [](std::uint32_t id) { return id != kNoItem; }));
  const SetsInData in_data = InDataIds(sets.distinct, data_ids);
  const std::vector<std::int64_t> set_counts = CountItemSets(in_data.sets, data, method);
  const auto count_of = [&](std::uint32_t set) {
    const std::uint32_t at = in_data.index[set];
    return at == kNeverHeld ? 0 : set_counts[at];
  };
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

RuleCounts CountRules(const RuleTable& table, const Transactions& data,
                      const ItemNameInData& item_name_in_data, CountingMethod method) {
  return CountRules(table, FindRuleItemSets(table), data, item_name_in_data, method);
}

namespace {

/// The digits after the decimal point that a column of printed shares needs: the most any of
/// its values needs (0.500 printed to three decimals reads back as 0.5, so a single value
/// does not tell).
int ColumnDecimals(const std::vector<double>& column) {
  constexpr int kMost = 17;
  int most = 0;
  for (const double value : column) {
    if (!std::isfinite(value)) continue;
    int decimals = most;
    double scale = std::pow(10.0, decimals);
    while (decimals < kMost && std::abs(value * scale - std::round(value * scale)) >
                                   1e-6 * std::max(1.0, value * scale)) {
      ++decimals;
      scale *= 10;
    }
    most = std::max(most, decimals);
    if (most == kMost) break;
  }
  return most;
}

}  // namespace

std::size_t RulesDifferingFrom(const RuleTable& table, const RuleCounts& counts) {
  std::size_t differing = 0;
  const auto n = static_cast<double>(counts.dataset_size);
  // A file that prints supports is judged by them, to the precision it prints them with (its
  // counts, if any, may have been worked back from them); else by its counts.
  const bool supports = !table.stated_support.empty();
  const double tolerance =
      supports ? 0.5 * std::pow(10.0, -ColumnDecimals(table.stated_support)) + 1e-12 : 0;
  const auto share_differs = [&](const std::vector<double>& column, Row row, std::int64_t count) {
    if (column.empty() || !std::isfinite(column[row])) return false;
    return std::abs(column[row] - static_cast<double>(count) / n) > tolerance;
  };
  for (Row row = 0; row < table.size(); ++row) {
    bool differs = false;
    if (supports && std::isfinite(table.stated_support[row])) {
      differs = share_differs(table.stated_support, row, counts.count[row]) ||
                share_differs(table.stated_coverage, row, counts.premise_count[row]);
    } else {
      const auto premise = table.PremiseCount(row);
      const auto count = table.Count(row);
      differs = (premise && *premise != counts.premise_count[row]) ||
                (count && *count != counts.count[row]);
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
          holdout.fisher_p[row] = test.UpperP(cells.n11, cells.n1x, counts.consequence_count[row]);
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
