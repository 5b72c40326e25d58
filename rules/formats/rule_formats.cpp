#include "rule_formats.h"

#include <algorithm>
#include <cmath>

#include "format_readers.h"
#include "number_text.h"
#include "rule_checks.h"

namespace quorvel::rules {

namespace {

constexpr std::size_t kShownLineLength = 60;

Sniff SniffOf(InputFormat format, std::string_view text) {
  switch (format) {
    case InputFormat::Miner:
      return SniffMiner(text);
    case InputFormat::Spmf:
      return SniffSpmf(text);
    case InputFormat::Arules:
      return SniffArules(text);
    case InputFormat::Mlxtend: {
      const Sniff json = SniffMlxtendJson(text);
      if (json.fits) return json;
      const Sniff csv = SniffMlxtendCsv(text);
      if (csv.fits) return csv;
      // Tell about the encoding the text looks closer to.
      const auto first = text.find_first_not_of(" \t\r\n");
      return first != std::string_view::npos && text[first] == '[' ? json : csv;
    }
    case InputFormat::Spark:
      return SniffSpark(text);
    case InputFormat::EfficientApriori:
      return SniffEfficientApriori(text);
    case InputFormat::Json:
      return SniffJson(text);
  }
  return {};
}

FormatRefusal RefusalOf(InputFormat format, const Sniff& sniff) {
  std::string shown(sniff.text.substr(0, kShownLineLength));
  if (sniff.text.size() > kShownLineLength) shown += "...";
  return {format, sniff.line, std::move(shown), std::string(sniff.reason)};
}

/// The order of detection: the formats with the most telling first line first; the miner's
/// log, whose rules may follow any text, last.
constexpr InputFormat kDetectionOrder[] = {
    InputFormat::Json,   InputFormat::Mlxtend,          InputFormat::Spark,
    InputFormat::Arules, InputFormat::EfficientApriori, InputFormat::Spmf,
    InputFormat::Miner};

bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

void ReadAs(InputFormat format, std::string_view text, const ReadOptions& options, RuleFile& file) {
  switch (format) {
    case InputFormat::Miner:
      ReadMiner(text, file);
      break;
    case InputFormat::Spmf:
      ReadSpmf(text, options.item_names, file);
      break;
    case InputFormat::Arules:
      ReadArules(text, file);
      break;
    case InputFormat::Mlxtend:
      if (SniffMlxtendJson(text).fits) {
        ReadMlxtendJson(text, file);
      } else {
        ReadMlxtendCsv(text, file);
      }
      break;
    case InputFormat::Spark:
      ReadSpark(text, file);
      break;
    case InputFormat::EfficientApriori:
      ReadEfficientApriori(text, file);
      break;
    case InputFormat::Json:
      ReadJson(text, file);
      break;
  }
}

/// N = count / support of the first rule that has both, rounded.
std::optional<std::int64_t> SizeFromSupports(const RuleTable& table) {
  if (table.stated_support.empty()) return std::nullopt;
  for (Row row = 0; row < table.size(); ++row) {
    const auto count = table.Count(row);
    const double support = table.stated_support[row];
    if (!count || !(support > 0) || !std::isfinite(support)) continue;
    const double size = std::round(static_cast<double>(*count) / support);
    if (size >= 1 && size < 9e15) return static_cast<std::int64_t>(size);
  }
  return std::nullopt;
}

/// Adds more to bad_lines, keeping them in line order.
void AddBadLines(std::vector<BadLine>& bad_lines, std::vector<BadLine> more) {
  if (more.empty()) return;
  bad_lines.insert(bad_lines.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
  std::stable_sort(bad_lines.begin(), bad_lines.end(),
                   [](const BadLine& a, const BadLine& b) { return a.line < b.line; });
}

}  // namespace

std::string UnknownFormat::Message() const {
  std::string message =
      refusals.size() == 1
          ? "the log is not in the " + std::string(InputFormatName(refusals[0].format)) + " format:"
          : std::string("the log is in none of the rule formats:");
  for (const FormatRefusal& refusal : refusals) {
    message += "\n  ";
    message += InputFormatName(refusal.format);
    message += ": ";
    if (refusal.line > 0) {
      message += "line " + std::to_string(refusal.line) + " \"" + refusal.text + "\": ";
    }
    message += refusal.reason;
  }
  return message;
}

std::variant<InputFormat, UnknownFormat> DetectFormat(std::string_view text) {
  if (IsBlankText(text)) return InputFormat::Miner;
  UnknownFormat unknown;
  for (const InputFormat format : kDetectionOrder) {
    const Sniff sniff = SniffOf(format, text);
    if (sniff.fits) return format;
    unknown.refusals.push_back(RefusalOf(format, sniff));
  }
  std::sort(unknown.refusals.begin(), unknown.refusals.end(),
            [](const FormatRefusal& a, const FormatRefusal& b) { return a.format < b.format; });
  return unknown;
}

std::variant<RuleFile, UnknownFormat> ReadRuleFile(std::string_view text,
                                                   const ReadOptions& options) {
  InputFormat format = InputFormat::Miner;
  if (options.format) {
    format = *options.format;
    const Sniff sniff = SniffOf(format, text);
    if (!sniff.fits && !IsBlankText(text)) return UnknownFormat{{RefusalOf(format, sniff)}};
  } else {
    auto detected = DetectFormat(text);
    if (auto* unknown = std::get_if<UnknownFormat>(&detected)) return std::move(*unknown);
    format = std::get<InputFormat>(detected);
  }
  RuleFile file;
  file.format = format;
  file.table.source = format;
  ReadAs(format, text, options, file);
  RuleTable& table = file.table;
  // Figures that cannot be true leave their rule out before any size is taken from them. With
  // the size the file states or implies, the counts taken from the supports must then agree
  // with what the file states too, and every stated support with count / N. A size the user
  // gives is checked against the counts by the caller: the rules are not at fault for it.
  std::vector<BadLine> impossible = DropImpossibleRules(table);
  if (options.dataset_size) {
    table.dataset_size = options.dataset_size;
    table.dataset_size_from = SizeFrom::Given;
  } else if (!table.dataset_size) {
    table.dataset_size = SizeFromSupports(table);
    if (table.dataset_size) table.dataset_size_from = SizeFrom::Supports;
  }
  if (!table.dataset_size) table.dataset_size_from = SizeFrom::None;
  const std::vector<bool> derived = DeriveCounts(table);
  if (!options.dataset_size && table.dataset_size) {
    std::vector<BadLine> more = DropRulesImpossibleUnderSize(table, *table.dataset_size, derived);
    impossible.insert(impossible.end(), more.begin(), more.end());
  }
  AddBadLines(file.bad_lines, std::move(impossible));
  std::vector<std::int64_t>().swap(table.read_line);
  return file;
}

std::vector<bool> DeriveCounts(RuleTable& table) {
  std::vector<bool> derived;
  if (!table.dataset_size) return derived;
  const auto size = static_cast<double>(*table.dataset_size);
  const auto mark = [&](Row row) {
    if (derived.empty()) derived.assign(table.size(), false);
    derived[row] = true;
  };
  for (Row row = 0; row < table.size(); ++row) {
    // The support as the file states it, else from the count: a file read back (Quorvel's
    // JSON) states what the first reading computed, and gets the same counts from it.
    const auto support = table.Support(row, table.dataset_size);
    if (support && table.count[row] == RuleTable::kAbsentCount) {
      if (const auto count = NearInteger(*support * size)) {
        table.count[row] = *count;
        mark(row);
      }
    }
    if (table.premise_count[row] != RuleTable::kAbsentCount) continue;
    const double coverage = table.stated_coverage.empty() ? NAN : table.stated_coverage[row];
    const double conf = table.measures[static_cast<std::size_t>(Measure::Conf)][row];
    // A coverage that overflowed the double range says nothing: the support and conf still may.
    const double premise_support =
        std::isfinite(coverage) ? coverage : (support ? *support / conf : NAN);
    if (const auto premise = NearInteger(premise_support * size)) {
      table.premise_count[row] = *premise;
      mark(row);
    }
  }
  return derived;
}

std::size_t LineCountGuess(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace quorvel::rules
