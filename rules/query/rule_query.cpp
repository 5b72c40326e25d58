/*
 * Picks rows of a rule table by filter, orders them by one key and cuts them to a length, and also
 * tallies how often items occur in chosen rows. SelectRows tests rows through ItemTest and
 * WithinBounds, and SortRows orders the survivors; both read numbers through KeyValue, where
 * nullopt means that a rule has no such value. One RunQuery does this afresh. The other works on a
 * QueryCache, which keeps the last selection, the computed measures and whole-table orders for a
 * single table, so that a new sort or length need not repeat the filtering. Cached state may be
 * used only after Bind has been called for the table at hand.
 */
#include "rule_query.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "enum_names.h"
#include "value_order.h"

namespace quorvel::rules {

namespace {

// KeyNames joins these names, the count measures and the holdout names into one list indexed by
// the number of a Key. The order here therefore has to follow the enum: inserting a name in the
// middle would shift the meaning of the later ones.
constexpr std::array<std::string_view, 11> kRecordKeyNames{"rule",
                                                           "conf",
                                                           "lift",
                                                           "lev",
                                                           "conv",
                                                           "count",
                                                           "premise_count",
                                                           "support",
                                                           "coverage",
                                                           "premise_size",
                                                           "consequence_size"};
// These two limits cut the numbers of Key into three runs: the record's own keys, then the count
// measures, then the holdout keys up to the end.
constexpr std::size_t kFirstCountKey = static_cast<std::size_t>(Key::ConsequenceCount);
constexpr std::size_t kFirstHoldoutKey = static_cast<std::size_t>(Key::HoldoutPremiseCount);
// In the order of the enum from Key::HoldoutPremiseCount on. HoldoutKeys also takes the number of
// holdout keys from the length of this array.
constexpr std::array<std::string_view, 8> kHoldoutKeyNames{"holdout_premise_count",
                                                           "holdout_count",
                                                           "holdout_consequence_count",
                                                           "holdout_dataset_size",
                                                           "holdout_conf",
                                                           "holdout_lift",
                                                           "holdout_fisher_p",
                                                           "holdout_fisher_p_adjusted"};

/// The value of a holdout key for row, from the held-out counts.
std::optional<double> HoldoutValue(const RuleTable& table, Row row, Key key) {
  // A table without held-out counts has no value for these keys, so a bound on one of them rejects
  // its rows.
  if (!table.holdout) return std::nullopt;
  const HoldoutCounts& holdout = *table.holdout;
  // The fields are filled by position: the rule's count is n11, the premise's count is n1x and the
  // consequence's count is nx1. Swapping two would still compile but give wrong measures.
  const CellCounts counts{holdout.count[row], holdout.premise_count[row],
                          holdout.consequence_count[row], holdout.dataset_size};
  // An undefined measure arrives as NaN. Turning it into nullopt lets callers treat it like any
  // other missing value.
  const auto measured = [](double value) -> std::optional<double> {
    if (std::isnan(value)) return std::nullopt;
    return value;
  };
  switch (key) {
    case Key::HoldoutPremiseCount:
      return static_cast<double>(counts.n1x);
    case Key::HoldoutCount:
      return static_cast<double>(counts.n11);
    case Key::HoldoutConsequenceCount:
      return static_cast<double>(*counts.nx1);
    case Key::HoldoutDatasetSize:
      return static_cast<double>(holdout.dataset_size);
    case Key::HoldoutConf:
      return measured(ComputeMeasure(CountMeasure::Conf, counts));
    case Key::HoldoutLift:
      return measured(ComputeMeasure(CountMeasure::Lift, counts));
    case Key::HoldoutFisherP:
      return measured(holdout.fisher_p[row]);
    case Key::HoldoutFisherPAdjusted:
      return measured(holdout.fisher_p_adjusted[row]);
    default:
      break;
  }
  return std::nullopt;
}

/// The count measures of the keys from Key::ConsequenceCount on, in order.
const std::vector<CountMeasure>& CountKeyMeasures() {
  // Built once, on first use. Position i belongs to the key numbered kFirstCountKey + i, so the
  // list without the erased text measure must keep the order of the enum.
  static const std::vector<CountMeasure> measures = [] {
    std::vector<CountMeasure> list = AddedMeasures();
    std::erase(list, CountMeasure::ConsequenceCountFrom);  // a text, not a value to sort by
    return list;
  }();
  return measures;
}

/// The items of row on side, premise first.
template <typename Visit>
void ForEachItem(const RuleTable& table, Row row, Side side, Visit&& visit) {
  // Each side is skipped only when the other one alone is asked for, so the remaining value of
  // Side visits both. An item that is repeated, or stands on both sides, is visited more than
  // once; callers that count must allow for it.
  if (side != Side::Consequence) {
    for (const ItemId id : table.Premise(row)) visit(id);
  }
  if (side != Side::Premise) {
    for (const ItemId id : table.Consequence(row)) visit(id);
  }
}

/// The ids of the items named in names; names no rule holds are left out.
std::vector<ItemId> KnownItems(const RuleTable& table, const std::vector<std::string>& names) {
  std::vector<ItemId> ids;
  for (const auto& name : names) {
    if (const auto id = table.FindItem(name)) ids.push_back(*id);
  }
  // Without repeats, the size of the result is the number of distinct known items, which ItemTest
  // compares with the number of distinct names asked for.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

/// Answers "does this rule hold the wanted items?" with one flag per item of the table.
class ItemTest {
 public:
  // Resolves the filter's names to flags by item id once, so that testing a row needs only lookups
  // by id and no string comparison.
  ItemTest(const RuleTable& table, const RuleFilter& filter)
      : table_(table),
        side_(filter.side),
        match_(filter.match),
        wanted_(table.ItemCount()),
        excluded_(table.ItemCount()) {
    if (filter.match == Match::Partial) {
      for (ItemId id = 0; id < table.ItemCount(); ++id) {
        const std::string_view name = table.ItemName(id);
        // Under Partial an item is wanted when its name contains at least one of the texts, with
        // case respected. Several items may match one text, so no count of wanted items is kept
        // for this mode.
        wanted_[id] = std::any_of(filter.has.begin(), filter.has.end(), [&](const auto& text) {
          return name.find(text) != std::string_view::npos;
        });
      }
    } else {
      const auto ids = KnownItems(table, filter.has);
      for (const ItemId id : ids) wanted_[id] = true;
      // "All" cannot hold when one of the items is in no rule at all.
      wanted_count_ = ids.size();
      // If a and b are asked for and only a is known, ids has 1 entry against 2 distinct names.
      // Without this flag wanted_count_ would be 1 and a rule holding just a would pass as having
      // all. Repeated names do no harm, since both numbers are free of repeats.
      impossible_ = filter.match == Match::All && ids.size() < DistinctCount(filter.has);
    }
    // Exclusion goes by whole names in each match mode, Partial included.
    for (const ItemId id : KnownItems(table, filter.exclude)) excluded_[id] = true;
    excludes_any_ = !filter.exclude.empty();
    // Zero means not seen yet: HasWanted raises stamp_ before it compares, so the first row tested
    // uses 1.
    seen_.assign(table.ItemCount(), 0);
  }

  // Counts the distinct wanted items on the chosen side and notes whether an unwanted one is
  // there, then judges both by the match mode. It changes seen_ and stamp_, so one ItemTest cannot
  // be shared between threads.
  bool HasWanted(Row row) {
    if (impossible_) return false;
    std::size_t hits = 0;
    bool other = false;
    ++stamp_;
    ForEachItem(table_, row, side_, [&](ItemId id) {
      if (!wanted_[id]) {
        other = true;
      } else if (seen_[id] != stamp_) {
        // Marking the item with this row's stamp counts a repeat once and saves clearing seen_
        // between rows. Otherwise a premise listing a twice would reach 2 hits and pass for both a
        // and b.
        seen_[id] = stamp_;
        ++hits;
      }
    });
    switch (match_) {
      case Match::Any:
      case Match::Partial:
        return hits > 0;
      case Match::All:
        return hits == wanted_count_;
      // Only does not ask for all wanted items: with a and b wanted, a side holding just a passes
      // here but fails All, while one holding a and c fails here but passes Any.
      case Match::Only:
        return hits > 0 && !other;
    }
    return false;
  }

  bool HasExcluded(Row row) const {
    bool found = false;
    ForEachItem(table_, row, side_, [&](ItemId id) { found = found || excluded_[id]; });
    return found;
  }

  bool ExcludesAny() const { return excludes_any_; }

 private:
  static std::size_t DistinctCount(const std::vector<std::string>& names) {
    return std::unordered_set<std::string>(names.begin(), names.end()).size();
  }

  // Held by reference, so the table must outlive the test. The flag vectors are indexed by its
  // item ids and would not fit another table.
  const RuleTable& table_;
  Side side_;
  Match match_;
  std::vector<bool> wanted_;
  std::size_t wanted_count_ = 0;
  bool impossible_ = false;
  std::vector<bool> excluded_;
  bool excludes_any_ = false;
  std::vector<std::uint32_t> seen_;  ///< stamp_ of the last row that held the item
  std::uint32_t stamp_ = 0;
};

// A row must meet all bounds of both lists, limits included: with a minimum conf of 0.8, a rule at
// exactly 0.8 stays. A rule without the value fails, whichever list the bound is in.
bool WithinBounds(const RuleTable& table, Row row, const RuleFilter& filter,
                  std::optional<std::int64_t> dataset_size, const RuleMeasures* measures) {
  for (const Bound& bound : filter.min) {
    const auto value = KeyValue(table, row, bound.key, dataset_size, measures);
    // Written as a negated >= rather than as <, because comparisons with NaN are false: this way a
    // NaN on either side rejects the row instead of letting it through.
    if (!value || !(*value >= bound.value)) return false;
  }
  for (const Bound& bound : filter.max) {
    const auto value = KeyValue(table, row, bound.key, dataset_size, measures);
    if (!value || !(*value <= bound.value)) return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string_view>& KeyNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list(kRecordKeyNames.begin(), kRecordKeyNames.end());
    for (const CountMeasure measure : CountKeyMeasures()) list.push_back(InfoOf(measure).name);
    list.insert(list.end(), kHoldoutKeyNames.begin(), kHoldoutKeyNames.end());
    return list;
  }();
  return names;
}

// The number of the key is used as an index without a range check, so key has to be a real member
// of the enum.
std::string_view KeyName(Key key) {
  return KeyNames()[static_cast<std::size_t>(key)];
}

std::optional<Key> KeyFromName(std::string_view name) {
  return EnumFromName<Key>(KeyNames(), name);
}

// True for the middle run of keys only. Conf, Lift, Lev and Conv lie below it and give false,
// although MeasureOfKey does map them to a count measure; callers rely on that difference.
bool IsCountMeasure(Key key) {
  return static_cast<std::size_t>(key) >= kFirstCountKey &&
         static_cast<std::size_t>(key) < kFirstHoldoutKey;
}

bool IsHoldoutKey(Key key) {
  return static_cast<std::size_t>(key) >= kFirstHoldoutKey;
}

const std::vector<Key>& HoldoutKeys() {
  static const std::vector<Key> keys = [] {
    std::vector<Key> list;
    for (std::size_t k = kFirstHoldoutKey; k < kFirstHoldoutKey + kHoldoutKeyNames.size(); ++k) {
      list.push_back(static_cast<Key>(k));
    }
    return list;
  }();
  return keys;
}

// The four measures named here have a column in the table and can also be computed from counts, so
// KeyValue may take them from either. Other keys outside the count measures give nullopt.
std::optional<CountMeasure> MeasureOfKey(Key key) {
  switch (key) {
    case Key::Conf:
      return CountMeasure::Conf;
    case Key::Lift:
      return CountMeasure::Lift;
    case Key::Lev:
      return CountMeasure::Lev;
    case Key::Conv:
      return CountMeasure::Conv;
    default:
      if (!IsCountMeasure(key)) return std::nullopt;
      // The list starts at Key::ConsequenceCount, so that key reads position 0 and the next one
      // position 1.
      return CountKeyMeasures()[static_cast<std::size_t>(key) - kFirstCountKey];
  }
}

std::optional<double> KeyValue(const RuleTable& table, Row row, Key key) {
  return KeyValue(table, row, key, table.dataset_size);
}

std::optional<double> KeyValue(const RuleTable& table, Row row, Key key,
                               std::optional<std::int64_t> dataset_size,
                               const RuleMeasures* measures) {
  // Holdout keys are settled first: they depend neither on dataset_size nor on measures.
  if (IsHoldoutKey(key)) return HoldoutValue(table, row, key);
  // Given measures take precedence over the table's own columns for conf, lift, lev and conv as
  // well. A filter and a sort must therefore be handed the same measures, or they would judge a
  // rule by different numbers.
  if (const auto measure = MeasureOfKey(key); measure && measures) {
    const double value = measures->Value(row, *measure);
    if (std::isnan(value)) return std::nullopt;
    return value;
  }
  switch (key) {
    case Key::Rule:
      return static_cast<double>(table.rule_number[row]);
    case Key::Conf:
      return table.MeasureOf(row, Measure::Conf);
    case Key::Lift:
      return table.MeasureOf(row, Measure::Lift);
    case Key::Lev:
      return table.MeasureOf(row, Measure::Lev);
    case Key::Conv:
      return table.MeasureOf(row, Measure::Conv);
    case Key::Count:
      if (const auto count = table.Count(row)) return static_cast<double>(*count);
      return std::nullopt;
    case Key::PremiseCount:
      if (const auto count = table.PremiseCount(row)) return static_cast<double>(*count);
      return std::nullopt;
    case Key::Support:
      return table.Support(row, dataset_size);
    case Key::Coverage:
      return table.Coverage(row, dataset_size);
    case Key::PremiseSize:
      return static_cast<double>(table.Premise(row).size());
    case Key::ConsequenceSize:
      return static_cast<double>(table.Consequence(row).size());
    default:
      break;  // a count measure, without the measures
  }
  return std::nullopt;
}

std::vector<Row> AllRows(const RuleTable& table) {
  std::vector<Row> rows(table.size());
  std::iota(rows.begin(), rows.end(), Row{0});
  return rows;
}

std::vector<Row> SelectRows(const RuleTable& table, const RuleFilter& filter) {
  return SelectRows(table, filter, table.dataset_size);
}

std::vector<Row> SelectRows(const RuleTable& table, const RuleFilter& filter,
                            std::optional<std::int64_t> dataset_size,
                            const RuleMeasures* measures) {
  std::vector<bool> redundant;
  // Redundancy is judged once against the whole table and by the table's own conf. A rule can thus
  // be dropped because of a shorter rule that itself fails the rest of the filter.
  if (filter.prune_redundant) redundant = RedundantRows(table);
  ItemTest items(table, filter);
  const bool test_items = !filter.has.empty();
  const auto passes = [&](Row row) {
    if (filter.prune_redundant && redundant[row]) return false;
    if (test_items && !items.HasWanted(row)) return false;
    if (items.ExcludesAny() && items.HasExcluded(row)) return false;
    return WithinBounds(table, row, filter, dataset_size, measures);
  };
  std::vector<Row> rows;
  if (filter.rows) {
    for (const Row row : *filter.rows) {
      // The range test has to come first, since passes uses the row as an index into the table and
      // into redundant.
      if (row < table.size() && passes(row)) rows.push_back(row);
    }
    return rows;
  }
  for (Row row = 0; row < table.size(); ++row) {
    if (passes(row)) rows.push_back(row);
  }
  return rows;
}

void SortRows(const RuleTable& table, std::vector<Row>& rows, Key key, bool ascending,
              std::size_t keep) {
  SortRows(table, rows, key, ascending, keep, table.dataset_size);
}

void SortRows(const RuleTable& table, std::vector<Row>& rows, Key key, bool ascending,
              std::size_t keep, std::optional<std::int64_t> dataset_size,
              const RuleMeasures* measures) {
  // Rule numbers run upwards whatever the caller asks. QueryCache::FullOrder applies the same rule
  // when it forms its cache key, so the two have to change together.
  ascending = ascending || key == Key::Rule;
  // The argument is a position in rows, not a row number. A missing value is handed to the
  // ordering as NaN.
  const auto value_of = [&](std::size_t i) {
    return KeyValue(table, rows[i], key, dataset_size, measures).value_or(std::nan(""));
  };
  ApplyOrder(rows, StableValueOrder(rows.size(), value_of, ascending, keep));
}

// Sort key, direction and length are left out because they do not affect which rows pass. The
// adjustment matters only where adjusted p-values are read; as the filters are already equal here,
// their bounds need the same measures, and asking this query alone is enough. A sort by such a key
// can at worst cause a selection to be made again.
bool RuleQuery::SameSelection(const RuleQuery& other) const {
  return filter == other.filter && dataset_size == other.dataset_size &&
         (adjust == other.adjust || !NeedsAdjusted());
}

namespace {

// Looks at the keys that decide the result, the sort key and the bounds. Columns that are merely
// shown are not seen here, which is why PlanMeasures takes them separately.
template <typename Test>
bool AnyKey(const RuleQuery& query, Test test) {
  const auto bound = [&](const Bound& b) { return test(b.key); };
  return (query.sort && test(*query.sort)) ||
         std::any_of(query.filter.min.begin(), query.filter.min.end(), bound) ||
         std::any_of(query.filter.max.begin(), query.filter.max.end(), bound);
}

/// Where the query's dataset size came from: the log's own when it is the table's.
SizeFrom SizeFromOf(const RuleTable& table, const RuleQuery& query) {
  return query.dataset_size == table.dataset_size ? table.dataset_size_from : SizeFrom::Given;
}

/// The measures a query reads: the caller's, else made here when the query needs them.
const RuleMeasures* MeasuresOf(const RuleTable& table, const RuleQuery& query,
                               const RuleMeasures* given, std::unique_ptr<RuleMeasures>& made) {
  // Measures from the caller are used as they are, so they must already include the adjusted
  // columns if the query reads them. Otherwise made owns the result and has to live as long as the
  // returned pointer is used; null means that the table's columns suffice.
  if (given || !query.NeedsMeasures()) return given;
  made = MakeMeasures(table, query, query.NeedsAdjusted());
  return made.get();
}

}  // namespace

std::unique_ptr<RuleMeasures> MakeMeasures(const RuleTable& table, const RuleQuery& query,
                                           bool adjusted) {
  auto measures = std::make_unique<RuleMeasures>(table, query.dataset_size,
                                                 SizeFromOf(table, query), query.adjust);
  if (adjusted) measures->ComputeAdjusted();
  return measures;
}

// Adjusted values imply measures, since they are columns of the same object. Sorting by lift with
// nothing shown plans neither; showing Fisher's p plans both.
MeasurePlan PlanMeasures(const RuleQuery& query, std::span<const CountMeasure> shown) {
  const auto is_p = [](CountMeasure m) {
    return m == CountMeasure::FisherP || m == CountMeasure::FisherPAdjusted;
  };
  MeasurePlan plan;
  plan.adjusted = query.NeedsAdjusted() || std::any_of(shown.begin(), shown.end(), is_p);
  plan.measures = plan.adjusted || query.NeedsMeasures() || !shown.empty();
  return plan;
}

MeasurePlan PlanMeasures(const RuleQuery& query, std::span<const Key> shown) {
  std::vector<CountMeasure> measures;
  for (const Key key : shown) {
    // Shown conf, lift, lev and conv are passed over, as the table has columns for them and they
    // need no measures by themselves. For the keys let through, MeasureOfKey has a value, so the
    // dereference is sound.
    if (IsCountMeasure(key)) measures.push_back(*MeasureOfKey(key));
  }
  return PlanMeasures(query, measures);
}

bool RuleQuery::NeedsMeasures() const {
  return AnyKey(*this, [](Key key) { return IsCountMeasure(key); });
}

bool RuleQuery::NeedsAdjusted() const {
  // fisher_p comes with it: both columns are made in one pass.
  return AnyKey(*this, [](Key key) { return key == Key::FisherPAdjusted || key == Key::FisherP; });
}

std::vector<Row> RunQuery(const RuleTable& table, const RuleQuery& query,
                          const RuleMeasures* measures) {
  // Declared at this level because measures may point into it until the sort is done.
  std::unique_ptr<RuleMeasures> made;
  measures = MeasuresOf(table, query, measures, made);
  std::vector<Row> rows = SelectRows(table, query.filter, query.dataset_size, measures);
  // The largest size stands for no limit.
  const std::size_t keep = query.top.value_or(SIZE_MAX);
  if (query.sort) {
    SortRows(table, rows, *query.sort, query.ascending, keep, query.dataset_size, measures);
  } else if (keep < rows.size()) {
    rows.resize(keep);
  }
  return rows;
}

void QueryCache::Bind(const RuleTable& table) {
  // Tables are told apart by address alone, so a bound table must not be changed in place. For a
  // different table the selection, measures and orders are all dropped, as their row numbers would
  // mean other rules.
  if (table_ == &table) return;
  *this = QueryCache();
  table_ = &table;
}

const RuleMeasures* QueryCache::MeasuresFor(const RuleTable& table, const RuleQuery& query,
                                            bool measured) {
  // Null tells KeyValue to read the table's columns. With measured set, measures are supplied even
  // for a query that could do without them.
  if (!measured && !query.NeedsMeasures()) return nullptr;
  return &Measures(table, query, query.NeedsAdjusted());
}

const RuleMeasures& QueryCache::Measures(const RuleTable& table, const RuleQuery& query,
                                         bool adjusted) {
  Bind(table);
  // The measures depend on dataset size and adjustment, so a change in either replaces them.
  // References returned earlier then dangle; they are good only until the next such call.
  if (!measures_ || measures_for_ != std::pair(query.dataset_size, query.adjust)) {
    measures_ = MakeMeasures(table, query, false);
    measures_for_ = {query.dataset_size, query.adjust};
  }
  // The adjusted columns are added to the existing object when a query first needs them, so
  // earlier work is kept and queries without p-values never pay for it.
  if (adjusted && !measures_->HasAdjusted()) measures_->ComputeAdjusted();
  return *measures_;
}

const std::vector<Row>& QueryCache::FullOrder(const RuleTable& table, const RuleQuery& query,
                                              bool measured) {
  // Has to precede the use of orders_: binding later could clear the map while order still refers
  // to an entry in it.
  Bind(table);
  // The caller must have set a sort key; it is dereferenced unchecked.
  const Key key = *query.sort;
  const bool ascending = query.ascending || key == Key::Rule;  // as SortRows orders rule numbers
  // For a key that is no measure, such as Count, the flag is cleared because it cannot change the
  // values. Both settings then share one stored order.
  measured = (measured || query.NeedsMeasures()) && MeasureOfKey(key).has_value();
  // Only support, coverage and the measures of the counts change with the dataset size.
  std::optional<std::int64_t> dataset_size = query.dataset_size;
  // Dropping the size here lets one order serve all sizes: sorting by premise count with sizes of
  // 1000 and 2000 finds the same entry.
  if (key != Key::Support && key != Key::Coverage && !measured) dataset_size.reset();
  // Likewise only the adjusted p-value varies with the adjustment, so for other keys it is stored
  // as None.
  const Adjust adjust = key == Key::FisherPAdjusted ? query.adjust : Adjust::None;
  std::vector<Row>& order = orders_[{key, ascending, dataset_size, adjust, measured}];
  // A new entry is empty, and its size shows that it has yet to be filled. For an empty table the
  // sizes agree at once and nothing is sorted.
  if (order.size() != table.size()) {
    order = AllRows(table);
    SortRows(table, order, key, ascending, SIZE_MAX, dataset_size,
             MeasuresFor(table, query, measured));
  }
  return order;
}

void QueryCache::PrepareOrder(const RuleTable& table, Key key, bool ascending,
                              std::optional<std::int64_t> dataset_size) {
  RuleQuery query;
  query.sort = key;
  query.ascending = ascending;
  query.dataset_size = dataset_size;
  // The result is ignored; the call is made to fill orders_ ahead of a later query.
  FullOrder(table, query, false);
}

void QueryCache::PrepareOrder(const RuleTable& table, Key key, bool ascending,
                              const RuleQuery& like, bool measured) {
  // Copying the whole query keeps its bounds, size and adjustment. All three can enter the cache
  // key, the bounds because they may call for measures, so a later query like this one finds the
  // order prepared here.
  RuleQuery query = like;
  query.sort = key;
  query.ascending = ascending;
  FullOrder(table, query, measured);
}

// A stable sort of the whole table keeps rows of equal value in table order, and so does a
// stable sort of the selection, which is in table order: picking the selected rows out of the
// whole order gives the same rows in the same order as sorting the selection.
std::vector<Row> QueryCache::SortedSelection(const RuleTable& table, const RuleQuery& query,
                                             std::size_t keep, bool measured) {
  const std::vector<Row>& order = FullOrder(table, query, measured);
  std::vector<Row> rows;
  if (selected_.size() == table.size()) {
    rows.assign(order.begin(),
                order.begin() + static_cast<std::ptrdiff_t>(std::min(keep, order.size())));
    return rows;
  }
  // One flag per row makes membership a single lookup, so the walk through the order takes time in
  // proportion to the table.
  std::vector<bool> selected(table.size());
  for (const Row row : selected_) selected[row] = true;
  // keep may be the largest size, which could not be reserved; the selection's size bounds it.
  rows.reserve(std::min(keep, selected_.size()));
  for (const Row row : order) {
    if (rows.size() == keep) break;
    if (selected[row]) rows.push_back(row);
  }
  return rows;
}

std::optional<std::vector<Row>> RunQuery(const RuleTable& table, const RuleQuery& query,
                                         QueryCache& cache, const std::function<bool()>& stop,
                                         bool measured) {
  cache.Bind(table);
  // The measured flag is compared too, since it decides whether bounds on conf or lift read the
  // table or the computed measures.
  if (!cache.last_ || !cache.last_->SameSelection(query) || cache.last_measured_ != measured) {
    // Cleared before the work starts, so that if selecting throws, the cache does not claim a
    // finished selection for the old query.
    cache.last_.reset();
    cache.selected_ = SelectRows(table, query.filter, query.dataset_size,
                                 cache.MeasuresFor(table, query, measured));
    cache.last_ = query;
    cache.last_measured_ = measured;
  }
  // Asked once, between selecting and ordering. The selection is already stored by then, so
  // running the same query again after a stop resumes from it.
  if (stop && stop()) return std::nullopt;
  const std::size_t keep = query.top.value_or(SIZE_MAX);
  if (query.sort) return cache.SortedSelection(table, query, keep, measured);
  // The cut is made on a copy, while selected_ stays whole: asking for 10 rows and then for 50
  // needs no new selection.
  const std::size_t n = std::min(keep, cache.selected_.size());
  return std::vector<Row>(cache.selected_.begin(),
                          cache.selected_.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<ItemCount> CountItems(const RuleTable& table, const std::vector<Row>& rows, Side side) {
  std::vector<ItemCount> counts(table.ItemCount());
  // Item ids run from 0 without gaps, so an item's id is also its position until the unused ones
  // are erased below.
  for (ItemId id = 0; id < counts.size(); ++id) counts[id].item = id;
  // Stamps of the last row that counted an item, so a repeated item counts once per rule.
  std::vector<std::uint32_t> premise_seen(table.ItemCount(), 0);
  std::vector<std::uint32_t> consequence_seen(table.ItemCount(), 0);
  // Kept apart from the two sides so that an item on both counts as one rule: premise a, a with
  // consequence a adds 1 to premise, 1 to consequence and 1 to rules.
  std::vector<std::uint32_t> rule_seen(table.ItemCount(), 0);
  std::uint32_t stamp = 0;
  for (const Row row : rows) {
    ++stamp;
    for (const ItemId id : table.Premise(row)) {
      if (premise_seen[id] != stamp) ++counts[id].premise, premise_seen[id] = stamp;
      if (rule_seen[id] != stamp) ++counts[id].rules, rule_seen[id] = stamp;
    }
    for (const ItemId id : table.Consequence(row)) {
      if (consequence_seen[id] != stamp) ++counts[id].consequence, consequence_seen[id] = stamp;
      if (rule_seen[id] != stamp) ++counts[id].rules, rule_seen[id] = stamp;
    }
  }
  const auto total = [side](const ItemCount& c) {
    return side == Side::Premise ? c.premise : side == Side::Consequence ? c.consequence : c.rules;
  };
  std::erase_if(counts, [&](const ItemCount& c) { return total(c) == 0; });
  // Equal totals stay in order of item id, because the list was built in that order and erasing
  // preserves it.
  std::stable_sort(counts.begin(), counts.end(),
                   [&](const ItemCount& a, const ItemCount& b) { return total(a) > total(b); });
  return counts;
}

}  // namespace quorvel::rules
