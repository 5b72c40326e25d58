/*
 * Turns chosen rows of a rule table into the text of another tool's rule file. WriteToolFile picks
 * one writer for the format and sends its header, the rules in blocks and its end to the sink. On
 * the way each row passes through RuleOf, which settles the counts, supports and measures, so that
 * the writers receive ready values with empty optionals for the missing ones. ToolFileProblem is a
 * separate question: WriteToolFile does not ask it, so a caller that wants a reason instead of a
 * file has to call it first.
 */
#include "tool_writers.h"

#include <cmath>

#include "format_in_blocks.h"
#include "tool_file_writers.h"

namespace quorvel::rules {

namespace {

// A NaN becomes an empty optional, so that later steps have one form of "missing" to test.
std::optional<double> Present(std::optional<double> value) {
  if (value && std::isnan(*value)) return std::nullopt;
  return value;
}

std::optional<double> Present(double value) {
  if (std::isnan(value)) return std::nullopt;
  return value;
}

std::optional<double> MeasureOfRule(const RuleTable& table, Row row, const RuleColumns& columns,
                                    Measure measure) {
  // Given measures win outright: where they hold NaN the result is empty, and the table is not
  // asked. The cast needs Measure and CountMeasure to give the same number to the measures passed
  // here (Conf, Lift, Lev, Conv).
  if (columns.measures) {
    return Present(columns.measures->Value(row, static_cast<CountMeasure>(measure)));
  }
  return Present(table.MeasureOf(row, measure));
}

/// The table's support (a stated one, else count / N), in the tools' digits of count / N.
std::optional<double> SupportOf(std::optional<std::int64_t> count, std::optional<double> own,
                                const RuleColumns& columns) {
  own = Present(own);
  if (!count) return own;
  // The count does not fill in a missing support: InToolDigits returns own when own is empty.
  return InToolDigits(own, Share(*count, columns.dataset_size));
}

/// The consequent's support as the file states it (in the tools' digits of nx1 / N), else
/// nx1 / N where the measures know nx1, else worked back from conf / lift.
void SetConsequenceSupport(const RuleTable& table, Row row, const RuleColumns& columns,
                           ToolRule& rule) {
  std::optional<double> from_counts;
  if (columns.measures) {
    const CellCounts counts = columns.measures->CountsOf(row);
    if (counts.nx1) from_counts = Share(*counts.nx1, columns.dataset_size);
  }
  const auto own = Present(table.ConsequenceSupport(row));
  // The vector may be empty as a whole, so that test must come before the indexing; NaN marks a
  // single row without a stated value.
  const bool stated = !table.stated_consequence_support.empty() &&
                      !std::isnan(table.stated_consequence_support[row]);
  if (stated) {
    rule.consequence_support = InToolDigits(own, from_counts);
  } else if (from_counts) {
    rule.consequence_support = from_counts;
  } else {
    rule.consequence_support = own;
    // Marks a value that was neither stated nor counted; it stays false when there is no value at
    // all.
    rule.consequence_support_derived = own.has_value();
  }
}

ToolRule RuleOf(const RuleTable& table, Row row, std::size_t index, const RuleColumns& columns) {
  ToolRule rule;
  // The index is the position among the rows being written, while the number is the table's own
  // for the rule.
  rule.index = index;
  rule.number = table.rule_number[row];
  // Only a pointer is kept, so the rule must not outlive the table.
  rule.table = &table;
  rule.premise = table.Premise(row);
  rule.consequence = table.Consequence(row);
  rule.count = table.Count(row);
  rule.premise_count = table.PremiseCount(row);
  rule.dataset_size = columns.dataset_size;
  rule.support = SupportOf(rule.count, table.Support(row, columns.dataset_size), columns);
  rule.coverage = SupportOf(rule.premise_count, table.Coverage(row, columns.dataset_size), columns);
  SetConsequenceSupport(table, row, columns, rule);
  // Two known counts take precedence over a confidence held elsewhere: 3 of 4 gives 0.75 whatever
  // the table or the measures say. The test for a positive premise count keeps the division
  // defined.
  if (rule.count && rule.premise_count && *rule.premise_count > 0) {
    rule.conf = static_cast<double>(*rule.count) / static_cast<double>(*rule.premise_count);
  } else {
    rule.conf = MeasureOfRule(table, row, columns, Measure::Conf);
  }
  rule.lift = MeasureOfRule(table, row, columns, Measure::Lift);
  rule.lev = MeasureOfRule(table, row, columns, Measure::Lev);
  rule.conv = MeasureOfRule(table, row, columns, Measure::Conv);
  return rule;
}

std::unique_ptr<ToolFileWriter> MakeWriter(ToolFormat format, const RuleTable& table,
                                           const std::vector<Row>& rows) {
  // There is no default label, so a compiler can warn when a new format is not handled; the last
  // format leaves the switch to reach the final return.
  switch (format) {
    case ToolFormat::Spmf:
      return MakeSpmfWriter(table, rows);
    case ToolFormat::Arules:
      return MakeArulesWriter();
    case ToolFormat::Mlxtend:
      return MakeMlxtendWriter();
    case ToolFormat::Spark:
      return MakeSparkWriter();
    case ToolFormat::EfficientApriori:
      break;
  }
  return MakeEfficientAprioriWriter();
}

/// SPMF's rule lines have no other place for the count than #SUP.
std::optional<std::string> RuleWithoutCount(const RuleTable& table, const std::vector<Row>& rows) {
  for (const Row row : rows) {
    if (!table.Count(row)) {
      return "an SPMF rule file needs every rule's count (#SUP:), and rule " +
             std::to_string(table.rule_number[row]) + " has none";
    }
  }
  return std::nullopt;
}

/// A file of one rule a line cannot hold a name that breaks the line.
std::optional<std::string> NameWithLineBreak(const RuleTable& table, const std::vector<Row>& rows,
                                             ToolFormat format) {
  std::vector<bool> checked(table.ItemCount());
  // Each name is searched once, however many rules hold the item. Answering false for a checked
  // item loses nothing, because the first name with a line break ends the whole search.
  const auto breaks = [&](ItemId item) {
    if (checked[item]) return false;
    checked[item] = true;
    return table.ItemName(item).find_first_of("\r\n") != std::string_view::npos;
  };
  for (const Row row : rows) {
    for (const auto side : {table.Premise(row), table.Consequence(row)}) {
      const auto found = std::find_if(side.begin(), side.end(), breaks);
      if (found == side.end()) continue;
      return "the item \"" + std::string(table.ItemName(*found)) +
             "\" holds a line break, which a rule file of " + std::string(ToolFormatName(format)) +
             " cannot carry";
    }
  }
  return std::nullopt;
}

}  // namespace

// Swaps own for tool only when they differ by rounding. An own of 0.30000000000000004 against a
// tool value of 0.3 gives 0.3, while 0.409 against 0.4091 keeps 0.409, since that gap is far above
// the tolerance of about 4e-15.
std::optional<double> InToolDigits(std::optional<double> own, std::optional<double> tool) {
  if (!own || !tool || *tool == *own) return own;
  const double difference = std::fabs(*tool - *own);
  // A few units in the last place: the two formulas differ only in their rounding.
  return difference <= 1e-14 * std::fabs(*own) + 1e-16 ? tool : own;
}

const std::array<ToolFormat, kToolFormatCount>& ToolFormats() {
  // A larger kToolFormatCount without a new entry here would leave a zero element, which reads as
  // Spmf.
  static constexpr std::array<ToolFormat, kToolFormatCount> formats{
      ToolFormat::Spmf, ToolFormat::Arules, ToolFormat::Mlxtend, ToolFormat::Spark,
      ToolFormat::EfficientApriori};
  return formats;
}

InputFormat InputFormatOf(ToolFormat format) {
  switch (format) {
    case ToolFormat::Spmf:
      return InputFormat::Spmf;
    case ToolFormat::Arules:
      return InputFormat::Arules;
    case ToolFormat::Mlxtend:
      return InputFormat::Mlxtend;
    case ToolFormat::Spark:
      return InputFormat::Spark;
    case ToolFormat::EfficientApriori:
      break;
  }
  return InputFormat::EfficientApriori;
}

std::string_view ToolFormatName(ToolFormat format) {
  return InputFormatName(InputFormatOf(format));
}

std::optional<ToolFormat> ToolFormatFromName(std::string_view name) {
  for (const ToolFormat format : ToolFormats()) {
    // The match is exact, including case.
    if (ToolFormatName(format) == name) return format;
  }
  return std::nullopt;
}

std::optional<std::string> ToolFileProblem(const RuleTable& table, const std::vector<Row>& rows,
                                           ToolFormat format) {
  // The count check runs first, so rows with both problems are reported for the missing count.
  if (format == ToolFormat::Spmf) {
    if (auto problem = RuleWithoutCount(table, rows)) return problem;
  }
  if (format == ToolFormat::Mlxtend || format == ToolFormat::Spark) return std::nullopt;
  return NameWithLineBreak(table, rows, format);
}

void WriteToolFile(const RuleTable& table, const std::vector<Row>& rows, ToolFormat format,
                   const Sink& sink, const RuleColumns& columns) {
  const std::unique_ptr<ToolFileWriter> writer = MakeWriter(format, table, rows);
  std::string text;
  writer->AppendHeader(text);
  if (!text.empty()) sink(text);
  FormatInBlocks(
      rows.size(),
      [&](std::size_t begin, std::size_t end, std::string& block) {
        // The scratch string belongs to one block, but the writer is shared by all of them. The
        // index i runs over the whole of rows, so it does not restart with a block.
        std::string scratch;
        for (std::size_t i = begin; i < end; ++i) {
          writer->AppendRule(RuleOf(table, rows[i], i, columns), block, scratch);
        }
      },
      sink);
  text.clear();
  writer->AppendEnd(text);
  if (!text.empty()) sink(text);
}

}  // namespace quorvel::rules
