// A rule is redundant when a rule with the same consequence and a proper subset of its premise
// is at least as confident: the shorter rule already says what it says.
//
// Rather than compare every pair of rules, each rule looks up the proper subsets of its
// premise in a hash table of (consequence, premise) -> best confidence. A set's hash is the sum
// of its items' hashes, so walking the subsets in Gray-code order changes the hash by one item
// per step; a hit is confirmed by comparing the sets, so the answer is exact. A premise with
// more subsets than its consequence has rules is compared with those rules instead.

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_map>

#include "rule_query.h"

namespace quorvel::rules {

namespace {

std::uint64_t Mix(std::uint64_t x) {  // splitmix64's finaliser
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::uint64_t ItemHash(ItemId id) {
  return Mix(std::uint64_t{id} << 1 | 1);
}

std::uint64_t ConsequenceHash(std::uint32_t consequence) {
  return Mix(std::uint64_t{consequence} << 1);
}

/// Every rule's consequence (as an id of its item set) and premise (sorted, without repeats).
struct Shapes {
  std::vector<std::uint32_t> consequence;    ///< per row
  std::vector<ItemId> premise_items;         ///< all premises, one after another
  std::vector<std::uint32_t> premise_start;  ///< per row, and one past the last
  std::vector<std::vector<Row>> group;       ///< per consequence id: its rows
  /// per consequence id: bit n set when a rule with conf has a premise of n items (n < 64)
  std::vector<std::uint64_t> premise_sizes;

  std::span<const ItemId> Premise(Row row) const {
    return {premise_items.data() + premise_start[row],
            premise_items.data() + premise_start[row + 1]};
  }
};

void AppendSortedSet(std::span<const ItemId> items, std::vector<ItemId>& out) {
  const auto begin = static_cast<std::ptrdiff_t>(out.size());
  out.insert(out.end(), items.begin(), items.end());
  std::sort(out.begin() + begin, out.end());
  out.erase(std::unique(out.begin() + begin, out.end()), out.end());
}

Shapes CollectShapes(const RuleTable& table) {
  Shapes shapes;
  shapes.consequence.resize(table.size());
  shapes.premise_start.reserve(table.size() + 1);
  shapes.premise_items.reserve(table.items.size());
  std::unordered_map<std::string, std::uint32_t> consequence_ids;
  std::vector<ItemId> consequence;
  std::string key;
  for (Row row = 0; row < table.size(); ++row) {
    consequence.clear();
    AppendSortedSet(table.Consequence(row), consequence);
    key.assign(reinterpret_cast<const char*>(consequence.data()),
               consequence.size() * sizeof(ItemId));
    const auto [found, added] =
        consequence_ids.try_emplace(key, static_cast<std::uint32_t>(consequence_ids.size()));
    if (added) {
      shapes.group.emplace_back();
      shapes.premise_sizes.push_back(0);
    }
    shapes.consequence[row] = found->second;
    shapes.group[found->second].push_back(row);
    shapes.premise_start.push_back(static_cast<std::uint32_t>(shapes.premise_items.size()));
    AppendSortedSet(table.Premise(row), shapes.premise_items);
    const std::size_t size = shapes.premise_items.size() - shapes.premise_start.back();
    if (size < 64 && table.MeasureOf(row, Measure::Conf)) {
      shapes.premise_sizes[found->second] |= std::uint64_t{1} << size;
    }
  }
  shapes.premise_start.push_back(static_cast<std::uint32_t>(shapes.premise_items.size()));
  return shapes;
}

/// (consequence, premise) -> the highest confidence of the rules of that shape, by open
/// addressing on the sum hash. A probe reads only a 32-bit tag of the hash, so most probes of
/// shapes that no rule has touch a small array.
class BestConfidence {
 public:
  BestConfidence(const RuleTable& table, const Shapes& shapes) : shapes_(shapes) {
    tags_.resize(std::bit_ceil(2 * table.size() + 2));
    entries_.resize(tags_.size());
    mask_ = tags_.size() - 1;
    for (Row row = 0; row < table.size(); ++row) {
      const auto conf = table.MeasureOf(row, Measure::Conf);
      if (!conf) continue;
      const auto premise = shapes.Premise(row);
      const std::uint32_t consequence = shapes.consequence[row];
      std::uint64_t hash = ConsequenceHash(consequence);
      for (const ItemId id : premise) hash += ItemHash(id);
      const auto same = [&](std::span<const ItemId> other) {
        return std::equal(premise.begin(), premise.end(), other.begin(), other.end());
      };
      const std::size_t slot = Probe(hash, consequence, same);
      if (tags_[slot] != 0) {
        entries_[slot].conf = std::max(entries_[slot].conf, *conf);
      } else {
        tags_[slot] = Tag(hash);
        entries_[slot] = {*conf, row};
      }
    }
  }

  /// The best confidence of the shape whose hash is hash, consequence is consequence and
  /// premise is what same_premise accepts; nullopt when no rule has it.
  template <typename SamePremise>
  std::optional<double> Lookup(std::uint64_t hash, std::uint32_t consequence,
                               SamePremise same_premise) const {
    const std::size_t slot = Probe(hash, consequence, same_premise);
    if (tags_[slot] == 0) return std::nullopt;
    return entries_[slot].conf;
  }

 private:
  struct Entry {
    double conf = 0;
    Row row = 0;  ///< a rule of this shape
  };

  static std::uint32_t Tag(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32) | 1;  // never 0, the empty slot
  }

  /// The slot of the shape, or the empty slot where it goes.
  template <typename SamePremise>
  std::size_t Probe(std::uint64_t hash, std::uint32_t consequence, SamePremise same_premise) const {
    const std::uint32_t tag = Tag(hash);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      if (tags_[i] == 0) return i;
      if (tags_[i] != tag) continue;
      const Row row = entries_[i].row;
      if (shapes_.consequence[row] == consequence && same_premise(shapes_.Premise(row))) return i;
    }
  }

  const Shapes& shapes_;
  std::vector<std::uint32_t> tags_;  ///< 0: empty
  std::vector<Entry> entries_;
  std::size_t mask_ = 0;
};

/// Whether a proper subset of row's premise has a rule with conf >= conf, by subset lookups in
/// Gray-code order.
bool SubsetLookup(const Shapes& shapes, const BestConfidence& best, Row row, double conf) {
  const auto premise = shapes.Premise(row);
  const std::size_t size = premise.size();
  const std::uint32_t consequence = shapes.consequence[row];
  const std::uint64_t full = (std::uint64_t{1} << size) - 1;
  std::uint64_t hash = ConsequenceHash(consequence);
  std::uint64_t members = 0;  // the subset, as bits of premise
  // Only subsets of a size that some rule of this consequence has are looked up.
  const std::uint64_t sizes = shapes.premise_sizes[consequence];
  if ((sizes & full) == 0) return false;
  // Only on a hash hit: whether other is the subset (both sorted).
  const auto is_subset = [&](std::span<const ItemId> other) {
    if (other.size() != static_cast<std::size_t>(std::popcount(members))) return false;
    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i) {
      if ((members >> i & 1) && other[k++] != premise[i]) return false;
    }
    return true;
  };
  for (std::uint64_t step = 0;; ++step) {
    if (members != full && (sizes >> std::popcount(members) & 1)) {
      const auto found = best.Lookup(hash, consequence, is_subset);
      if (found && *found >= conf) return true;
    }
    if (step + 1 > full) return false;
    // The next Gray code differs in the lowest set bit of step + 1.
    const int bit = std::countr_zero(step + 1);
    members ^= std::uint64_t{1} << bit;
    if (members >> bit & 1) {
      hash += ItemHash(premise[bit]);
    } else {
      hash -= ItemHash(premise[bit]);
    }
  }
}

/// The same answer by comparing with every rule of the same consequence.
bool GroupScan(const RuleTable& table, const Shapes& shapes, Row row, double conf) {
  const auto premise = shapes.Premise(row);
  for (const Row other : shapes.group[shapes.consequence[row]]) {
    const auto smaller = shapes.Premise(other);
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
  BestConfidence best(table, shapes);
  for (Row row = 0; row < table.size(); ++row) {
    const auto conf = table.MeasureOf(row, Measure::Conf);
    const std::size_t size = shapes.Premise(row).size();
    if (!conf || size == 0) continue;
    const std::size_t group = shapes.group[shapes.consequence[row]].size();
    if (group == 1) continue;
    const bool few_subsets = size < 63 && (std::uint64_t{1} << size) <= group;
    redundant[row] =
        few_subsets ? SubsetLookup(shapes, best, row, *conf) : GroupScan(table, shapes, row, *conf);
  }
  return redundant;
}

}  // namespace quorvel::rules
