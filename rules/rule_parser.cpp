/*
 * Turns the text of a rule log into the columns of a RuleTable, one row per rule. ParseRuleLog
 * walks the lines: those holding a free-standing arrow go to a single LineParser, the others are
 * only looked at for the dataset size. The LineParser cuts a line into tokens, finds the counts by
 * their position next to the arrow and the measures, and reads the measures into its own members.
 * Only once nothing can fail any more does it append to the table, so a broken line ends up in
 * bad_lines and leaves no partial row.
 */
#include <algorithm>
#include <charconv>
#include <cstring>

#include "rule_table.h"
#include "token_classes.h"

namespace quorvel::rules {

namespace {

constexpr std::string_view kArrow = "==>";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The whole of t must be the number: "14x", an empty text and a value beyond 64 bits all give
// nullopt. A leading minus is accepted, a leading plus is not.
std::optional<std::int64_t> ParseInteger(std::string_view t) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (error != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
  return value;
}

/// "12." -> 12
std::optional<std::int64_t> ParseRuleNumber(std::string_view t) {
  if (t.size() < 2 || t.back() != '.') return std::nullopt;
  const std::string_view digits = t.substr(0, t.size() - 1);
  // ParseInteger alone would let "-3." through as a rule number, so the sign is ruled out here.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return ParseInteger(digits);
}

std::optional<Measure> MeasureFromName(std::string_view name) {
  if (name == "conf") return Measure::Conf;
  if (name == "lift") return Measure::Lift;
  if (name == "lev") return Measure::Lev;
  if (name == "conv") return Measure::Conv;
  return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

/// The digits after the decimal point of a printed number ("0.95" -> 2, "3" -> 0).
std::uint8_t DecimalsOf(std::string_view number) {
  // With an exponent, the digits after the point no longer tell the precision: "1.5e-3" has one
  // there but four decimal places.
  if (number.find_first_of("eE") != std::string_view::npos) return RuleTable::kUnknownDecimals;
  const std::size_t point = number.find('.');
  if (point == std::string_view::npos) return 0;
  // For "0.95" this is 4 - 1 - 1 = 2. The cap keeps a very long fraction from wrapping around in
  // the uint8_t.
  return static_cast<std::uint8_t>(std::min<std::size_t>(number.size() - point - 1, 30));
}

/// "Instances: 14" (blanks around allowed) -> 14
std::optional<std::int64_t> InstancesOf(std::string_view line) {
  constexpr std::string_view kInstances = "Instances:";
  line = Trimmed(line);
  if (!line.starts_with(kInstances)) return std::nullopt;
  const auto instances = ParseInteger(Trimmed(line.substr(kInstances.size())));
  if (!instances || *instances <= 0) return std::nullopt;  // no dataset to divide by
  return instances;
}

/// Whether line holds "==>" as a token of its own.
bool HoldsArrow(std::string_view line) {
  // The search goes on after an arrow glued to other text, so "a==>b ==> c" is still found by its
  // second one.
  for (std::size_t at = line.find(kArrow); at != std::string_view::npos;
       at = line.find(kArrow, at + 1)) {
    const bool starts = at == 0 || IsBlank(line[at - 1]);
    const std::size_t end = at + kArrow.size();
    if (starts && (end == line.size() || IsBlank(line[end]))) return true;
  }
  return false;
}

/// Turns one line at a time into a row of the table.
class LineParser {
 public:
  explicit LineParser(RuleTable& table) : table_(table) {}

  /// Adds the rule on line (1-based number line_number); on a broken rule returns why and
  /// adds nothing.
  std::optional<std::string> Parse(std::string_view line, std::int64_t line_number);

 private:
  void Split(std::string_view line);
  /// Appends the items of tokens [begin, end) to the table's item list.
  void AddItems(std::size_t begin, std::size_t end);
  std::optional<std::string> ReadMeasures(std::size_t begin);

  RuleTable& table_;
  // Views into the line being parsed, refilled by Split; they must not be used after that line's
  // text is gone.
  std::vector<std::string_view> tokens_;
  double measures_[kMeasureCount]{};
  std::uint8_t decimals_[kMeasureCount]{};
  std::int64_t lev_count_ = 0;
  // Index of the measure that a "<" marks, or -1 when the line marks none.
  std::int8_t ranked_by_ = -1;
};

void LineParser::Split(std::string_view line) {
  tokens_.clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end) {
    while (p < end && IsBlank(*p)) ++p;
    const char* start = p;
    while (p < end && !IsBlank(*p)) ++p;
    if (p > start) tokens_.emplace_back(start, static_cast<std::size_t>(p - start));
  }
}

void LineParser::AddItems(std::size_t begin, std::size_t end) {
  // Every token of a side is an item or a piece of one; the grouping is the metadata run's.
  ItemGrouper grouper;
  // first and last are token positions, both inclusive. Tokens point into one line, so an item
  // made of several pieces is interned as the stretch from the first piece's start to the last
  // one's end, with the blanks between them as they stand in the log.
  const auto item = [&](std::size_t first, std::size_t last) {
    const char* text = tokens_[first].data();
    const char* text_end = tokens_[last].data() + tokens_[last].size();
    table_.items.push_back(table_.Intern({text, static_cast<std::size_t>(text_end - text)}));
  };
  for (std::size_t i = begin; i < end; ++i) {
    grouper.Add(i, PieceKindOf(tokens_[i], /*selected_item=*/true), item);
  }
  grouper.Finish(item);
}

std::optional<std::string> LineParser::ReadMeasures(std::size_t begin) {
  // The members still hold the previous rule's values, so all are reset first; a measure missing
  // from this line then stays NaN.
  std::fill(std::begin(measures_), std::end(measures_), std::nan(""));
  std::fill(std::begin(decimals_), std::end(decimals_), RuleTable::kUnknownDecimals);
  lev_count_ = RuleTable::kAbsentCount;
  ranked_by_ = -1;
  bool after_mark = false;  // a "<" came and no measure since
  for (std::size_t i = begin; i < tokens_.size(); ++i) {
    std::string_view t = tokens_[i];
    // The mark may stand alone or be glued to its measure. A lone "<" leaves t empty, and
    // after_mark carries it over to the next token.
    if (t.front() == '<') {
      after_mark = true;
      t.remove_prefix(1);
    }
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      // Brackets around anything but an integer are passed over without an error, and lev_count_
      // keeps what it had.
      if (const auto n = ParseInteger(t.substr(1, t.size() - 2))) lev_count_ = *n;
      continue;
    }
    if (!IsMetricToken(t)) continue;
    const std::size_t open = t.find(":(");
    const std::string_view name = t.substr(0, open);
    const bool ranked = after_mark;
    // Cleared before the name is looked up, so that a mark on a measure the table does not keep is
    // not handed on to the next one.
    after_mark = false;
    const auto measure = MeasureFromName(name);
    if (!measure) continue;  // a measure this table does not keep
    const std::size_t close = t.find(')', open);
    const std::string_view text = t.substr(
        open + 2, close == std::string_view::npos ? std::string_view::npos : close - open - 2);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (close == std::string_view::npos || text.empty() || error != std::errc() ||
        end != text.data() + text.size()) {
      return "the value of " + std::string(name) + " is not a number";
    }
    measures_[static_cast<std::size_t>(*measure)] = value;
    decimals_[static_cast<std::size_t>(*measure)] = DecimalsOf(text);
    // The first marked measure wins; later marks on the same line change nothing.
    if (ranked && ranked_by_ < 0) ranked_by_ = static_cast<std::int8_t>(*measure);
  }
  return std::nullopt;
}

std::optional<std::string> LineParser::Parse(std::string_view line, std::int64_t line_number) {
  Split(line);
  // The caller passes only lines for which HoldsArrow is true. Both split at the same blanks, so
  // the arrow is found here, and arrow + 1 and tokens_[0] are valid.
  const auto arrow = std::find(tokens_.begin(), tokens_.end(), kArrow);
  if (std::find(arrow + 1, tokens_.end(), kArrow) != tokens_.end()) {
    return "it holds \"==>\" more than once";
  }
  const std::size_t arrow_at = static_cast<std::size_t>(arrow - tokens_.begin());

  std::size_t premise_begin = 0;
  std::int64_t number = line_number;
  if (const auto n = ParseRuleNumber(tokens_[0])) {
    number = *n;
    premise_begin = 1;
  }
  // Covers "==> ..." and "1. ==> ...", where the token before the arrow is missing or is the rule
  // number itself. "5 ==> ..." passes, with an empty premise.
  if (arrow_at <= premise_begin) return "no premise count before \"==>\"";
  const auto premise_count = ParseInteger(tokens_[arrow_at - 1]);
  if (!premise_count) return "no premise count before \"==>\"";

  // The consequence ends at the first measure; a lone "<" right before it belongs to the
  // measures.
  std::size_t measures_at = arrow_at + 1;
  while (measures_at < tokens_.size() && !IsMetricToken(tokens_[measures_at])) ++measures_at;
  if (measures_at < tokens_.size() && measures_at > arrow_at + 1 &&
      tokens_[measures_at - 1] == "<") {
    --measures_at;
  }
  if (measures_at == arrow_at + 1) return "no rule count after \"==>\"";
  // For "1. a=1 b=2 5 ==> c=3 4 conf:(0.8)" the arrow is token 4 and measures_at is 7: token 3
  // gives the premise count 5, token 6 the rule count 4, and the items are tokens 1 to 2 and token
  // 5. Without measures, the count is the last token.
  const auto count = ParseInteger(tokens_[measures_at - 1]);
  if (!count) return "no rule count after \"==>\"";
  // The last step that can reject the line; it has to stay ahead of the first AddItems, which
  // already changes the table.
  if (auto error = ReadMeasures(measures_at)) return error;

  AddItems(premise_begin, arrow_at - 1);
  // Each rule adds two offsets, the end of its premise and the end of its consequence, so the
  // consequence starts where the premise stops.
  table_.item_offset.push_back(static_cast<std::uint32_t>(table_.items.size()));
  AddItems(arrow_at + 1, measures_at - 1);
  table_.item_offset.push_back(static_cast<std::uint32_t>(table_.items.size()));

  // Every per-rule column gets exactly one entry here, since a row index must mean the same rule
  // in all of them.
  table_.rule_number.push_back(number);
  table_.line.push_back(line_number);
  table_.premise_count.push_back(*premise_count);
  table_.count.push_back(*count);
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    table_.measures[m].push_back(measures_[m]);
    table_.decimals[m].push_back(decimals_[m]);
  }
  table_.lev_count.push_back(lev_count_);
  table_.ranked_by.push_back(ranked_by_);
  return std::nullopt;
}

/// Calls visit(line, 1-based number) for every line of text; lines end at LF, CR LF or CR.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::int64_t number = 0;
  while (p < end) {
    const char* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf ? lf : end;
    // Looks for a CR only up to the next LF, so whichever line end comes first closes the line.
    // "a\r\nb" gives two lines, not three, and a final LF adds no empty line.
    const char* cr =
        static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
    const char* line_end = cr ? cr : stop;
    visit(std::string_view(p, static_cast<std::size_t>(line_end - p)), ++number);
    if (cr && cr + 1 == lf) {
      p = lf + 1;  // CR LF
    } else if (cr) {
      p = cr + 1;  // CR alone
    } else {
      p = lf ? lf + 1 : end;
    }
  }
}

}  // namespace

ParsedLog ParseRuleLog(std::string_view text, const ParseOptions& options) {
  ParsedLog parsed;
  RuleTable& table = parsed.table;
  // Untouched capacity costs no memory; it spares the copies of growing columns.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (auto* column :
       {&table.rule_number, &table.line, &table.premise_count, &table.count, &table.lev_count}) {
    column->reserve(lines);
  }
  for (auto& column : table.measures) column.reserve(lines);
  table.ranked_by.reserve(lines);
  table.item_offset.reserve(2 * lines + 1);

  std::optional<std::int64_t> instances;
  LineParser parser(table);
  ForEachLine(text, [&](std::string_view line, std::int64_t number) {
    if (!HoldsArrow(line)) {
      // The first line with a positive size counts; "Instances: 0" leaves the search open for a
      // later one.
      if (!instances) instances = InstancesOf(line);
      return;
    }
    if (auto reason = parser.Parse(line, number)) {
      parsed.bad_lines.push_back({number, std::move(*reason)});
    }
  });
  // A size given in the options takes precedence over the one in the log, and dataset_size_from
  // records which was used.
  table.dataset_size = options.dataset_size ? options.dataset_size : instances;
  table.dataset_size_from = options.dataset_size ? SizeFrom::Given
                            : instances          ? SizeFrom::Instances
                                                 : SizeFrom::None;
  return parsed;
}

}  // namespace quorvel::rules
