// libFuzzer target: arbitrary bytes as a rule log through the rule records, the filters, the
// sort, the pruning, the item counts and every writer. Every input either parses or is
// reported line by line; the results are compared with plain reference computations.
//
// Input layout: two header bytes, then the log.
//   byte 0: bits 0-1 side, bits 2-3 match, bit 4 prune redundant rules, bit 5 ascending,
//           bit 6 give a dataset size
//   byte 1: sort key (mod the number of keys); the has-item is the table's item number byte 1

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_checks.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_writers.h"

namespace quorvel::fuzz {
namespace {

using namespace quorvel::rules;

constexpr std::size_t kPairwiseLimit = 400;  ///< rules up to which pruning is checked pairwise

/// Lines holding "==>" as a token of their own, counted plainly.
std::size_t ArrowLines(std::string_view log) {
  // The scan is independent of the parser, so the total can be held against it. A log ending in a
  // line break leaves start equal to log.size(), and the loop then runs once more on an empty last
  // line, which adds nothing.
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= log.size()) {
    std::size_t end = log.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = log.size();
    const std::string_view line = log.substr(start, end - start);
    std::string token;
    bool found = false;
    // The index runs one past the last character, so the end of the line closes the last token
    // just as a blank does. Without that step a line ending in "==>" would be missed.
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == ' ' || line[i] == '\t') {
        found = found || token == "==>";
        token.clear();
      } else {
        token += line[i];
      }
    }
    // Adds 0 or 1, so a line with two arrows still counts once.
    count += found;
    if (end == log.size()) break;
    // CR LF is stepped over as one break; a lone CR or LF takes one character. compare clamps its
    // length, so a CR as the last character of the log is handled too.
    start = end + (log.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return count;
}

// The size of item_offset is checked before the loop, which reads up to three offsets per row.
// With 3 rules there must be 7 offsets, and row 2 reads numbers 4, 5 and 6. Neighbouring rows
// share an offset, so the item ranges have neither gaps nor overlaps.
void CheckTable(const ParsedLog& parsed, std::string_view log) {
  const RuleTable& t = parsed.table;
  Require(t.size() + parsed.bad_lines.size() == ArrowLines(log),
          "every rule line parsed or reported");
  Require(t.item_offset.size() == 2 * t.size() + 1, "two offsets per rule");
  for (Row row = 0; row < t.size(); ++row) {
    const std::size_t first = std::size_t{2} * row;
    Require(t.item_offset[first] <= t.item_offset[first + 1] &&
                t.item_offset[first + 1] <= t.item_offset[first + 2],
            "offsets ascend");
    // Strictly greater, so one log line can give at most one rule.
    Require(row == 0 || t.line[row] > t.line[row - 1], "rules in line order");
  }
  Require(t.item_offset.back() == t.items.size(), "offsets end at the item list");
  for (const ItemId id : t.items) Require(id < t.ItemCount(), "item ids in range");
  for (ItemId id = 0; id < t.ItemCount(); ++id) {
    const std::string_view name = t.ItemName(id);
    Require(!name.empty() && name.find_first_of("\r\n") == std::string_view::npos,
            "item names are one line");
    // If two ids shared a name, the lookup could return only one of them and would fail here for
    // the other.
    Require(t.FindItem(name) == id, "one id per name");
  }
}

// Recomputes redundancy from its definition, in time quadratic in the rules, hence the limit. A
// rule is redundant when another one has the same consequence, a strictly smaller premise
// contained in its own, and at least its confidence. Sets make the order of items irrelevant and
// give std::includes the sorted ranges it needs.
void CheckPruning(const RuleTable& t) {
  if (t.size() > kPairwiseLimit) return;
  const auto redundant = RedundantRows(t);
  const auto set_of = [](std::span<const ItemId> items) {
    return std::set<ItemId>(items.begin(), items.end());
  };
  for (Row r = 0; r < t.size(); ++r) {
    bool expected = false;
    const auto conf = t.MeasureOf(r, Measure::Conf);
    const auto premise = set_of(t.Premise(r));
    // A rule without a confidence skips the loop and is expected to stay. The search ends at the
    // first rule that makes r redundant.
    for (Row s = 0; s < t.size() && conf && !expected; ++s) {
      const auto other = set_of(t.Premise(s));
      const auto other_conf = t.MeasureOf(s, Measure::Conf);
      // With equal confidences {a} ==> {c} makes {a, b} ==> {c} redundant; if the longer rule has
      // the higher confidence, it stays. The strict size test also keeps a rule from making itself
      // redundant when s equals r.
      expected = other_conf && *other_conf >= *conf && other.size() < premise.size() &&
                 set_of(t.Consequence(s)) == set_of(t.Consequence(r)) &&
                 std::includes(premise.begin(), premise.end(), other.begin(), other.end());
    }
    Require(redundant[r] == expected, "pruning equals the pairwise comparison");
  }
}

// Takes rows by value because it sorts them in place; the caller's rows keep table order for the
// item counts and writers.
void CheckSort(const RuleTable& t, std::vector<Row> rows, Key key, bool ascending) {
  std::vector<Row> reference = rows;
  ascending = ascending || key == Key::Rule;
  std::stable_sort(reference.begin(), reference.end(), [&](Row a, Row b) {
    const auto x = KeyValue(t, a, key);
    const auto y = KeyValue(t, b, key);
    // Rows without a value go last in both directions. Two such rows compare as equal and so keep
    // their given order.
    if (!x || !y) return x.has_value() && !y.has_value();
    return ascending ? *x < *y : *x > *y;
  });
  std::vector<Row> full = rows;
  SortRows(t, full, key, ascending);
  Require(full == reference, "sort equals a stable sort");
  // With 5 rows 2 are kept; with 0 or 1 row none is, and SortRows must leave the vector empty.
  const std::size_t keep = rows.size() / 2;
  SortRows(t, rows, key, ascending, keep);
  Require(std::equal(rows.begin(), rows.end(), reference.begin()) && rows.size() == keep,
          "top rows equal the sorted prefix");
}

}  // namespace
}  // namespace quorvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::rules;
  using quorvel::fuzz::Require;
  const quorvel::fuzz::InputParts<2> parts(data, size);
  const std::uint8_t flags = parts.Header(0);
  const std::uint8_t pick = parts.Header(1);
  const std::string_view log = parts.Rest();

  ParseOptions options;
  // The size lies between 1 and 256, so a given dataset size is never zero.
  if (flags & 64) options.dataset_size = 1 + pick;
  const ParsedLog parsed = ParseRuleLog(log, options);
  quorvel::fuzz::CheckTable(parsed, log);
  const RuleTable& table = parsed.table;

  RuleFilter filter;
  // Two bits give four values for three sides; 3 wraps round to 0.
  filter.side = static_cast<Side>((flags & 3) % 3);
  filter.match = static_cast<Match>((flags >> 2) & 3);
  filter.prune_redundant = flags & 16;
  // A log without items leaves the has-item filter unset and avoids a remainder by zero. The name
  // comes from the table, so the filter looks for an item that exists; for a partial match its
  // first two characters are used, or all of a shorter name.
  if (table.ItemCount() > 0) {
    const std::string name(table.ItemName(pick % table.ItemCount()));
    filter.has = {filter.match == Match::Partial ? name.substr(0, 2) : name};
  }
  const std::vector<Row> rows = SelectRows(table, filter);
  Require(std::is_sorted(rows.begin(), rows.end()), "selected rows in table order");
  const auto key = static_cast<Key>(pick % KeyNames().size());
  quorvel::fuzz::CheckSort(table, rows, key, flags & 32);
  // Runs whatever bit 4 says, since it calls RedundantRows itself and does not depend on the
  // filter.
  quorvel::fuzz::CheckPruning(table);

  const auto counts = CountItems(table, rows, filter.side);
  std::size_t written = 0;
  const Sink count_bytes = [&written](std::string_view text) { written += text.size(); };
  for (const Format format : {Format::Text, Format::Csv, Format::Tsv, Format::Json}) {
    WriteRules(table, rows, format, count_bytes);
    WriteItems(table, counts, format, count_bytes);
  }
  Require(written > 0, "every format writes at least its frame");
  return 0;
}
