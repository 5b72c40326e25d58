/*
 * Builds the edges of an item graph from a set of rules. Each rule contributes its premise items
 * crossed with its consequence items; a hash map leads from a pair to its place in the result,
 * where the count and the maxima grow, and a final sort puts the most frequent pairs first.
 */
#include "item_pairs.h"

#include <algorithm>
#include <unordered_map>

namespace quorvel::rules {

namespace {

/// The larger of two values, where NaN means none.
double Larger(double current, double value) {
  if (std::isnan(value)) return current;
  return std::isnan(current) || value > current ? value : current;
}

std::uint64_t PairKey(ItemId premise, ItemId consequence) {
  // The premise fills the upper 32 bits, so different pairs cannot share a key: premise 1 with
  // consequence 2 gives 4294967298.
  return (static_cast<std::uint64_t>(premise) << 32) | consequence;
}

}  // namespace

std::vector<ItemPair> CountItemPairs(const RuleTable& table, const std::vector<Row>& rows,
                                     const RuleMeasures* measures) {
  std::vector<ItemPair> pairs;
  std::vector<Row> last_rule;  // by pair: the last rule counted, so a repeated item counts once
  std::unordered_map<std::uint64_t, std::uint32_t> index;
  // The cap keeps a very large selection from reserving a huge table up front; the map still grows
  // past it.
  index.reserve(std::min<std::size_t>(rows.size() * 2, std::size_t{1} << 20));
  for (const Row row : rows) {
    const double conf = measures ? measures->Value(row, CountMeasure::Conf)
                                 : table.MeasureOf(row, Measure::Conf).value_or(NAN);
    const double lift = measures ? measures->Value(row, CountMeasure::Lift)
                                 : table.MeasureOf(row, Measure::Lift).value_or(NAN);
    for (const ItemId premise : table.Premise(row)) {
      for (const ItemId consequence : table.Consequence(row)) {
        const auto [found, added] = index.try_emplace(PairKey(premise, consequence),
                                                      static_cast<std::uint32_t>(pairs.size()));
        if (added) {
          pairs.push_back({premise, consequence, 0, NAN, NAN});
          last_rule.push_back(row);
        } else if (last_rule[found->second] == row) {
          continue;
        }
        ItemPair& pair = pairs[found->second];
        last_rule[found->second] = row;
        ++pair.rules;
        pair.max_conf = Larger(pair.max_conf, conf);
        pair.max_lift = Larger(pair.max_lift, lift);
      }
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const ItemPair& a, const ItemPair& b) { return a.rules > b.rules; });
  return pairs;
}

}  // namespace quorvel::rules
