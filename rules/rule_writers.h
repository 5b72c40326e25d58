#pragma once

// Writing rules and item counts as an aligned text table, CSV (RFC 4180), TSV or JSON. The
// fields and their order are the same in every format:
//
//   rule, line, premise, consequence, premise_count, count, conf, lift, lev, lev_count, conv,
//   ranked_by, support, coverage, consequence_support
//   item, premise, consequence, rules
//
// Numbers print as the shortest text that reads back to the same value, with "." as the
// decimal separator; an absent value is an empty CSV/TSV field, JSON null and "-" in text.

#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "rule_query.h"
#include "rule_table.h"

namespace quorvel::rules {

enum class Format : std::uint8_t { Text, Csv, Tsv, Json };
std::optional<Format> FormatFromName(std::string_view name);  ///< "text", "csv", "tsv", "json"

/// Receives the output in pieces of up to about a megabyte.
using Sink = std::function<void(std::string_view)>;

/// The names of the rule fields and of the item fields, in output order.
const std::vector<std::string_view>& RuleFieldNames();
const std::vector<std::string_view>& ItemFieldNames();

/// Support and coverage divide by dataset_size.
void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink, std::optional<std::int64_t> dataset_size);
/// The same under the dataset size the table was read with.
void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                const Sink& sink);
void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                const Sink& sink);

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                std::ostream& out);
void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                std::ostream& out);

/// The shortest text that reads back to value ("0.66", "1", "1e-07"); used by every format
/// and by the window's table.
std::string FormatNumber(double value);

}  // namespace quorvel::rules
