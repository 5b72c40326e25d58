#pragma once

// The item graph of a set of rules: a node per item, an edge from a premise item to a
// consequence item weighted by the rules that hold the two on those sides. The edges are the
// first records of CountItemPairs (most rules first, the same ties), so the graph shows what
// `quorvel-cli pairs --top E` prints for the same rules. Built on the worker; the view only
// paints it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rule_measures.h"
#include "rule_query.h"
#include "rule_table.h"

namespace quorvel::ui {

/// How the values of an edge's rules make its colour.
enum class Aggregate : std::uint8_t { Max, Mean, Min };

/// What the graph shows: how many edges, and the colour of an edge.
struct GraphSettings {
  std::size_t edges = 150;
  rules::Key colour = rules::Key::Lift;
  Aggregate aggregate = Aggregate::Max;

  bool operator==(const GraphSettings&) const = default;
};

struct GraphNode {
  rules::ItemId item = 0;
  std::string name;
  std::int64_t rules = 0;  ///< the graph's rules that hold the item, on either side
  double x = 0;            ///< position of the layout, in [0, 1]
  double y = 0;
};

/// An edge from the premise item `from` to the consequence item `to` (node indices).
struct GraphEdge {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::int64_t rules = 0;  ///< the rules holding from in the premise and to in the consequence
  double max_conf = NAN;
  double max_lift = NAN;
  double colour = NAN;  ///< the settings' measure aggregated over those rules; NaN when none has it
};

struct ItemGraph {
  GraphSettings settings;
  std::vector<GraphNode> nodes;
  /// The first settings.edges records of CountItemPairs over the rules, in its order.
  std::vector<GraphEdge> edges;
  /// By edge: the rules behind it, in table order.
  std::vector<std::vector<rules::Row>> edge_rows;
  std::size_t pairs = 0;    ///< every pair of the rules, drawn or not
  double colour_min = NAN;  ///< the finite range of the edges' colours; NaN when none has one
  double colour_max = NAN;

  /// The rules behind edge e, in table order.
  const std::vector<rules::Row>& EdgeRules(std::size_t e) const { return edge_rows[e]; }
};

/// Where the graph's rules and their values come from. rows are in table order (the order
/// `pairs` counts them in); pair_measures are the ones `pairs` would read for the query (null
/// when it reads none), colour_measures those the colour key reads.
struct GraphInput {
  const rules::RuleTable* table = nullptr;
  std::vector<rules::Row> rows;
  std::optional<std::int64_t> dataset_size;
  const rules::RuleMeasures* pair_measures = nullptr;
  const rules::RuleMeasures* colour_measures = nullptr;
};

/// The graph of input's rules, without positions. stop is polled between the passes; the
/// result is absent once it returned true. Linear in the rules' premise size times consequence
/// size.
std::optional<ItemGraph> BuildItemGraph(const GraphInput& input, const GraphSettings& settings,
                                        const std::function<bool()>& stop);

/// The rules of rows that hold item on either side: those a click on its node keeps.
std::vector<rules::Row> RulesHolding(const rules::RuleTable& table,
                                     const std::vector<rules::Row>& rows, rules::ItemId item);

}  // namespace quorvel::ui
