/*
 * Turns a list of rules into a graph ready for layout, in two passes. CountItemPairs gives the
 * pairs, the list is cut to the edge limit, and AddNodes numbers the items those edges name. A
 * second pass over the rows then counts the rules of each node, collects the rows of each edge and
 * folds their colour values. Indices tie the parts together: an edge has the same position in
 * edges, edge_rows, the folded values and the cut pair list.
 */
#include "item_graph_model.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "item_pairs.h"

namespace quorvel::ui {

using rules::ItemId;
using rules::Row;

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kRowsPerPoll = 1 << 16;  ///< rules between two looks at the stop request

// The premise sits in the upper half, so (3, 5) and (5, 3) give different keys and an edge keeps
// its direction. consequence must fit in 32 bits.
std::uint64_t PairKey(ItemId premise, ItemId consequence) {
  return (static_cast<std::uint64_t>(premise) << 32) | consequence;
}

/// Folds the values of an edge's rules into one, NaN and absent values left out.
struct Folded {
  double sum = 0;
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  std::size_t count = 0;

  void Add(double value) {
    if (std::isnan(value)) return;
    sum += value;
    low = std::min(low, value);
    high = std::max(high, value);
    ++count;
  }
  double Value(Aggregate aggregate) const {
    // Without this, an edge whose rules have no value would return the starting infinities of low
    // and high.
    if (count == 0) return NAN;
    switch (aggregate) {
      case Aggregate::Max:
        return high;
      case Aggregate::Min:
        return low;
      case Aggregate::Mean:
        return sum / static_cast<double>(count);
    }
    return NAN;
  }
};

/// The node of each item of the drawn edges, made in the order the edges name them.
std::vector<std::uint32_t> AddNodes(const rules::RuleTable& table,
                                    const std::vector<rules::ItemPair>& pairs, ItemGraph& graph) {
  std::vector<std::uint32_t> node_of(table.ItemCount(), kNone);
  const auto node = [&](ItemId item) {
    if (node_of[item] == kNone) {
      node_of[item] = static_cast<std::uint32_t>(graph.nodes.size());
      graph.nodes.push_back({item, std::string(table.ItemName(item)), 0, 0, 0});
    }
    return node_of[item];
  };
  for (const rules::ItemPair& pair : pairs) {
    // Braces evaluate left to right, so the premise item is numbered before the consequence item
    // and the same pairs yield the same node indices.
    graph.edges.push_back(
        {node(pair.premise), node(pair.consequence), pair.rules, pair.max_conf, pair.max_lift});
  }
  return node_of;
}

}  // namespace

std::optional<ItemGraph> BuildItemGraph(const GraphInput& input, const GraphSettings& settings,
                                        const std::function<bool()>& stop) {
  const rules::RuleTable& table = *input.table;
  std::vector<rules::ItemPair> pairs =
      rules::CountItemPairs(table, input.rows, input.pair_measures);
  if (stop()) return std::nullopt;
  ItemGraph graph;
  graph.settings = settings;
  // Taken before the cut, so the panel can tell how many pairs are left out.
  graph.pairs = pairs.size();
  if (pairs.size() > settings.edges) pairs.resize(settings.edges);
  const std::vector<std::uint32_t> node_of = AddNodes(table, pairs, graph);

  // One more pass over the rules: the rules behind each drawn edge, their colour values, and
  // the rules holding each drawn item.
  std::unordered_map<std::uint64_t, std::uint32_t> edge_of;
  edge_of.reserve(pairs.size() * 2);
  for (std::uint32_t e = 0; e < pairs.size(); ++e) {
    edge_of.emplace(PairKey(pairs[e].premise, pairs[e].consequence), e);
  }
  graph.edge_rows.assign(pairs.size(), {});
  std::vector<Folded> folded(pairs.size());
  // The last rule counted for each node: an item on both sides of a rule, or twice on one, adds
  // one rule.
  std::vector<Row> last_rule_of_node(graph.nodes.size(), std::numeric_limits<Row>::max());
  std::size_t polled = 0;
  for (const Row row : input.rows) {
    const auto premise = table.Premise(row);
    const auto consequence = table.Consequence(row);
    for (const auto side : {premise, consequence}) {
      for (const ItemId item : side) {
        const std::uint32_t node = node_of[item];
        if (node == kNone || last_rule_of_node[node] == row) continue;
        last_rule_of_node[node] = row;
        ++graph.nodes[node].rules;
      }
    }
    for (const ItemId from : premise) {
      if (node_of[from] == kNone) continue;
      for (const ItemId to : consequence) {
        // Two drawn items need not form a drawn edge: with A→B and C→D drawn, A→D may be missing
        // here.
        const auto found = edge_of.find(PairKey(from, to));
        if (found == edge_of.end()) continue;
        std::vector<Row>& rows = graph.edge_rows[found->second];
        if (!rows.empty() && rows.back() == row) continue;  // an item repeated on a side
        rows.push_back(row);
        folded[found->second].Add(
            rules::KeyValue(table, row, settings.colour, input.dataset_size, input.colour_measures)
                .value_or(NAN));
      }
    }
    if (++polled % kRowsPerPoll == 0 && stop()) return std::nullopt;
  }
  for (std::size_t e = 0; e < graph.edges.size(); ++e) {
    const double value = folded[e].Value(settings.aggregate);
    graph.edges[e].colour = value;
    // An infinite value stays as the edge's colour but out of the range, whose span the colour
    // scale divides by.
    if (!std::isfinite(value)) continue;
    // std::min with a NaN as its first argument returns that NaN, so the first finite value has to
    // replace it.
    graph.colour_min = std::isnan(graph.colour_min) ? value : std::min(graph.colour_min, value);
    graph.colour_max = std::isnan(graph.colour_max) ? value : std::max(graph.colour_max, value);
  }
  return graph;
}

std::vector<Row> RulesHolding(const rules::RuleTable& table, const std::vector<Row>& rows,
                              ItemId item) {
  std::vector<Row> holding;
  for (const Row row : rows) {
    const auto premise = table.Premise(row);
    const auto consequence = table.Consequence(row);
    if (std::find(premise.begin(), premise.end(), item) != premise.end() ||
        std::find(consequence.begin(), consequence.end(), item) != consequence.end()) {
      holding.push_back(row);
    }
  }
  return holding;
}

}  // namespace quorvel::ui
