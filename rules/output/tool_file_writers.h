#pragma once

// The writer of each tool's rule file, for tool_writers.cpp: a header, a line per rule, an
// end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rule_table.h"

namespace quorvel::rules {

/// What a tool's file may say of one rule; absent where Quorvel does not know it (never NaN).
struct ToolRule {
  std::size_t index = 0;    ///< the rule's place in the file, from 0
  std::int64_t number = 0;  ///< Quorvel's rule number
  const RuleTable* table = nullptr;
  std::span<const ItemId> premise, consequence;
  std::optional<std::int64_t> count, premise_count;
  std::optional<std::int64_t> dataset_size;
  std::optional<double> support, coverage, consequence_support, conf, lift, lev, conv;
  /// The consequent's support was worked back from conf / lift (printed, so rounded).
  bool consequence_support_derived = false;

  std::string_view Name(ItemId item) const { return table->ItemName(item); }
  /// The three supports are the counts' or the file's own: a tool's formula over them gives
  /// the tool's digits of a value the rule has.
  bool ExactSupports() const {
    return support && coverage && consequence_support && !consequence_support_derived;
  }
};

/// A tool's own formula for a value the rule has (lift as confidence / consequent support,
/// say), which may give other last digits than Quorvel's: the tool's result where it differs
/// from the rule's own value in its rounding only (14 significant digits agree), so that the
/// tool's rules come out in its digits; else the rule's own. It never gives a value the rule
/// lacks.
std::optional<double> InToolDigits(std::optional<double> own, std::optional<double> tool);

/// confidence / the consequent's support, as arules, mlxtend and Spark compute lift.
inline std::optional<double> LiftOfConfidence(const ToolRule& rule, std::optional<double> conf) {
  if (!conf || !rule.consequence_support || *rule.consequence_support == 0) return rule.lift;
  return InToolDigits(rule.lift, *conf / *rule.consequence_support);
}

class ToolFileWriter {
 public:
  virtual ~ToolFileWriter() = default;
  virtual void AppendHeader(std::string& /*out*/) const {}
  /// One rule; runs on two threads at once, so it only reads. scratch is the caller's.
  virtual void AppendRule(const ToolRule& rule, std::string& out, std::string& scratch) const = 0;
  virtual void AppendEnd(std::string& /*out*/) const {}
};

/// SPMF numbers the items of rows (or keeps their names when all are SPMF's own ids).
std::unique_ptr<ToolFileWriter> MakeSpmfWriter(const RuleTable& table,
                                               const std::vector<Row>& rows);
std::unique_ptr<ToolFileWriter> MakeArulesWriter();
std::unique_ptr<ToolFileWriter> MakeMlxtendWriter();
std::unique_ptr<ToolFileWriter> MakeSparkWriter();
std::unique_ptr<ToolFileWriter> MakeEfficientAprioriWriter();

/// Appends the names of items, each through append_item(out, name), joined by separator.
template <typename AppendItem>
void AppendJoined(std::string& out, const ToolRule& rule, std::span<const ItemId> items,
                  std::string_view separator, const AppendItem& append_item) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out.append(separator);
    append_item(out, rule.Name(items[i]));
  }
}

}  // namespace quorvel::rules
