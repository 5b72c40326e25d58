#pragma once

// Places the nodes of an item graph for drawing, on the worker.

#include "item_graph_model.h"

namespace quorvel::ui {

/// Gives every node of graph a position in [0, 1]²: igraph's Kamada–Kawai spring layout, the
/// edges with more rules shorter, then each axis spread by rank so that a dense core has room
/// for its labels. The same graph always gets the same positions. Throws std::runtime_error
/// when igraph fails (out of memory).
void LayOutItemGraph(ItemGraph& graph);

}  // namespace quorvel::ui
