// A rule is redundant when a rule with the same consequence and a proper subset of its premise
// is at least as confident: the shorter rule already says what it says.
//
// Rather than compare every pair of rules, each rule looks up the proper subsets of its
// premise in a hash map of (consequence, premise) -> best confidence. A premise with more
// subsets than its consequence has rules is compared with those rules instead, so a rule with
// a very long premise costs at most one pass over its group.

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "rule_query.h"

namespace quorvel::rules {

namespace {

using ItemSet = std::vector<ItemId>;  ///< sorted, without repeats

ItemSet SortedSet(std::span<const ItemId> items) {
  ItemSet set(items.begin(), items.end());
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

/// The bytes of a consequence id followed by item ids: a hash key for one rule's shape.
void MakeKey(std::uint32_t consequence, const ItemId* items, std::size_t size, std::string& key) {
  key.resize(sizeof(std::uint32_t) * (size + 1));
  std::memcpy(key.data(), &consequence, sizeof consequence);
  if (size) std::memcpy(key.data() + sizeof consequence, items, size * sizeof(ItemId));
}

struct Shapes {
  std::vector<std::uint32_t> consequence;        ///< per row: id of its consequence set
  std::vector<ItemSet> premise;                  ///< per row
  std::vector<std::vector<Row>> group;           ///< per consequence id: its rows
  std::unordered_map<std::string, double> best;  ///< (consequence, premise) -> highest conf
};

Shapes CollectShapes(const RuleTable& table) {
  Shapes shapes;
  shapes.consequence.resize(table.size());
  shapes.premise.resize(table.size());
  std::unordered_map<std::string, std::uint32_t> consequence_ids;
  std::string key;
  for (Row row = 0; row < table.size(); ++row) {
    const ItemSet consequence = SortedSet(table.Consequence(row));
    MakeKey(0, consequence.data(), consequence.size(), key);
    const auto [found, added] =
        consequence_ids.try_emplace(key, static_cast<std::uint32_t>(consequence_ids.size()));
    if (added) shapes.group.emplace_back();
    shapes.consequence[row] = found->second;
    shapes.group[found->second].push_back(row);
    shapes.premise[row] = SortedSet(table.Premise(row));

    const auto conf = table.MeasureOf(row, Measure::Conf);
    if (!conf) continue;
    MakeKey(found->second, shapes.premise[row].data(), shapes.premise[row].size(), key);
    const auto [slot, inserted] = shapes.best.try_emplace(key, *conf);
    if (!inserted) slot->second = std::max(slot->second, *conf);
  }
  return shapes;
}

/// Whether a proper subset of row's premise has a rule with conf >= conf, by subset lookups.
bool SubsetLookup(const Shapes& shapes, Row row, double conf) {
  const ItemSet& premise = shapes.premise[row];
  const std::size_t size = premise.size();
  ItemSet subset;
  subset.reserve(size);
  std::string key;
  const std::uint64_t all = (std::uint64_t{1} << size) - 1;
  for (std::uint64_t mask = 0; mask < all; ++mask) {
    subset.clear();
    for (std::size_t i = 0; i < size; ++i) {
      if (mask >> i & 1) subset.push_back(premise[i]);
    }
    MakeKey(shapes.consequence[row], subset.data(), subset.size(), key);
    const auto found = shapes.best.find(key);
    if (found != shapes.best.end() && found->second >= conf) return true;
  }
  return false;
}

/// The same answer by comparing with every rule of the same consequence.
bool GroupScan(const RuleTable& table, const Shapes& shapes, Row row, double conf) {
  const ItemSet& premise = shapes.premise[row];
  for (const Row other : shapes.group[shapes.consequence[row]]) {
    const ItemSet& smaller = shapes.premise[other];
    if (smaller.size() >= premise.size()) continue;
    const auto other_conf = table.MeasureOf(other, Measure::Conf);
    if (!other_conf || *other_conf < conf) continue;
    if (std::includes(premise.begin(), premise.end(), smaller.begin(), smaller.end())) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<bool> RedundantRows(const RuleTable& table) {
  std::vector<bool> redundant(table.size());
  const Shapes shapes = CollectShapes(table);
  for (Row row = 0; row < table.size(); ++row) {
    const auto conf = table.MeasureOf(row, Measure::Conf);
    const std::size_t size = shapes.premise[row].size();
    if (!conf || size == 0) continue;
    const std::size_t group = shapes.group[shapes.consequence[row]].size();
    if (group == 1) continue;
    const bool few_subsets = size < 63 && (std::uint64_t{1} << size) <= group;
    redundant[row] =
        few_subsets ? SubsetLookup(shapes, row, *conf) : GroupScan(table, shapes, row, *conf);
  }
  return redundant;
}

}  // namespace quorvel::rules
