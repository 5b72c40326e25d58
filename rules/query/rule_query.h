#pragma once

// Choosing and ordering rules of a RuleTable: filters and redundancy pruning give a vector of
// rows, a stable sort orders it by one key, and the item counts tell which items the rules
// hold on each side. Every operation works on row indices; the table itself never changes.
//
// A RuleQuery says it all at once (filters, sort key, order, top N, dataset size); RunQuery runs
// it, once for the command line, or with a QueryCache that keeps the selection and whole-table
// orders for the next query of a window.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "measures.h"
#include "rule_measures.h"
#include "rule_table.h"
#include "significance.h"

namespace quorvel::rules {

/// What a rule can be sorted or bounded by.
enum class Key : std::uint8_t {
  Rule,
  Conf,
  Lift,
  Lev,
  Conv,
  Count,
  PremiseCount,
  Support,
  Coverage,
  PremiseSize,
  ConsequenceSize,
  // The measures of the counts (measures.h), in the registry's order.
  ConsequenceCount,
  AddedValue,
  Certainty,
  ChiSquared,
  ChiSquaredP,
  CollectiveStrength,
  Cosine,
  Counterexample,
  Doc,
  FisherP,
  FisherPAdjusted,
  Imbalance,
  Jaccard,
  Kappa,
  Kulczynski,
  Laplace,
  MaxConf,
  OddsRatio,
  Phi,
  RelativeRisk,
  YuleQ,
  YuleY,
  // The counts of held-out data and what follows from them (RuleTable::holdout).
  HoldoutPremiseCount,
  HoldoutCount,
  HoldoutConsequenceCount,
  HoldoutDatasetSize,
  HoldoutConf,
  HoldoutLift,
  HoldoutFisherP,
  HoldoutFisherPAdjusted,
};
std::string_view KeyName(Key key);
std::optional<Key> KeyFromName(std::string_view name);
/// The key names in the order above, for help texts and menus.
const std::vector<std::string_view>& KeyNames();

/// True for the keys that are measures of the counts (consequence_count to yule_y): their
/// values need a RuleMeasures.
bool IsCountMeasure(Key key);
/// True for the keys of held-out data (holdout_premise_count to holdout_fisher_p_adjusted):
/// absent unless the table has RuleTable::holdout.
bool IsHoldoutKey(Key key);
/// The holdout keys, in output order.
const std::vector<Key>& HoldoutKeys();
/// The registry's measure of key: conf, lift, lev, conv and the count measures.
std::optional<CountMeasure> MeasureOfKey(Key key);

/// The value of key for row under a dataset size (support and coverage divide by it), or
/// nullopt when the rule lacks it. With measures, conf, lift, lev and conv are theirs (from the
/// counts) and the count measures are there; without, those are absent.
std::optional<double> KeyValue(const RuleTable& table, Row row, Key key,
                               std::optional<std::int64_t> dataset_size,
                               const RuleMeasures* measures = nullptr);
/// The same under the dataset size the table was read with.
std::optional<double> KeyValue(const RuleTable& table, Row row, Key key);

enum class Side : std::uint8_t { Premise, Consequence, Both };
enum class Match : std::uint8_t {
  Any,      ///< holds at least one of the items
  All,      ///< holds every one of the items
  Only,     ///< holds at least one of the items and no other item
  Partial,  ///< holds an item whose name contains one of the texts
};

struct Bound {
  Key key = Key::Conf;
  double value = 0;
  bool operator==(const Bound&) const = default;
};

/// Which rules to keep. Every part that is set must hold (AND).
struct RuleFilter {
  std::vector<std::string> has;      ///< items (or texts, for Match::Partial)
  std::vector<std::string> exclude;  ///< drop rules holding any of these items
  Side side = Side::Both;            ///< where has and exclude look
  Match match = Match::Any;
  std::vector<Bound> min;  ///< value >= bound; an absent value fails
  std::vector<Bound> max;  ///< value <= bound; an absent value fails
  /// Drop a rule when another rule of the table has the same consequence, a proper subset of
  /// its premise and a confidence at least as high.
  bool prune_redundant = false;
  /// Keep only these rows, in table order (the rules behind a mark of a plot); unset: any row.
  std::optional<std::vector<Row>> rows;

  bool operator==(const RuleFilter&) const = default;
};

/// The rows that pass filter, in table order; bounds on support and coverage divide by
/// dataset_size.
std::vector<Row> SelectRows(const RuleTable& table, const RuleFilter& filter,
                            std::optional<std::int64_t> dataset_size,
                            const RuleMeasures* measures = nullptr);
/// The same under the dataset size the table was read with.
std::vector<Row> SelectRows(const RuleTable& table, const RuleFilter& filter);

/// One flag per row: true when a more general rule of the table explains it (see
/// RuleFilter::prune_redundant). Linear in rules times premise subsets.
std::vector<bool> RedundantRows(const RuleTable& table);

/// Orders rows by key, descending (ascending for Key::Rule, or when ascending is set); equal
/// values keep their order in rows and absent values go last. Keeps only the first `keep`.
void SortRows(const RuleTable& table, std::vector<Row>& rows, Key key, bool ascending,
              std::size_t keep, std::optional<std::int64_t> dataset_size,
              const RuleMeasures* measures = nullptr);
/// The same under the dataset size the table was read with.
void SortRows(const RuleTable& table, std::vector<Row>& rows, Key key, bool ascending = false,
              std::size_t keep = SIZE_MAX);

/// Everything that picks and orders the rules to show: filters, then the sort, then the top N.
struct RuleQuery {
  RuleFilter filter;
  std::optional<Key> sort;         ///< absent: the order of the log
  bool ascending = false;          ///< ignored for Key::Rule, which always sorts ascending
  std::optional<std::size_t> top;  ///< absent: every rule that passes
  /// What support, coverage and the measures divide by; absent: support and coverage are
  /// absent, and the measures use the size the log implies, if any.
  std::optional<std::int64_t> dataset_size;
  /// How fisher_p_adjusted corrects for the number of rules.
  Adjust adjust = Adjust::Bh;

  bool operator==(const RuleQuery&) const = default;
  /// True when other picks the same rules, in another order or number.
  bool SameSelection(const RuleQuery& other) const;
  /// True when a bound or the sort reads a measure of the counts.
  bool NeedsMeasures() const;
  /// True when a bound or the sort reads fisher_p or fisher_p_adjusted.
  bool NeedsAdjusted() const;
};

/// Which measures of the counts a query and what is shown beside it read: none, the measures,
/// or the measures with fisher_p_adjusted (which needs the p-value of every rule).
struct MeasurePlan {
  bool measures = false;
  bool adjusted = false;
};
/// shown: the measures written or drawn besides what the query's bounds and sort read.
MeasurePlan PlanMeasures(const RuleQuery& query, std::span<const CountMeasure> shown);
/// The same for the keys a view shows (columns, plot axes); only the measures of the counts
/// among them count.
MeasurePlan PlanMeasures(const RuleQuery& query, std::span<const Key> shown);

/// The measures of query's rules under its dataset size and adjustment, with the adjusted
/// p-values when asked: what the explorer's views and its exports read.
std::unique_ptr<RuleMeasures> MakeMeasures(const RuleTable& table, const RuleQuery& query,
                                           bool adjusted);

/// Runs query once: the rows it picks, in its order. A top N sorts only the first N. measures
/// (of the query's dataset size and adjustment) give the measure keys' values; without them,
/// a query that needs them makes its own.
std::vector<Row> RunQuery(const RuleTable& table, const RuleQuery& query,
                          const RuleMeasures* measures = nullptr);

/// What RunQuery keeps between the queries of one table: the rows of the last selection and
/// the whole table sorted by each key asked for, so that a new order or top N neither filters
/// nor sorts again. Bound to the table of its first query.
class QueryCache {
 public:
  /// The selected rows of the last query, in table order.
  const std::vector<Row>& Selected() const { return selected_; }
  /// The last query whose selection Selected() holds.
  const std::optional<RuleQuery>& LastSelection() const { return last_; }

  /// The measures of query's dataset size and adjustment, made once for them; with adjusted,
  /// fisher_p_adjusted too.
  const RuleMeasures& Measures(const RuleTable& table, const RuleQuery& query, bool adjusted);

  /// Sorts every rule of table by key, ahead of a query that asks for it.
  void PrepareOrder(const RuleTable& table, Key key, bool ascending,
                    std::optional<std::int64_t> dataset_size);
  /// The same for a query like the given one, with conf, lift, lev and conv the measures' when
  /// measured (as RunQuery's measured).
  void PrepareOrder(const RuleTable& table, Key key, bool ascending, const RuleQuery& like,
                    bool measured);

 private:
  friend std::optional<std::vector<Row>> RunQuery(const RuleTable&, const RuleQuery&, QueryCache&,
                                                  const std::function<bool()>&, bool);

  const std::vector<Row>& FullOrder(const RuleTable& table, const RuleQuery& query, bool measured);
  /// The measures of query's dataset size and adjustment, made when first asked for: when
  /// the query needs them, or when measured.
  const RuleMeasures* MeasuresFor(const RuleTable& table, const RuleQuery& query, bool measured);
  std::vector<Row> SortedSelection(const RuleTable& table, const RuleQuery& query, std::size_t keep,
                                   bool measured);
  void Bind(const RuleTable& table);

  const RuleTable* table_ = nullptr;
  std::optional<RuleQuery> last_;
  bool last_measured_ = false;  ///< whether the last selection read conf, lift, lev, conv measured
  std::vector<Row> selected_;
  /// Whole-table orders by key, direction, the dataset size and adjustment they were made
  /// under, and whether conf, lift, lev or conv were the measures'.
  std::map<std::tuple<Key, bool, std::optional<std::int64_t>, Adjust, bool>, std::vector<Row>>
      orders_;
  std::unique_ptr<RuleMeasures> measures_;
  std::pair<std::optional<std::int64_t>, Adjust> measures_for_;  ///< its size and adjustment
};

/// Runs query with what cache keeps; the same rows as RunQuery(table, query), or with measured
/// as RunQuery(table, query, measures) reads conf, lift, lev and conv from the measures (what
/// `rules --measures` selects and sorts by). stop is polled between the steps: the result is
/// absent once it returned true.
std::optional<std::vector<Row>> RunQuery(const RuleTable& table, const RuleQuery& query,
                                         QueryCache& cache, const std::function<bool()>& stop,
                                         bool measured = false);

/// How many rules hold one item; an item repeated on one side of a rule counts once.
struct ItemCount {
  ItemId item = 0;
  std::int64_t premise = 0;      ///< rules holding it on the premise side
  std::int64_t consequence = 0;  ///< rules holding it on the consequence side
  std::int64_t rules = 0;        ///< rules holding it on either side
};

/// The items that the chosen side(s) of rows hold, by descending count on that side
/// (`rules` for Side::Both), ties in order of first appearance in the table.
std::vector<ItemCount> CountItems(const RuleTable& table, const std::vector<Row>& rows,
                                  Side side = Side::Both);

/// Every row of table, in order.
std::vector<Row> AllRows(const RuleTable& table);

}  // namespace quorvel::rules
