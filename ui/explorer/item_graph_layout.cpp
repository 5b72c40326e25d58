#include "item_graph_layout.h"

#include <igraph.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quorvel::ui {

namespace {

/// Iterations of the force-directed layout: enough for a few thousand nodes to settle.
constexpr igraph_integer_t kIterations = 500;

void Check(igraph_error_t error) {
  if (error != IGRAPH_SUCCESS) {
    throw std::runtime_error(std::string("the item graph's layout failed: ") +
                             igraph_strerror(error));
  }
}

/// An igraph object freed when the scope ends, however it ends.
template <typename T, void (*Destroy)(T*)>
struct Owned {
  T value;
  bool made = false;
  ~Owned() {
    if (made) Destroy(&value);
  }
};

/// Scales positions into [0, 1]², the same factor on both axes so the layout keeps its shape.
void Normalise(ItemGraph& graph) {
  if (graph.nodes.empty()) return;
  double min_x = graph.nodes[0].x, max_x = min_x, min_y = graph.nodes[0].y, max_y = min_y;
  for (const GraphNode& node : graph.nodes) {
    min_x = std::min(min_x, node.x);
    max_x = std::max(max_x, node.x);
    min_y = std::min(min_y, node.y);
    max_y = std::max(max_y, node.y);
  }
  const double span = std::max({max_x - min_x, max_y - min_y, 1e-9});
  const double pad_x = (span - (max_x - min_x)) / 2;
  const double pad_y = (span - (max_y - min_y)) / 2;
  for (GraphNode& node : graph.nodes) {
    node.x = (node.x - min_x + pad_x) / span;
    node.y = (node.y - min_y + pad_y) / span;
  }
}

void DestroyGraph(igraph_t* graph) {
  igraph_destroy(graph);
}

}  // namespace

void LayOutItemGraph(ItemGraph& graph) {
  const auto n = static_cast<igraph_integer_t>(graph.nodes.size());
  if (n == 0) return;
  // igraph's default handler aborts the program; Check turns an error into an exception.
  igraph_set_error_handler(igraph_error_handler_ignore);
  if (n == 1) {
    graph.nodes[0].x = graph.nodes[0].y = 0.5;
    return;
  }
  Owned<igraph_vector_int_t, igraph_vector_int_destroy> ends;
  Check(igraph_vector_int_init(&ends.value, static_cast<igraph_integer_t>(graph.edges.size() * 2)));
  ends.made = true;
  Owned<igraph_vector_t, igraph_vector_destroy> weights;
  Check(igraph_vector_init(&weights.value, static_cast<igraph_integer_t>(graph.edges.size())));
  weights.made = true;
  for (std::size_t e = 0; e < graph.edges.size(); ++e) {
    const auto i = static_cast<igraph_integer_t>(e);
    VECTOR(ends.value)[2 * i] = graph.edges[e].from;
    VECTOR(ends.value)[2 * i + 1] = graph.edges[e].to;
    // Rule counts span decades: their logarithm keeps the heavy edges from collapsing.
    VECTOR(weights.value)[i] = 1 + std::log10(static_cast<double>(graph.edges[e].rules));
  }
  Owned<igraph_t, DestroyGraph> shape;
  // Undirected: an edge pulls its two items together whichever way it leads.
  Check(igraph_create(&shape.value, &ends.value, n, IGRAPH_UNDIRECTED));
  shape.made = true;

  // Start on a circle in node order, so the result depends on the graph alone.
  Owned<igraph_matrix_t, igraph_matrix_destroy> positions;
  Check(igraph_matrix_init(&positions.value, n, 2));
  positions.made = true;
  const double radius = std::sqrt(static_cast<double>(n));
  for (igraph_integer_t i = 0; i < n; ++i) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    MATRIX(positions.value, i, 0) = radius * std::cos(angle);
    MATRIX(positions.value, i, 1) = radius * std::sin(angle);
  }
  igraph_rng_seed(igraph_rng_default(), 1);
  Check(igraph_layout_fruchterman_reingold(
      &shape.value, &positions.value, true, kIterations, std::sqrt(static_cast<double>(n)) / 10,
      IGRAPH_LAYOUT_AUTOGRID, &weights.value, nullptr, nullptr, nullptr, nullptr));
  for (igraph_integer_t i = 0; i < n; ++i) {
    graph.nodes[static_cast<std::size_t>(i)].x = MATRIX(positions.value, i, 0);
    graph.nodes[static_cast<std::size_t>(i)].y = MATRIX(positions.value, i, 1);
  }
  Normalise(graph);
}

}  // namespace quorvel::ui
