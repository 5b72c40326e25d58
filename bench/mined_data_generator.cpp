/*
 * Draws a table of categorical values from hidden groups and mines association rules from it. The
 * constructor does all the random work and leaves value indices in values_; Table() and Rules()
 * only read them, so they can be called in either order and describe the same rows. Rules() turns
 * each attribute value into an item with a bitset of its rows, grows frequent sets by intersecting
 * bitsets, then splits each set into rules and sorts them. The output depends on the exact order
 * of the random draws, so adding, removing or moving a draw changes the data for every seed.
 */
#include "mined_data_generator.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <random>
#include <unordered_map>

namespace quorvel::bench {

namespace {

constexpr int kGroups = 12;

/// Uniform in [0, 1) from one raw draw.
double Unit(std::mt19937_64& engine) {
  // Keeps the top 53 bits, as many as a double's significand holds, and scales by 2^-53; the
  // largest result is 1 - 2^-53, so 1 is never reached.
  return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

using Bits = std::vector<std::uint64_t>;

// Counts whole words, so bits past the last row must be zero in what is passed in.
std::int64_t CountOf(const Bits& bits) {
  std::int64_t count = 0;
  for (const std::uint64_t word : bits) count += std::popcount(word);
  return count;
}

// The hash and the vector comparison both depend on item order. One set has one key only because
// sets are built, and looked up, with ascending items.
struct SetKey {
  std::size_t operator()(const std::vector<int>& items) const {
    std::size_t hash = items.size();
    for (const int item : items) hash = hash * 1000003u ^ static_cast<std::size_t>(item);
    return hash;
  }
};

}  // namespace

MinedDataGenerator::MinedDataGenerator(const MinedDataOptions& options) : options_(options) {
  // The attributes, and for each group a preferred value per attribute with its weight: drawn
  // from seed 1 always, so that a second seed draws other rows of the same population.
  std::mt19937_64 shape(1);
  const char* kWords[] = {"low",  "mid",   "high",  "yes", "no", "north", "south", "east",
                          "west", "urban", "rural", "a",   "b",  "c",     "d"};
  for (int a = 0; a < options_.attributes; ++a) {
    Attribute attribute;
    attribute.name = "attr" + std::to_string(a);
    const int values = 2 + static_cast<int>(shape() % 4);
    for (int v = 0; v < values; ++v) {
      // For attribute 0, value 0 becomes "low0" and value 1 takes word 3 and an underscore:
      // "yes_1".
      attribute.values.push_back(kWords[(a + v * 3) % 15] + std::string(v % 2 ? "_" : "") +
                                 std::to_string(v));
    }
    attributes_.push_back(std::move(attribute));
  }
  // Both tables are laid out group by group: the entry of attribute a in group g is at g *
  // attributes + a, hence the modulo below to find the attribute.
  std::vector<int> preferred(static_cast<std::size_t>(kGroups * options_.attributes));
  std::vector<double> strength(preferred.size());
  for (std::size_t i = 0; i < preferred.size(); ++i) {
    const auto& values = attributes_[i % attributes_.size()].values;
    preferred[i] = static_cast<int>(shape() % values.size());
    // Strengths lie between 0.35 and 0.95, so no group fixes a value completely.
    strength[i] = 0.35 + 0.6 * Unit(shape);
  }
  std::mt19937_64 engine(options_.seed);
  const auto columns = static_cast<std::size_t>(options_.attributes);
  values_.resize(static_cast<std::size_t>(options_.rows) * columns);
  for (std::int64_t row = 0; row < options_.rows; ++row) {
    // Groups of unequal size, as real populations have.
    const double u = Unit(engine);
    // Squaring u favours the low groups: u = 0.5 gives 0.25 * 12 = group 3, group 0 takes u up to
    // about 0.29, and group 11 only u from about 0.96.
    const int group = std::min(kGroups - 1, static_cast<int>(u * u * kGroups));
    for (std::size_t a = 0; a < columns; ++a) {
      const std::size_t at = static_cast<std::size_t>(group) * columns + a;
      const auto values = attributes_[a].values.size();
      // The fallback draw can hit the preferred value as well: with strength 0.6 and 4 values it
      // comes up with probability 0.6 + 0.4 / 4 = 0.7. A cell uses one or two draws, so the draws
      // of later cells depend on earlier ones.
      const auto value =
          Unit(engine) < strength[at] ? preferred[at] : static_cast<int>(engine() % values);
      values_[static_cast<std::size_t>(row) * columns + a] = static_cast<std::uint8_t>(value);
    }
  }
}

// Cells are written without quoting, which holds as long as no attribute name or word contains a
// comma, quote or newline.
std::string MinedDataGenerator::Table() const {
  std::string text;
  for (std::size_t a = 0; a < attributes_.size(); ++a) {
    if (a) text += ',';
    text += attributes_[a].name;
  }
  text += '\n';
  const std::size_t columns = attributes_.size();
  for (std::int64_t row = 0; row < options_.rows; ++row) {
    for (std::size_t a = 0; a < columns; ++a) {
      if (a) text += ',';
      text += attributes_[a].values[values_[static_cast<std::size_t>(row) * columns + a]];
    }
    text += '\n';
  }
  return text;
}

std::string MinedDataGenerator::Rules() const {
  // Items: (attribute, value) pairs, with a bitset of the rows holding each.
  const std::size_t columns = attributes_.size();
  // Rounded up to whole words: 50000 rows need 782, the last one partly used.
  const std::size_t words = static_cast<std::size_t>((options_.rows + 63) / 64);
  std::vector<std::string> names;
  std::vector<int> attribute_of;
  std::vector<Bits> item_bits;
  // Items of one attribute are numbered consecutively, so an item is first_item[a] plus the value
  // index.
  std::vector<int> first_item(columns);
  for (std::size_t a = 0; a < columns; ++a) {
    first_item[a] = static_cast<int>(names.size());
    for (const auto& value : attributes_[a].values) {
      names.push_back(attributes_[a].name + "=" + value);
      attribute_of.push_back(static_cast<int>(a));
      item_bits.emplace_back(words, 0);
    }
  }
  for (std::int64_t row = 0; row < options_.rows; ++row) {
    for (std::size_t a = 0; a < columns; ++a) {
      const int item = first_item[a] + values_[static_cast<std::size_t>(row) * columns + a];
      item_bits[static_cast<std::size_t>(item)][static_cast<std::size_t>(row) / 64] |=
          std::uint64_t{1} << (row % 64);
    }
  }
  // The product is truncated: support 0.1 of 50000 rows asks for 5000, and 0.15 of 10 rows for 1.
  const auto min_count =
      static_cast<std::int64_t>(options_.min_support * static_cast<double>(options_.rows));
  // Every frequent item set with its count, depth first.
  std::unordered_map<std::vector<int>, std::int64_t, SetKey> frequent;
  std::vector<int> set;
  // bits holds the rows containing every item of set. Taking only items from from onwards keeps
  // sets ascending and reaches each one once. The lambda receives itself as self because it cannot
  // name itself.
  const auto extend = [&](auto&& self, const Bits& bits, int from) -> void {
    if (static_cast<int>(set.size()) >= options_.max_set_size) return;
    // One buffer serves all items of this level: the recursive call reads it by reference and
    // returns before the next item overwrites it.
    Bits next(words);
    for (int item = from; item < static_cast<int>(names.size()); ++item) {
      // Comparing with the last item is enough, since items ascend and are grouped by attribute.
      if (!set.empty() && attribute_of[static_cast<std::size_t>(item)] ==
                              attribute_of[static_cast<std::size_t>(set.back())]) {
        continue;  // one value per attribute
      }
      const Bits& with = item_bits[static_cast<std::size_t>(item)];
      for (std::size_t w = 0; w < words; ++w) next[w] = bits[w] & with[w];
      const std::int64_t count = CountOf(next);
      // Adding items can only lose rows, so no superset of a rare set needs a look.
      if (count < min_count) continue;
      set.push_back(item);
      frequent[set] = count;
      self(self, next, item + 1);
      set.pop_back();
    }
  };
  // The empty set holds every row. Its surplus bits past the last row vanish at the first
  // intersection, because the item bitsets are zero there.
  extend(extend, Bits(words, ~std::uint64_t{0}), 0);

  struct Rule {
    double conf;
    std::vector<int> premise, consequence;
    std::int64_t premise_count, count;
  };
  std::vector<Rule> rules;
  for (const auto& [items, count] : frequent) {
    if (items.size() < 2) continue;
    const std::uint32_t all = (1U << items.size()) - 1;
    // Leaving out 0 and all keeps both sides non-empty. Three items give masks 1 to 6; mask 5
    // (binary 101) puts items 0 and 2 in the premise and item 1 in the consequence.
    for (std::uint32_t mask = 1; mask < all; ++mask) {
      Rule rule{0, {}, {}, 0, count};
      for (std::size_t i = 0; i < items.size(); ++i) {
        (mask >> i & 1U ? rule.premise : rule.consequence).push_back(items[i]);
      }
      // The lookup relies on every subset of a frequent set being frequent too, and on the premise
      // keeping the set's ascending order; at() would throw otherwise.
      rule.premise_count = frequent.at(rule.premise);
      rule.conf = static_cast<double>(count) / static_cast<double>(rule.premise_count);
      if (rule.conf >= options_.min_confidence) rules.push_back(std::move(rule));
    }
  }
  // The map's iteration order is unspecified, so ties are broken by premise and consequence, which
  // together identify a rule; the output order is then fully determined.
  std::sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
    if (a.conf != b.conf) return a.conf > b.conf;
    if (a.premise != b.premise) return a.premise < b.premise;
    return a.consequence < b.consequence;
  });
  std::string text;
  char number[64];
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const Rule& rule = rules[r];
    text += std::to_string(r + 1) + ".";
    for (const int item : rule.premise) text += " " + names[static_cast<std::size_t>(item)];
    text += " " + std::to_string(rule.premise_count) + " ==>";
    for (const int item : rule.consequence) text += " " + names[static_cast<std::size_t>(item)];
    // Only the printed text is rounded: 110 of 120 shows as 0.92, while the sort used the full
    // value, so rules that print alike may still differ in confidence.
    std::snprintf(number, sizeof number, "%.2f", rule.conf);
    text += " " + std::to_string(rule.count) + "    conf:(" + number + ")\n";
  }
  return text;
}

}  // namespace quorvel::bench
