#pragma once

// Writing the records of a rule diff as an aligned text table, CSV, TSV or JSON, with the
// habits of the rule writers: the same fields in every format, numbers as the shortest text
// that reads back, item sets as {a,b} in CSV and TSV and as arrays in JSON; an absent value is
// an empty CSV/TSV field, JSON null and "-" in text. The fields:
//
//   status, old_rule, new_rule, premise, consequence, then old_, new_ and delta_ of count,
//   premise_count, support, conf, lift, lev and conv, then change_p, change_p_adjusted

#include <string_view>
#include <vector>

#include "diff.h"
#include "record_writer.h"
#include "rule_writers.h"

namespace quorvel::rules {

const std::vector<std::string_view>& DiffRecordFieldNames();

/// Writes diff.records[i] for every i of records, in that order. The text table leaves out
/// the columns that no written record has.
void WriteDiff(const DiffTables& tables, const RuleDiff& diff,
               const std::vector<std::size_t>& records, Format format, const Sink& sink);

}  // namespace quorvel::rules
