#pragma once

// Synthetic Apriori rule logs for the benchmarks, in the line format of real miner output:
//
//      12. outlook=sunny age='(-inf-37.666667]' 310 ==> play=no 279    conf:(0.9)
//
// The same options always give the same bytes. The generator draws raw numbers from
// std::mt19937_64, which the standard fixes bit for bit, and maps them to ranges itself: the
// standard distributions give different numbers in different library implementations.

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quorvel::bench {

/// The metric the miner ranked by. Confidence prints "conf:(x)" alone; the others append
/// " lift:(x) lev:(y) [n] conv:(z)" with the ranking metric wrapped in "< ...>".
enum class RankingMetric { Confidence, Lift, Leverage, Conviction };

struct RuleLogOptions {
  std::int64_t rules = 1000;
  std::uint64_t seed = 1;
  /// Columns of the mined data; each has 2 to 8 values, so the vocabulary holds about five
  /// items per attribute. Rare items may not show up in a small log.
  int attributes = 300;
  int instances = 5000;  ///< rows of the mined data: the scale of the support counts
  RankingMetric metric = RankingMetric::Confidence;
};

/// Writes one rule line after another. Item popularity follows a Zipf-Mandelbrot law, so a
/// dozen items stand in a large share of the rules and the rest fall off; consequences draw
/// from a steeper law over the same ranking, so the common items occur on both sides.
class RuleLogGenerator {
 public:
  explicit RuleLogGenerator(const RuleLogOptions& options);

  /// Appends the next rule line with its LF to out; false (and nothing appended) after the last.
  bool AppendNextRule(std::string& out);
  /// Distinct items the log can draw from.
  std::size_t VocabularySize() const { return items_.size(); }

 private:
  struct Item {
    int attribute;
    std::string text;  ///< "attribute=value"
  };
  struct Itemset {
    std::vector<int> items;  ///< indexes into items_, of distinct attributes
  };

  std::uint64_t Below(std::uint64_t n);
  double Unit();
  int Pick(const std::vector<double>& cumulative);

  void BuildVocabulary();
  /// An attribute's name, new among names (which it joins).
  std::string DrawAttributeName(int attribute, std::set<std::string>& names);
  /// An attribute's values, of a kind drawn first: nominal words, ranges, numbers or relations.
  std::vector<std::string> DrawValues();
  std::vector<std::string> DrawNominalValues(int values);
  std::vector<std::string> DrawRangeValues(int values);
  std::vector<std::string> DrawNumberValues(int values);
  std::vector<std::string> DrawRelationValues(int values);
  /// A new rule: premise items by the premise law, consequence items by the consequence law.
  void DrawRule(std::vector<int>& premise, std::vector<int>& consequence);
  /// An earlier rule's items, divided anew into premise and consequence.
  void SplitItemset(const Itemset& set, std::vector<int>& premise, std::vector<int>& consequence);
  void AppendSide(std::vector<int>& side, std::string& out) const;
  void AppendMetrics(std::int64_t premise_count, std::int64_t rule_count, std::string& out);

  RuleLogOptions options_;
  std::mt19937_64 engine_;
  std::vector<Item> items_;                  ///< in popularity order: items_[0] is the commonest
  std::vector<double> premise_weights_;      ///< cumulative, over items_
  std::vector<double> consequence_weights_;  ///< cumulative, over items_
  std::vector<double> premise_sizes_;        ///< cumulative, index 0 = one item
  std::vector<double> consequence_sizes_;    ///< cumulative, index 0 = one item
  std::vector<Itemset> recent_;              ///< itemsets a later rule may split again
  std::int64_t next_rule_ = 0;
  int number_width_ = 1;
};

/// The whole log as one text.
std::string GenerateRuleLog(const RuleLogOptions& options);

}  // namespace quorvel::bench
