#pragma once

// Writing rules and item counts as an aligned text table, CSV (RFC 4180), TSV or JSON. The
// fields and their order are the same in every format:
//
//   rule, line, premise, consequence, premise_count, count, conf, lift, lev, lev_count, conv,
//   ranked_by, support, coverage, consequence_support, source, dataset_size
//   [, the measures asked for]
//   item, premise, consequence, rules
//
// Numbers print as the shortest text that reads back to the same value, with "." as the
// decimal separator; an absent value is an empty CSV/TSV field, JSON null and "-" in text. An
// infinite measure is "inf" / "-inf", in JSON as a string.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "measures.h"
#include "rule_measures.h"
#include "rule_query.h"
#include "rule_table.h"
#include "sink.h"

namespace quorvel::rules {

enum class Format : std::uint8_t { Text, Csv, Tsv, Json };
std::optional<Format> FormatFromName(std::string_view name);  ///< "text", "csv", "tsv", "json"

/// The names of the rule fields and of the item fields, in output order.
const std::vector<std::string_view>& RuleFieldNames();
const std::vector<std::string_view>& ItemFieldNames();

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

void WriteRules(const RuleTable& table, const std::vector<Row>& rows, Format format,
                std::ostream& out);
void WriteItems(const RuleTable& table, const std::vector<ItemCount>& counts, Format format,
                std::ostream& out);

// The fields of the formats, for every record writer: a CSV field (RFC 4180: quoted when it
// holds a comma, a quote or a line break), a TSV field (tabs, line breaks and backslashes
// written \t, \n, \r and \\) and a JSON string (a byte that is not part of valid UTF-8
// becomes U+FFFD, since JSON carries Unicode text only).
void AppendCsvField(std::string& out, std::string_view field);
void AppendTsvField(std::string& out, std::string_view field);
void AppendJsonString(std::string& out, std::string_view text);

/// The shortest text that reads back to value ("0.66", "1", "1e-07"); used by every format
/// and by the window's table.
std::string FormatNumber(double value);

}  // namespace quorvel::rules
