#pragma once

// The figures a rule can have. A hand-edited file, a spreadsheet's cut or a buggy exporter can
// state a confidence of 1.8, a count of -5 or a count above its premise count; such a rule
// must not reach a table that people sort and trust. Every reader's table goes through these
// checks, so they are written once, here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rule_table.h"

namespace quorvel::rules {

/// Why row's figures cannot be true, in a user's words ("confidence 1.8 is above 1"), or
/// nothing when they can. With dataset_size, a stated support must also agree with count / N.
/// Printed values are compared within their precision (where it is unknown, three decimals).
std::optional<std::string> ImpossibleFigure(const RuleTable& table, Row row,
                                            std::optional<std::int64_t> dataset_size = {});

/// Leaves out every rule whose figures cannot be true (see ImpossibleFigure) and returns their
/// lines with the reason, in line order. A table whose rules are all possible is not touched.
std::vector<BadLine> DropImpossibleRules(RuleTable& table,
                                         std::optional<std::int64_t> dataset_size = {});

/// Keeps the rows whose flag is set, in order, and forgets the items no kept rule holds.
void KeepRows(RuleTable& table, const std::vector<bool>& keep);

}  // namespace quorvel::rules
