#include "item_graph_layout.h"

#include <igraph.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace quorvel::ui {

namespace {

/// Kamada–Kawai's steps per node (igraph's default).
constexpr igraph_integer_t kKamadaKawaiSteps = 50;
/// Beyond this many nodes Kamada–Kawai's time and memory grow too large for the worker.
constexpr igraph_integer_t kKamadaKawaiMostNodes = 1000;
/// Steps of the Fruchterman–Reingold layout that replaces it (igraph's default).
constexpr igraph_integer_t kFruchtermanReingoldSteps = 500;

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

/// Share of a node's rank among the positions in its spread coordinate (the rest is the
/// coordinate scaled linearly).
constexpr double kRankShare = 0.6;

/// Scales one coordinate of every node into [0, 1] and spreads it by rank: the items most
/// rules share sit close together in any spring layout, and their labels would cover one
/// another, while single edges stretch out far. Blending the linear scale with the rank keeps
/// the order along the axis and gives a dense core the room of its nodes.
void Spread(std::vector<GraphNode>& nodes, double GraphNode::*coordinate) {
  const std::size_t n = nodes.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return nodes[a].*coordinate < nodes[b].*coordinate;
  });
  const double low = nodes[order.front()].*coordinate;
  const double span = std::max(nodes[order.back()].*coordinate - low, 1e-9);
  for (std::size_t rank = 0; rank < n; ++rank) {
    double& value = nodes[order[rank]].*coordinate;
    const double linear = (value - low) / span;
    value = (1 - kRankShare) * linear +
            kRankShare * static_cast<double>(rank) / static_cast<double>(n - 1);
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
  Owned<igraph_vector_t, igraph_vector_destroy> lengths;
  Check(igraph_vector_init(&lengths.value, static_cast<igraph_integer_t>(graph.edges.size())));
  lengths.made = true;
  for (std::size_t e = 0; e < graph.edges.size(); ++e) {
    const auto i = static_cast<igraph_integer_t>(e);
    VECTOR(ends.value)[2 * i] = graph.edges[e].from;
    VECTOR(ends.value)[2 * i + 1] = graph.edges[e].to;
    // An edge with more rules is shorter; rule counts span decades, so by their logarithm.
    VECTOR(lengths.value)[i] = 1 / (1 + std::log10(static_cast<double>(graph.edges[e].rules)));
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
  // Kamada–Kawai keeps every pair of nodes near its graph distance: a dense core stays round
  // and the separate parts apart, where Fruchterman–Reingold packs the shared items in a knot.
  // Its distance matrix grows with the square of the nodes: a very large graph gets the
  // Fruchterman–Reingold layout on a grid.
  if (n <= kKamadaKawaiMostNodes) {
    Check(igraph_layout_kamada_kawai(&shape.value, &positions.value, true, kKamadaKawaiSteps * n, 0,
                                     static_cast<double>(n), &lengths.value, nullptr, nullptr,
                                     nullptr, nullptr));
  } else {
    Check(igraph_layout_fruchterman_reingold(
        &shape.value, &positions.value, true, kFruchtermanReingoldSteps, radius / 10,
        IGRAPH_LAYOUT_GRID, nullptr, nullptr, nullptr, nullptr, nullptr));
  }
  for (igraph_integer_t i = 0; i < n; ++i) {
    graph.nodes[static_cast<std::size_t>(i)].x = MATRIX(positions.value, i, 0);
    graph.nodes[static_cast<std::size_t>(i)].y = MATRIX(positions.value, i, 1);
  }
  Spread(graph.nodes, &GraphNode::x);
  Spread(graph.nodes, &GraphNode::y);
}

}  // namespace quorvel::ui
