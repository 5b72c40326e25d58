#pragma once

// Writing rules, item counts and item pairs as an aligned text table, CSV (RFC 4180), TSV or JSON
// (the formats of record_writer.h). The fields and their order are the same in every format:
//
//   rule, line, premise, consequence, premise_count, count, conf, lift, lev, lev_count, conv,
//   ranked_by, support, coverage, consequence_support, source, dataset_size
//   [, the measures asked for]
//   [, holdout_premise_count, holdout_count, holdout_consequence_count, holdout_dataset_size,
//      holdout_conf, holdout_lift, holdout_fisher_p, holdout_fisher_p_adjusted]
//   item, premise, consequence, rules
//   premise_item, consequence_item, rules, max_conf, max_lift
//   group, group_label, group_premises, consequence, rules, mean_conf, mean_lift
//
// An infinite measure is "inf" / "-inf", in JSON as a string. The text table leaves out line,
// source and dataset_size, and the measures that no listed rule has.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "field_writers.h"
#include "item_pairs.h"
#include "measures.h"
#include "premise_groups.h"
#include "record_writer.h"
#include "rule_measures.h"
#include "rule_query.h"
#include "rule_table.h"
#include "sink.h"

namespace quorvel::rules {

/// The names of the rule fields and of the item fields, in output order.
const std::vector<std::string_view>& RuleFieldNames();
const std::vector<std::string_view>& ItemFieldNames();
const std::vector<std::string_view>& PairFieldNames();

/// What WriteRules writes beyond what the table holds.
struct RuleColumns {
  std::optional<std::int64_t> dataset_size;  ///< what support and coverage divide by
  /// With measures, conf, lift, lev and conv are theirs (from the counts where they allow) and
  /// the added measures follow consequence_support, in the order given.
  const RuleMeasures* measures = nullptr;
  std::vector<CountMeasure> added;
};

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink, const RuleColumns& columns);
/// The same under the dataset size the table was read with.
void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink);
void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                const Sink& sink);
void WritePairs(const RuleTable& table, const std::vector<ItemPair>& pairs, Format format,
                const Sink& sink);
/// "{a=1, b=2} +31 premises": a group's most frequent items and how many premises besides.
std::string GroupLabel(const RuleTable& table, const PremiseGroup& group);
/// A column's consequence, "{c=1}", or "other".
std::string ColumnLabel(const RuleTable& table, const MatrixColumn& column);

/// One record per cell of the grouped matrix that holds rules.
void WriteGroups(const RuleTable& table, const PremiseGroups& groups, Format format,
                 const Sink& sink);

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                std::ostream& out);
void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                std::ostream& out);

}  // namespace quorvel::rules
