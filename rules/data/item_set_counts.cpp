#include "item_set_counts.h"

#include <roaring/roaring.h>

#include <algorithm>
#include <future>
#include <memory>
#include <numeric>

namespace quorvel::rules {

namespace {

/// The sets' indices in lexicographic order of their items, so that a set follows its prefixes.
std::vector<std::uint32_t> LexicographicOrder(const ItemSets& sets) {
  std::vector<std::uint32_t> order(sets.size());
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto x = sets[a];
    const auto y = sets[b];
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
  });
  return order;
}

std::size_t CommonPrefix(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  const std::size_t most = std::min(a.size(), b.size());
  std::size_t length = 0;
  while (length < most && a[length] == b[length]) ++length;
  return length;
}

/// The largest item id of data and of sets, plus one.
std::uint32_t IdBound(const ItemSets& sets, const Transactions& data) {
  std::uint32_t bound = static_cast<std::uint32_t>(data.item_names.size());
  for (const std::uint32_t id : data.items) bound = std::max(bound, id + 1);
  for (const std::uint32_t id : sets.items) bound = std::max(bound, id + 1);
  return bound;
}

struct RoaringFree {
  void operator()(roaring_bitmap_t* bitmap) const { roaring_bitmap_free(bitmap); }
};
using Bitmap = std::unique_ptr<roaring_bitmap_t, RoaringFree>;

/// One bitmap of transaction ids per item.
std::vector<Bitmap> ItemBitmaps(const Transactions& data, std::uint32_t ids) {
  // The transactions of each item, gathered item by item (a counting sort), then made bitmaps.
  std::vector<std::uint32_t> start(std::size_t{ids} + 1, 0);
  for (const std::uint32_t id : data.items) ++start[id + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::uint32_t> holders(data.items.size());
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::uint32_t t = 0; t < data.size(); ++t) {
    for (std::uint32_t at = data.offsets[t]; at < data.offsets[t + 1]; ++at) {
      holders[next[data.items[at]]++] = t;
    }
  }
  std::vector<Bitmap> bitmaps(ids);
  for (std::uint32_t id = 0; id < ids; ++id) {
    bitmaps[id].reset(roaring_bitmap_of_ptr(start[id + 1] - start[id], holders.data() + start[id]));
    roaring_bitmap_run_optimize(bitmaps[id].get());
  }
  return bitmaps;
}

/// Counts the sets order[begin, end) with the item bitmaps: the bitmaps of the current set's
/// proper prefixes are kept on a stack and reused by the sets that share them.
void CountWithBitmaps(const ItemSets& sets, const std::vector<std::uint32_t>& order,
                      std::size_t begin, std::size_t end, const std::vector<Bitmap>& items,
                      std::int64_t transactions, std::vector<std::int64_t>& counts) {
  std::vector<Bitmap> prefix;  // prefix[d]: the transactions holding the first d + 2 items
  std::span<const std::uint32_t> built;  // the items whose bitmaps prefix holds (from 2 on)
  for (std::size_t i = begin; i < end; ++i) {
    const auto set = sets[order[i]];
    if (set.empty()) {
      counts[order[i]] = transactions;
      continue;
    }
    // Keep the prefix bitmaps this set shares, then build the ones it still lacks.
    const std::size_t shared = CommonPrefix(built, set.first(set.size() - 1));
    if (shared < 2) {
      prefix.clear();
    } else {
      prefix.resize(shared - 1);
    }
    for (std::size_t length = std::max<std::size_t>(shared, 1) + 1; length < set.size(); ++length) {
      const roaring_bitmap_t* parent = length == 2 ? items[set[0]].get() : prefix[length - 3].get();
      prefix.emplace_back(roaring_bitmap_and(parent, items[set[length - 1]].get()));
    }
    built = set.first(set.size() - 1);
    if (set.size() == 1) {
      counts[order[i]] =
          static_cast<std::int64_t>(roaring_bitmap_get_cardinality(items[set[0]].get()));
      continue;
    }
    const roaring_bitmap_t* parent =
        set.size() == 2 ? items[set[0]].get() : prefix[set.size() - 3].get();
    counts[order[i]] =
        static_cast<std::int64_t>(roaring_bitmap_and_cardinality(parent, items[set.back()].get()));
  }
}

std::vector<std::int64_t> CountByBitmaps(const ItemSets& sets, const Transactions& data) {
  std::vector<std::int64_t> counts(sets.size(), 0);
  const std::vector<std::uint32_t> order = LexicographicOrder(sets);
  const std::vector<Bitmap> items = ItemBitmaps(data, IdBound(sets, data));
  const auto transactions = static_cast<std::int64_t>(data.size());
  // Two halves at once; the second starts at a new first item, so that it shares no prefix
  // with the first.
  std::size_t half = order.size() / 2;
  while (half > 0 && half < order.size() && !sets[order[half]].empty() &&
         !sets[order[half - 1]].empty() && sets[order[half]][0] == sets[order[half - 1]][0]) {
    ++half;
  }
  constexpr std::size_t kOneThreadSets = 4096;
  if (order.size() < kOneThreadSets || half == order.size()) {
    CountWithBitmaps(sets, order, 0, order.size(), items, transactions, counts);
    return counts;
  }
  auto first = std::async(std::launch::async, [&] {
    CountWithBitmaps(sets, order, 0, half, items, transactions, counts);
  });
  CountWithBitmaps(sets, order, half, order.size(), items, transactions, counts);
  first.get();
  return counts;
}

/// The sets as a prefix tree: node 0 is the empty set; children of a node are contiguous and
/// ascending by item.
struct PrefixTree {
  std::vector<std::uint32_t> item;         ///< by node
  std::vector<std::uint32_t> first_child;  ///< by node; children in [first_child, end_child)
  std::vector<std::uint32_t> end_child;
  std::vector<std::uint32_t> node_of_set;  ///< by set
};

PrefixTree BuildPrefixTree(const ItemSets& sets) {
  const std::vector<std::uint32_t> order = LexicographicOrder(sets);
  // Nodes in the order the sorted sets first reach them (depth first), with their parents.
  std::vector<std::uint32_t> item{0}, parent{0}, depth_path;
  std::vector<std::uint32_t> node_of_set(sets.size(), 0);
  std::span<const std::uint32_t> previous;
  for (const std::uint32_t s : order) {
    const auto set = sets[s];
    const std::size_t shared = CommonPrefix(previous, set);
    depth_path.resize(shared);
    for (std::size_t d = shared; d < set.size(); ++d) {
      parent.push_back(d == 0 ? 0 : depth_path[d - 1]);
      item.push_back(set[d]);
      depth_path.push_back(static_cast<std::uint32_t>(item.size() - 1));
    }
    node_of_set[s] = set.empty() ? 0 : depth_path.back();
    previous = set;
  }
  // Depth-first numbering gives a node's children ascending but not contiguous: renumber them
  // by parent (a stable counting sort keeps them ascending).
  const std::size_t nodes = item.size();
  std::vector<std::uint32_t> start(nodes + 1, 0);
  for (std::size_t n = 1; n < nodes; ++n) ++start[parent[n] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  PrefixTree tree;
  tree.item.assign(nodes, 0);
  tree.first_child.assign(nodes, 0);
  tree.end_child.assign(nodes, 0);
  std::vector<std::uint32_t> new_id(nodes, 0), next(start.begin(), start.end() - 1);
  // Children sit after the root, in the order of their parents' old ids.
  for (std::size_t n = 1; n < nodes; ++n) new_id[n] = 1 + next[parent[n]]++;
  for (std::size_t n = 0; n < nodes; ++n) {
    tree.item[new_id[n]] = item[n];
    tree.first_child[new_id[n]] = 1 + start[n];
    tree.end_child[new_id[n]] = 1 + start[n + 1];
  }
  tree.node_of_set.resize(sets.size());
  for (std::size_t s = 0; s < sets.size(); ++s) tree.node_of_set[s] = new_id[node_of_set[s]];
  return tree;
}

/// Adds one to every node whose path transaction t holds; position[id] is one more than the
/// id's place in t, or 0.
void WalkTransaction(const PrefixTree& tree, std::uint32_t node, std::uint32_t after,
                     const std::vector<std::uint32_t>& position,
                     std::vector<std::int64_t>& node_counts) {
  for (std::uint32_t child = tree.first_child[node]; child < tree.end_child[node]; ++child) {
    const std::uint32_t at = position[tree.item[child]];
    if (at <= after) continue;
    ++node_counts[child];
    WalkTransaction(tree, child, at, position, node_counts);
  }
}

std::vector<std::int64_t> CountByPrefixTree(const ItemSets& sets, const Transactions& data) {
  const PrefixTree tree = BuildPrefixTree(sets);
  const std::uint32_t ids = IdBound(sets, data);
  const auto walk = [&](std::uint32_t begin, std::uint32_t end) {
    std::vector<std::int64_t> node_counts(tree.item.size(), 0);
    std::vector<std::uint32_t> position(ids, 0);
    for (std::uint32_t t = begin; t < end; ++t) {
      const std::uint32_t first = data.offsets[t];
      for (std::uint32_t at = first; at < data.offsets[t + 1]; ++at) {
        position[data.items[at]] = at - first + 1;
      }
      WalkTransaction(tree, 0, 0, position, node_counts);
      for (std::uint32_t at = first; at < data.offsets[t + 1]; ++at) position[data.items[at]] = 0;
    }
    return node_counts;
  };
  const auto transactions = static_cast<std::uint32_t>(data.size());
  auto first = std::async(std::launch::async, walk, 0U, transactions / 2);
  std::vector<std::int64_t> node_counts = walk(transactions / 2, transactions);
  const std::vector<std::int64_t> first_counts = first.get();
  for (std::size_t n = 0; n < node_counts.size(); ++n) node_counts[n] += first_counts[n];
  node_counts[0] = transactions;
  std::vector<std::int64_t> counts(sets.size());
  for (std::size_t s = 0; s < sets.size(); ++s) counts[s] = node_counts[tree.node_of_set[s]];
  return counts;
}

}  // namespace

std::vector<std::int64_t> CountItemSets(const ItemSets& sets, const Transactions& data,
                                        CountingMethod method) {
  if (method == CountingMethod::PrefixTree) return CountByPrefixTree(sets, data);
  return CountByBitmaps(sets, data);
}

}  // namespace quorvel::rules
