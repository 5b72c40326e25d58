#pragma once

// Places the nodes of an item graph for drawing, on the worker.

#include "item_graph_model.h"

namespace quorvel::ui {

/// Gives every node of graph a position in [0, 1]² by igraph's Fruchterman–Reingold
/// force-directed layout, the edges with more rules pulling harder. The same graph always gets
/// the same positions. Throws std::runtime_error when igraph fails (out of memory).
void LayOutItemGraph(ItemGraph& graph);

}  // namespace quorvel::ui
