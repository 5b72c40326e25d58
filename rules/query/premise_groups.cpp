/*
 * Groups rules with similar premises into a matrix of premise groups against consequence columns.
 * ChooseColumns gives every rule a column, SplitRules numbers the distinct premises, and
 * MakeProfiles turns each premise into a sparse vector of mean lift or conf by column. KMeans
 * clusters those vectors, and GroupPremises orders and labels the clusters and averages the rules
 * in each cell. The steps are tied together by indices: position in rows, premise number, column
 * and centre, so a vector indexed by one must not be read with another. The clustering uses a
 * fixed seed and settled tie rules, so equal input gives equal groups.
 */
#include "premise_groups.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <random>
#include <span>

namespace quorvel::rules {

namespace {

/// Numbers distinct item sets in order of first occurrence; the order of items within a set
/// does not tell sets apart. An open-addressing table over the sets' hashes, the sets' items in
/// one array: no allocation per set.
class SetNumbers {
 public:
  explicit SetNumbers(std::size_t expected) {
    // The size is a power of two, because slots are found by masking with size - 1. An expected
    // 100 sets asks for 200 slots and gets 256.
    Resize(std::bit_ceil(std::max<std::size_t>(16, expected * 2)));
  }

  /// The set's number, and whether it is new.
  std::pair<std::uint32_t, bool> Number(std::span<const ItemId> items) {
    // Sorting and removing repeats gives a set one form, so 3, 1, 3 and 1, 3 get the same number.
    scratch_.assign(items.begin(), items.end());
    std::sort(scratch_.begin(), scratch_.end());
    scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
    const std::uint64_t hash = Hash(scratch_);
    std::size_t slot = hash & (slots_.size() - 1);
    while (slots_[slot].number != kEmpty) {
      // The stored hash rules out most other sets cheaply; only Holds proves that the items are
      // equal.
      if (slots_[slot].hash == hash && Holds(slots_[slot].number, scratch_)) {
        return {slots_[slot].number, false};
      }
      slot = (slot + 1) & (slots_.size() - 1);
    }
    // start_ has one entry more than there are sets, so this is the next free number, beginning at
    // 0.
    const auto number = static_cast<std::uint32_t>(start_.size() - 1);
    items_.insert(items_.end(), scratch_.begin(), scratch_.end());
    start_.push_back(items_.size());
    slots_[slot] = {hash, number};
    // Keeps at least half of the slots free, which is what ends the probing loops. With 16 slots
    // the eighth set makes start_ 9 long, and 18 > 16 doubles the table to 32.
    if (2 * start_.size() > slots_.size()) Resize(2 * slots_.size());
    return {number, true};
  }
  std::size_t size() const { return start_.size() - 1; }

 private:
  // Reserved as the mark of a free slot, so it can never serve as a set's number.
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t number = kEmpty;
  };

  static std::uint64_t Hash(std::span<const ItemId> items) {
    // The result depends on the order of the items, so callers must pass them sorted, as Number
    // does.
    std::uint64_t hash = items.size();
    for (const ItemId item : items) {
      hash = (hash ^ item) * 0x9e3779b97f4a7c15ULL;
      hash ^= hash >> 29;
    }
    // Slots are taken from the low bits, so the high half is folded into them.
    return hash ^ (hash >> 32);
  }
  bool Holds(std::uint32_t number, std::span<const ItemId> items) const {
    const std::size_t begin = start_[number];
    // This entry exists for the last set too, because start_ ends with a closing offset.
    const std::size_t end = start_[number + 1];
    return end - begin == items.size() &&
           std::equal(items.begin(), items.end(),
                      items_.begin() + static_cast<std::ptrdiff_t>(begin));
  }
  void Resize(std::size_t size) {
    // After the swap, slots_ is the new empty table and old holds the entries. They are placed
    // again by their stored hashes, and no comparison of items is needed because the entries are
    // already distinct. The constructor uses the same path with nothing to move.
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (const Slot& entry : old) {
      if (entry.number == kEmpty) continue;
      std::size_t slot = entry.hash & (slots_.size() - 1);
      while (slots_[slot].number != kEmpty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = entry;
    }
  }

  std::vector<Slot> slots_;
  std::vector<ItemId> items_;          ///< the sets' items, set after set
  std::vector<std::size_t> start_{0};  ///< by number, where its items begin; one more at the end
  std::vector<ItemId> scratch_;
};

/// Each selected rule's premise, consequence column and values.
struct RuleParts {
  // These numbers index first_row and premise_rules; they are given without gaps, in order of
  // first occurrence.
  std::vector<std::uint32_t> premise;  ///< by position in rows
  std::vector<std::uint32_t> column;
  std::vector<double> conf, lift;
  std::vector<Row> first_row;               ///< by premise: the rule that states it first
  std::vector<std::int64_t> premise_rules;  ///< by premise
};

/// Sparse profiles, one per premise: the columns it has rules in and its mean value there.
struct Profiles {
  // The entries of premise p run from offset[p] up to offset[p + 1] in both column and value, so
  // the leading 0 is needed and offset is one longer than norm2.
  std::vector<std::uint32_t> offset{0};
  std::vector<std::uint32_t> column;
  std::vector<double> value;
  std::vector<double> norm2;  ///< the squared length of each profile

  std::size_t size() const { return norm2.size(); }
};

// Gives the most frequent consequence sets a column each and joins the rest in one more column.
// With most = 2 and sets of 5, 3, 2 and 1 rules, the columns hold 5, 3 and 3 rules. When most is
// 0, all rules share the joined column. On return, column_of holds the column of each position in
// rows.
std::vector<MatrixColumn> ChooseColumns(const RuleTable& table, const std::vector<Row>& rows,
                                        std::size_t most, std::vector<std::uint32_t>& column_of) {
  SetNumbers numbers(std::min<std::size_t>(rows.size(), 1 << 16));
  std::vector<MatrixColumn> sets;
  std::vector<std::uint32_t> set_of(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto consequence = table.Consequence(rows[i]);
    const auto [number, added] = numbers.Number(consequence);
    if (added) sets.push_back({{consequence.begin(), consequence.end()}, false, 0});
    ++sets[number].rules;
    set_of[i] = number;
  }
  std::vector<std::uint32_t> order(sets.size());
  std::iota(order.begin(), order.end(), 0);
  // The sort is stable, so sets with equally many rules keep the order in which they first occur,
  // and the choice of columns is repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return sets[a].rules > sets[b].rules; });
  std::vector<MatrixColumn> columns;
  std::vector<std::uint32_t> place(sets.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i < most) {
      place[order[i]] = static_cast<std::uint32_t>(columns.size());
      columns.push_back(std::move(sets[order[i]]));
      continue;
    }
    // Runs once, at the first set beyond the limit. No column is added after it, so the back of
    // columns stays the joined one.
    if (i == most) columns.push_back({{}, true, 0});
    place[order[i]] = static_cast<std::uint32_t>(columns.size() - 1);
    columns.back().rules += sets[order[i]].rules;
  }
  column_of.resize(rows.size());
  // Goes from rule to set to column, since places are known only after all sets have been counted
  // and sorted.
  for (std::size_t i = 0; i < rows.size(); ++i) column_of[i] = place[set_of[i]];
  return columns;
}

RuleParts SplitRules(const RuleTable& table, const std::vector<Row>& rows,
                     std::vector<std::uint32_t> column_of, const RuleMeasures* measures) {
  RuleParts parts;
  parts.column = std::move(column_of);
  SetNumbers numbers(rows.size());
  parts.premise.resize(rows.size());
  parts.conf.resize(rows.size());
  parts.lift.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row row = rows[i];
    const auto [number, added] = numbers.Number(table.Premise(row));
    // A new number equals the current length of both vectors, so appending puts the entry at its
    // own index.
    if (added) {
      parts.first_row.push_back(row);
      parts.premise_rules.push_back(0);
    }
    ++parts.premise_rules[number];
    parts.premise[i] = number;
    // NaN stands for a missing value from either source, and the averaging steps skip it.
    parts.conf[i] = measures ? measures->Value(row, CountMeasure::Conf)
                             : table.MeasureOf(row, Measure::Conf).value_or(NAN);
    parts.lift[i] = measures ? measures->Value(row, CountMeasure::Lift)
                             : table.MeasureOf(row, Measure::Lift).value_or(NAN);
  }
  return parts;
}

Profiles MakeProfiles(const RuleParts& parts, const std::vector<double>& values,
                      std::size_t columns) {
  const std::size_t premises = parts.first_row.size();
  // The rules of each premise, together (a counting sort: linear).
  std::vector<std::uint32_t> start(premises + 1, 0);
  // Counting one place further on lets the running sum yield the starts. Premises 0, 1, 0 give
  // starts 0, 2, 3 and the rule order 0, 2, 1.
  for (const auto premise : parts.premise) ++start[premise + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::uint32_t> rules_of(parts.premise.size());
  // A copy to advance while filling, because start itself is still needed for the ranges below.
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::uint32_t i = 0; i < parts.premise.size(); ++i) rules_of[next[parts.premise[i]]++] = i;

  Profiles profiles;
  std::vector<double> sum(columns, 0);
  std::vector<std::int64_t> counted(columns, 0);
  std::vector<char> seen(columns, 0);
  std::vector<std::uint32_t> touched;
  for (std::size_t p = 0; p < premises; ++p) {
    for (std::uint32_t at = start[p]; at < start[p + 1]; ++at) {
      const std::uint32_t rule = rules_of[at];
      const std::uint32_t column = parts.column[rule];
      // Kept apart from counted, so that a column whose rules all lack a value still enters the
      // profile.
      if (!seen[column]) {
        seen[column] = 1;
        touched.push_back(column);
      }
      if (!std::isnan(values[rule])) {
        sum[column] += values[rule];
        ++counted[column];
      }
    }
    // A fixed column order lets equal profiles match entry by entry in HashProfile and
    // SameProfile.
    std::sort(touched.begin(), touched.end());
    double norm2 = 0;
    for (const std::uint32_t column : touched) {
      // A column without any value gets 0, which gives the same distances as having no rules
      // there.
      const double mean =
          counted[column] > 0 ? sum[column] / static_cast<double>(counted[column]) : 0;
      profiles.column.push_back(column);
      profiles.value.push_back(mean);
      norm2 += mean * mean;
      // Only the touched columns are cleared, so the work follows the number of rules and not
      // premises times columns.
      sum[column] = 0;
      counted[column] = 0;
      seen[column] = 0;
    }
    touched.clear();
    profiles.offset.push_back(static_cast<std::uint32_t>(profiles.column.size()));
    profiles.norm2.push_back(norm2);
  }
  return profiles;
}

/// k-means with deterministic first centres; returns each premise's centre.
class KMeans {
 public:
  KMeans(const Profiles& profiles, std::size_t dimensions)
      : profiles_(profiles), dimensions_(dimensions) {
    FindDistinct();
  }

  // Alternates between assigning premises to their nearest centre and moving the centres, until no
  // premise changes or the rounds run out. ChooseCentres appends to the stored centres, so the
  // code relies on one Run per object.
  std::vector<std::uint32_t> Run(std::size_t k, std::uint32_t first) {
    ChooseCentres(k, first);
    std::vector<std::uint32_t> centre(profiles_.size(), 0);
    std::vector<std::uint32_t> nearest_of(distinct_.size());
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t d = 0; d < distinct_.size(); ++d) nearest_of[d] = Nearest(distinct_[d]);
      bool changed = false;
      for (std::size_t p = 0; p < profiles_.size(); ++p) {
        const std::uint32_t nearest = nearest_of[distinct_of_[p]];
        // All premises start at centre 0, so without the test for round 0 a first round that picks
        // 0 everywhere would end before the centres had moved.
        changed = changed || nearest != centre[p] || round == 0;
        centre[p] = nearest;
      }
      if (!changed) break;
      MoveCentres(centre);
    }
    return centre;
  }

 private:
  static constexpr int kRounds = 30;
  static constexpr std::uint64_t kSeed = 20261218;

  /// Premises with equal profiles are equally far from every centre, so distances are
  /// computed once per distinct profile (the same values, bit for bit, as for each premise).
  void FindDistinct() {
    constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
    const std::size_t n = profiles_.size();
    // At least twice as many slots as premises, so a free one always ends the probing and the
    // table never has to grow.
    std::vector<std::uint32_t> slots(std::bit_ceil(std::max<std::size_t>(16, 2 * n)), kEmpty);
    std::vector<std::uint64_t> hashes;
    distinct_of_.resize(n);
    for (std::size_t p = 0; p < n; ++p) {
      const std::uint64_t hash = HashProfile(p);
      std::size_t slot = hash & (slots.size() - 1);
      while (slots[slot] != kEmpty) {
        const std::uint32_t d = slots[slot];
        // Leaving the loop here keeps slot on the match, so the code below reads the right index
        // whether the profile was found or has just been added.
        if (hashes[d] == hash && SameProfile(distinct_[d], p)) break;
        slot = (slot + 1) & (slots.size() - 1);
      }
      if (slots[slot] == kEmpty) {
        slots[slot] = static_cast<std::uint32_t>(distinct_.size());
        distinct_.push_back(static_cast<std::uint32_t>(p));
        hashes.push_back(hash);
      }
      distinct_of_[p] = slots[slot];
    }
  }

  std::uint64_t HashProfile(std::size_t p) const {
    std::uint64_t hash = profiles_.offset[p + 1] - profiles_.offset[p];
    for (std::uint32_t at = profiles_.offset[p]; at < profiles_.offset[p + 1]; ++at) {
      for (const std::uint64_t part : {std::uint64_t{profiles_.column[at]},
                                       std::bit_cast<std::uint64_t>(profiles_.value[at])}) {
        hash = (hash ^ part) * 0x9e3779b97f4a7c15ULL;
        hash ^= hash >> 29;
      }
    }
    return hash;
  }

  bool SameProfile(std::size_t a, std::size_t b) const {
    const std::uint32_t size = profiles_.offset[a + 1] - profiles_.offset[a];
    if (size != profiles_.offset[b + 1] - profiles_.offset[b]) return false;
    for (std::uint32_t i = 0; i < size; ++i) {
      const std::uint32_t x = profiles_.offset[a] + i;
      const std::uint32_t y = profiles_.offset[b] + i;
      if (profiles_.column[x] != profiles_.column[y] ||
          std::bit_cast<std::uint64_t>(profiles_.value[x]) !=
              std::bit_cast<std::uint64_t>(profiles_.value[y])) {
        return false;
      }
    }
    return true;
  }

  // Squared distance as |p|² - 2p·c + |c|², which visits only the columns in the profile. For (3,
  // 0) and (1, 2) it is 9 - 6 + 5 = 8. Rounding can bring the sum slightly below zero, hence the
  // lower bound. It relies on centre_norm2_ matching centres_.
  double Distance(std::size_t p, std::size_t c) const {
    double dot = 0;
    const double* centre = &centres_[c * dimensions_];
    for (std::uint32_t at = profiles_.offset[p]; at < profiles_.offset[p + 1]; ++at) {
      dot += profiles_.value[at] * centre[profiles_.column[at]];
    }
    return std::max(0.0, profiles_.norm2[p] - 2 * dot + centre_norm2_[c]);
  }

  std::uint32_t Nearest(std::size_t p) const {
    std::uint32_t best = 0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < centre_norm2_.size(); ++c) {
      const double distance = Distance(p, c);
      // The strict comparison gives a tie to the centre with the lower index, so of two equal
      // centres the later one gets no premises.
      if (distance < best_distance) {
        best_distance = distance;
        best = static_cast<std::uint32_t>(c);
      }
    }
    return best;
  }

  void AddCentre(std::size_t p) {
    centres_.resize(centres_.size() + dimensions_, 0);
    // Taken after the resize, which may move the storage. The new values are zero, so only the
    // profile's own columns need filling.
    double* centre = &centres_[centres_.size() - dimensions_];
    for (std::uint32_t at = profiles_.offset[p]; at < profiles_.offset[p + 1]; ++at) {
      centre[profiles_.column[at]] = profiles_.value[at];
    }
    centre_norm2_.push_back(profiles_.norm2[p]);
  }

  /// The first centre, then k-means++: each next one a premise drawn with a chance that
  /// grows with its squared distance to the nearest centre so far, from a generator of fixed
  /// seed, so that the same rules give the same groups. Fewer than k where the rest coincide
  /// with a centre.
  void ChooseCentres(std::size_t k, std::uint32_t first) {
    AddCentre(first);
    std::vector<double> distinct_nearest(distinct_.size());
    for (std::size_t d = 0; d < distinct_.size(); ++d) {
      distinct_nearest[d] = Distance(distinct_[d], 0);
    }
    std::vector<double> nearest(profiles_.size());
    for (std::size_t p = 0; p < profiles_.size(); ++p) {
      nearest[p] = distinct_nearest[distinct_of_[p]];
    }
    std::mt19937_64 generator(kSeed);
    while (centre_norm2_.size() < k) {
      const double total = std::accumulate(nearest.begin(), nearest.end(), 0.0);
      // A total of zero means that every premise already lies on a centre; the negated form also
      // stops on NaN.
      if (!(total > 0)) break;
      // A uniform draw from the generator's bits: the same on every standard library.
      const double draw = static_cast<double>(generator() >> 11) * 0x1.0p-53 * total;
      // Walks the running sum until it passes the draw: distances 0, 4, 1 and a draw of 4.5 choose
      // index 2. Remembering the last positive distance means that a premise lying on a centre is
      // not drawn, and that a draw which rounding puts beyond the sum still finds one.
      std::size_t chosen = 0;
      double below = 0;
      for (std::size_t p = 0; p < nearest.size(); ++p) {
        below += nearest[p];
        if (nearest[p] > 0) chosen = p;
        if (below > draw) break;
      }
      AddCentre(chosen);
      const std::size_t added = centre_norm2_.size() - 1;
      for (std::size_t d = 0; d < distinct_.size(); ++d) {
        // Only the newest centre can shorten a distance, so one more distance per distinct profile
        // is enough.
        distinct_nearest[d] = std::min(distinct_nearest[d], Distance(distinct_[d], added));
      }
      for (std::size_t p = 0; p < profiles_.size(); ++p) {
        // Spread back over all premises, so that a profile shared by many weighs in the draw once
        // for each of them.
        nearest[p] = distinct_nearest[distinct_of_[p]];
      }
    }
  }

  /// Each centre to the mean of its premises; one without premises stays.
  void MoveCentres(const std::vector<std::uint32_t>& centre) {
    std::vector<double> sums(centres_.size(), 0);
    std::vector<std::int64_t> members(centre_norm2_.size(), 0);
    for (std::size_t p = 0; p < profiles_.size(); ++p) {
      // Every premise weighs the same in the mean, however many rules it has.
      ++members[centre[p]];
      double* sum = &sums[centre[p] * dimensions_];
      for (std::uint32_t at = profiles_.offset[p]; at < profiles_.offset[p + 1]; ++at) {
        sum[profiles_.column[at]] += profiles_.value[at];
      }
    }
    for (std::size_t c = 0; c < members.size(); ++c) {
      // Skipping avoids a division by zero and leaves both the centre and its squared length as
      // they were.
      if (members[c] == 0) continue;
      double norm2 = 0;
      for (std::size_t d = 0; d < dimensions_; ++d) {
        const double mean = sums[c * dimensions_ + d] / static_cast<double>(members[c]);
        centres_[c * dimensions_ + d] = mean;
        norm2 += mean * mean;
      }
      // Must change together with the centre, since Distance combines the two.
      centre_norm2_[c] = norm2;
    }
  }

  // A reference, so the profiles must outlive this object.
  const Profiles& profiles_;
  std::size_t dimensions_;
  std::vector<double> centres_;  ///< centre by centre, dimensions_ values each
  std::vector<double> centre_norm2_;
  std::vector<std::uint32_t> distinct_;     ///< a premise of each distinct profile
  std::vector<std::uint32_t> distinct_of_;  ///< by premise: its profile's index in distinct_
};

/// The two items most of the group's premises hold (ties: the first met), or the items of its
/// one premise.
std::vector<ItemId> LabelItems(const RuleTable& table, const RuleParts& parts,
                               const std::vector<std::uint32_t>& members,
                               std::vector<std::int64_t>& held) {
  // A single premise is labelled with all its items, which may be more than two.
  if (members.size() == 1) {
    const auto items = table.Premise(parts.first_row[members[0]]);
    return {items.begin(), items.end()};
  }
  std::vector<ItemId> met;
  for (const std::uint32_t premise : members) {
    for (const ItemId item : table.Premise(parts.first_row[premise])) {
      // held is the caller's array by item id and must arrive filled with zeros; a count of 0 is
      // how an item is recognised as new.
      if (held[item]++ == 0) met.push_back(item);
    }
  }
  std::stable_sort(met.begin(), met.end(), [&](ItemId a, ItemId b) { return held[a] > held[b]; });
  // Clears the counts before met is shortened. Afterwards the dropped items would be out of reach,
  // and their counts would leak into the next group's label.
  for (const ItemId item : met) held[item] = 0;
  met.resize(std::min<std::size_t>(met.size(), 2));
  return met;
}

}  // namespace

PremiseGroups GroupPremises(const RuleTable& table, const std::vector<Row>& rows,
                            const GroupingOptions& options, const RuleMeasures* measures) {
  PremiseGroups result;
  std::vector<std::uint32_t> column_of;
  result.columns = ChooseColumns(table, rows, options.columns, column_of);
  RuleParts parts = SplitRules(table, rows, std::move(column_of), measures);
  // One rule with a lift is enough to build all profiles from lift; conf is used only when no rule
  // has one.
  result.by_lift = std::any_of(parts.lift.begin(), parts.lift.end(),
                               [](double lift) { return !std::isnan(lift); });
  const Profiles profiles =
      MakeProfiles(parts, result.by_lift ? parts.lift : parts.conf, result.columns.size());
  const std::size_t premises = profiles.size();
  // With no premises or no groups asked for, only the columns and by_lift are filled in. Beyond
  // this point there is at least one premise to serve as the first centre.
  if (premises == 0 || options.groups == 0) return result;

  const std::size_t k = std::min(options.groups, premises);
  // Gives the first of several equals, so the clustering starts from the earliest premise with the
  // most rules.
  const auto most_rules = std::max_element(parts.premise_rules.begin(), parts.premise_rules.end());
  KMeans kmeans(profiles, result.columns.size());
  const std::vector<std::uint32_t> centre =
      kmeans.Run(k, static_cast<std::uint32_t>(most_rules - parts.premise_rules.begin()));

  // Groups: the centres that kept premises, most rules first, ties by their first premise.
  std::vector<std::vector<std::uint32_t>> members_of(k);
  // Premises are added in rising order, so the front of each list is its lowest number, which the
  // tie rule below relies on.
  for (std::uint32_t p = 0; p < premises; ++p) members_of[centre[p]].push_back(p);
  std::vector<std::uint32_t> order;
  std::vector<std::int64_t> rules_of(members_of.size(), 0);
  for (std::uint32_t c = 0; c < members_of.size(); ++c) {
    if (members_of[c].empty()) continue;
    order.push_back(c);
    for (const std::uint32_t p : members_of[c]) rules_of[c] += parts.premise_rules[p];
  }
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (rules_of[a] != rules_of[b]) return rules_of[a] > rules_of[b];
    return members_of[a].front() < members_of[b].front();
  });
  // Leads from a centre's index to its group's place after sorting. Centres without premises keep
  // 0, but no rule refers to them.
  std::vector<std::size_t> group_of_centre(members_of.size(), 0);
  std::vector<std::int64_t> held(table.ItemCount(), 0);
  for (const std::uint32_t c : order) {
    group_of_centre[c] = result.groups.size();
    PremiseGroup group;
    group.label_items = LabelItems(table, parts, members_of[c], held);
    group.premises = static_cast<std::int64_t>(members_of[c].size());
    group.rules = rules_of[c];
    result.groups.push_back(std::move(group));
  }

  // Cells: every rule in the one of its premise's group and its consequence's column.
  const std::size_t width = result.columns.size();
  // One cell per group and column, group after group. With a width of 3, group 1 and column 2
  // share index 5, and 5 / 3 and 5 % 3 give them back below.
  std::vector<MatrixCell> grid(result.groups.size() * width);
  std::vector<double> conf_sum(grid.size(), 0), lift_sum(grid.size(), 0);
  std::vector<std::int64_t> conf_n(grid.size(), 0), lift_n(grid.size(), 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t at = group_of_centre[centre[parts.premise[i]]] * width + parts.column[i];
    // Counts the rule even when it has no conf or lift, so a mean may rest on fewer rules than the
    // cell holds.
    ++grid[at].rules;
    if (!std::isnan(parts.conf[i])) {
      conf_sum[at] += parts.conf[i];
      ++conf_n[at];
    }
    if (!std::isnan(parts.lift[i])) {
      lift_sum[at] += parts.lift[i];
      ++lift_n[at];
    }
  }
  if (options.keep_places) {
    result.rule_group.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      result.rule_group[i] = static_cast<std::uint32_t>(group_of_centre[centre[parts.premise[i]]]);
    }
    // The moves come last, because the grid and the loop above still read these vectors.
    result.rule_column = std::move(parts.column);
    result.rule_premise = std::move(parts.premise);
  }
  for (std::size_t at = 0; at < grid.size(); ++at) {
    // Cells without rules are left out, so the result is sparse and ordered by group, then column.
    if (grid[at].rules == 0) continue;
    MatrixCell cell = grid[at];
    cell.group = at / width;
    cell.column = at % width;
    // Without any value the cell keeps its initial mean, and nothing is divided by zero.
    if (conf_n[at] > 0) cell.mean_conf = conf_sum[at] / static_cast<double>(conf_n[at]);
    if (lift_n[at] > 0) cell.mean_lift = lift_sum[at] / static_cast<double>(lift_n[at]);
    result.cells.push_back(cell);
  }
  return result;
}

}  // namespace quorvel::rules
