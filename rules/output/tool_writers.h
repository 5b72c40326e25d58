#pragma once

// Rules written as other association-rule tools write their rule files, in the layouts of the
// files they write (tests/data/formats/), so that the tool, or Quorvel's own readers
// (rule_formats.h), read them back:
//
//   spmf               "@CONVERTED_FROM_TEXT", "@ITEM=id=name" lines, then
//                      "1 2 ==> 3 #SUP: 2813 #CONF: 1.0 #LIFT: 1.67"
//   arules             R's write.csv of the rules: "rules","support","confidence","coverage",
//                      "lift","count" then "12","{a,b} => {c}",0.409,1,0.409,1.67,2813
//   mlxtend            pandas' to_csv of the association_rules frame: ",antecedents,
//                      consequents,antecedent support,..." then "0,frozenset({'a'}),..."
//   spark              JSON lines {"antecedent":[...],"consequent":[...],"confidence":..,
//                      "lift":..,"support":..}
//   efficient-apriori  "{a, b} -> {c} (conf: 0.735, supp: 0.440, lift: 1.255, conv: 1.564)"
//
// Each writes what its tool's file holds and nothing else; a value Quorvel does not know is
// written as the tool writes a missing one (R's NA, an empty pandas cell, JSON null, Python's
// nan, an SPMF field left out), never made up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input_format.h"
#include "rule_table.h"
#include "rule_writers.h"
#include "sink.h"

namespace quorvel::rules {

enum class ToolFormat : std::uint8_t { Spmf, Arules, Mlxtend, Spark, EfficientApriori };
inline constexpr std::size_t kToolFormatCount = 5;
const std::array<ToolFormat, kToolFormatCount>& ToolFormats();  ///< in the order above

/// The name the readers know the format by: "spmf", "arules", "mlxtend", "spark",
/// "efficient-apriori".
std::string_view ToolFormatName(ToolFormat format);
std::optional<ToolFormat> ToolFormatFromName(std::string_view name);
InputFormat InputFormatOf(ToolFormat format);

/// Why rows cannot go into a file of format, or nothing: SPMF needs every rule's count, and
/// the formats of one rule a line cannot carry an item name with a line break.
std::optional<std::string> ToolFileProblem(const RuleTable& table, const std::vector<Row>& rows,
                                           ToolFormat format);

/// Writes rows in format. Support, coverage and consequent support divide by
/// columns.dataset_size (a support the file stated stands); conf is count / premise count
/// where the counts allow; with columns.measures, lift, lev and conv are theirs, else the
/// table's. columns.added is not used: each tool's file has its own columns.
void WriteToolFile(const RuleTable& table, const std::vector<Row>& rows, ToolFormat format,
                   const Sink& sink, const RuleColumns& columns);

}  // namespace quorvel::rules
