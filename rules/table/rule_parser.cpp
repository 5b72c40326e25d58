#include <algorithm>
#include <charconv>
#include <cstring>
#include <future>
#include <memory>

#include "huge_pages.h"
#include "rule_table.h"
#include "token_classes.h"

namespace quorvel::rules {

namespace {

constexpr std::string_view kArrow = "==>";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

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
  if (number.find_first_of("eE") != std::string_view::npos) return RuleTable::kUnknownDecimals;
  const std::size_t point = number.find('.');
  if (point == std::string_view::npos) return 0;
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
  /// adds nothing. The known names of every line with "==>" are taken on the way.
  std::optional<std::string> Parse(std::string_view line, std::int64_t line_number);

  /// Groups again the items of the rows that asked for a name that became known later, in
  /// this parser's lines or in the other names (those of the rest of the log), if any.
  void Finish(const KnownNames* other_names = nullptr);
  const KnownNames& names() const { return names_; }

 private:
  /// A row whose items were grouped before the names of the whole log were known: its line and
  /// the token ranges of its sides.
  struct DoubtfulRow {
    std::size_t row;
    std::string_view line;  ///< up to the rule count
    std::uint32_t premise_begin, premise_end, consequence_begin, consequence_end;
  };
  /// A name that a doubtful row asked for and that was not known then. Should it be known once
  /// the whole log is read, the row's items are grouped again.
  struct UnknownName {
    std::uint32_t doubtful_row;  ///< index into doubtful_
    std::uint32_t offset, size;  ///< the name's place on the row's line
  };

  /// The text of tokens first .. anchor up to the anchor's "=".
  std::string_view NameText(std::size_t first, std::size_t anchor) const;
  /// Cuts line into tokens_ and tells their kinds (kinds_).
  void Split(std::string_view line);
  std::optional<std::string> ParseRow(std::string_view line, std::int64_t line_number);
  /// Adds the known names of the line in tokens_ (see KnownNameFinder).
  void AddNames();
  /// Appends the items of tokens [begin, end) to items_ and their first and last tokens to
  /// item_tokens_, by the names known so far. Unless names_complete, a name asked for and not
  /// known is noted in unknown_names_ for the next doubtful row; returns whether one was.
  bool GroupItems(std::size_t begin, std::size_t end, bool names_complete);
  std::optional<std::string> ReadMeasures(std::size_t begin);
  bool Known(std::string_view name) const {
    return names_.Contains(name) || (other_names_ && other_names_->Contains(name));
  }

  RuleTable& table_;
  KnownNames names_;
  const KnownNames* other_names_ = nullptr;  ///< set once every line is read
  std::vector<std::string_view> tokens_;
  std::vector<PieceKind> kinds_;
  std::vector<std::string_view> items_;  ///< the items of the row being read
  std::vector<std::pair<std::size_t, std::size_t>> item_tokens_;
  std::vector<ItemId> item_ids_;  ///< the ids of items_, once the row is added with them
  /// By item id: the item is one anchor whose name is known already. Spares hashing the name of
  /// the same item on every line.
  std::vector<bool> named_;
  std::vector<DoubtfulRow> doubtful_;
  std::vector<UnknownName> unknown_names_;
  double measures_[kMeasureCount]{};
  std::uint8_t decimals_[kMeasureCount]{};
  std::int64_t lev_count_ = 0;
  std::int8_t ranked_by_ = -1;
};

void LineParser::Split(std::string_view line) {
  tokens_.clear();
  kinds_.clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  for (;;) {
    while (p < end && IsBlank(*p)) ++p;
    if (p == end) return;
    // One pass over the token finds its end and whether it holds "=".
    const char* start = p;
    bool equals = false;
    do {
      equals |= *p == '=';
      ++p;
    } while (p < end && !IsBlank(*p));
    const std::string_view token(start, static_cast<std::size_t>(p - start));
    tokens_.push_back(token);
    kinds_.push_back(SelectablePieceKind(token, equals));
  }
}

std::string_view LineParser::NameText(std::size_t first, std::size_t anchor) const {
  const char* begin = tokens_[first].data();
  const char* end = tokens_[anchor].data() + AnchorName(tokens_[anchor]).size();
  return {begin, static_cast<std::size_t>(end - begin)};
}

void LineParser::AddNames() {
  // The items of the row, when it was added with them, in token order.
  std::size_t next_item = 0;
  KnownNameFinder finder;
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    finder.Add(i, kinds_[i], [&](std::size_t first, std::size_t anchor) {
      if (first == anchor) {
        while (next_item < item_ids_.size() && item_tokens_[next_item].first < anchor) ++next_item;
        if (next_item < item_ids_.size() && item_tokens_[next_item] == std::pair{anchor, anchor}) {
          const ItemId id = item_ids_[next_item];
          if (id >= named_.size()) named_.resize(table_.ItemCount() + 1);
          if (named_[id]) return;
          named_[id] = true;
        }
      }
      names_.Add(NameText(first, anchor));
    });
  }
}

bool LineParser::GroupItems(std::size_t begin, std::size_t end, bool names_complete) {
  // The grouping is the metadata run's: an item's name is its text on the line.
  ItemGrouper grouper;
  bool doubtful = false;
  const auto item = [&](std::size_t first, std::size_t last) {
    const char* text = tokens_[first].data();
    const char* text_end = tokens_[last].data() + tokens_[last].size();
    items_.emplace_back(text, static_cast<std::size_t>(text_end - text));
    item_tokens_.emplace_back(first, last);
  };
  const auto known = [&](std::size_t first, std::size_t anchor) {
    const std::string_view name = NameText(first, anchor);
    if (Known(name)) return true;
    if (!names_complete) {
      unknown_names_.push_back({static_cast<std::uint32_t>(doubtful_.size()),
                                static_cast<std::uint32_t>(name.data() - tokens_[0].data()),
                                static_cast<std::uint32_t>(name.size())});
      doubtful = true;
    }
    return false;
  };
  for (std::size_t i = begin; i < end; ++i) grouper.Add(i, kinds_[i], item, known);
  grouper.Finish(item);
  return doubtful;
}

void LineParser::Finish(const KnownNames* other_names) {
  other_names_ = other_names;
  // A row's grouping stands unless a name it asked for is known now: the same questions then
  // get the same answers as with every name known from the start.
  std::vector<bool> regroup(doubtful_.size());
  bool any = false;
  for (const UnknownName& unknown : unknown_names_) {
    if (regroup[unknown.doubtful_row]) continue;
    const std::string_view line = doubtful_[unknown.doubtful_row].line;
    // The line's first token starts where the offsets count from.
    const std::size_t first = line.find_first_not_of(" \t");
    if (Known(line.substr(first + unknown.offset, unknown.size))) {
      regroup[unknown.doubtful_row] = true;
      any = true;
    }
  }
  unknown_names_ = {};
  if (!any) {
    doubtful_ = {};
    return;
  }
  std::vector<ItemId> items;
  std::vector<std::uint32_t> offsets;
  items.reserve(table_.items.size() + table_.items.size() / 8);
  offsets.reserve(table_.item_offset.size());
  offsets.push_back(0);
  const auto add = [&](std::string_view name) { items.push_back(table_.Intern(name)); };
  std::size_t next = 0;
  for (std::size_t row = 0; row < table_.size(); ++row) {
    while (next < doubtful_.size() && (doubtful_[next].row < row || !regroup[next])) ++next;
    if (next < doubtful_.size() && doubtful_[next].row == row) {
      const DoubtfulRow& doubtful = doubtful_[next];
      Split(doubtful.line);
      items_.clear();
      item_tokens_.clear();
      GroupItems(doubtful.premise_begin, doubtful.premise_end, true);
      for (const std::string_view name : items_) add(name);
      offsets.push_back(static_cast<std::uint32_t>(items.size()));
      items_.clear();
      GroupItems(doubtful.consequence_begin, doubtful.consequence_end, true);
      for (const std::string_view name : items_) add(name);
      offsets.push_back(static_cast<std::uint32_t>(items.size()));
      ++next;
      continue;
    }
    for (const std::size_t side : {2 * row, 2 * row + 1}) {
      items.insert(items.end(), table_.items.begin() + table_.item_offset[side],
                   table_.items.begin() + table_.item_offset[side + 1]);
      offsets.push_back(static_cast<std::uint32_t>(items.size()));
    }
  }
  table_.items = std::move(items);
  table_.item_offset = std::move(offsets);
  doubtful_ = {};
  // Items first named by a regrouped row, and those it no longer holds, would otherwise keep
  // the place of the first grouping.
  table_.NumberItemsByFirstUse();
}

std::optional<std::string> LineParser::ReadMeasures(std::size_t begin) {
  std::fill(std::begin(measures_), std::end(measures_), std::nan(""));
  std::fill(std::begin(decimals_), std::end(decimals_), RuleTable::kUnknownDecimals);
  lev_count_ = RuleTable::kAbsentCount;
  ranked_by_ = -1;
  bool after_mark = false;  // a "<" came and no measure since
  for (std::size_t i = begin; i < tokens_.size(); ++i) {
    std::string_view t = tokens_[i];
    if (t.front() == '<') {
      after_mark = true;
      t.remove_prefix(1);
    }
    // "[4]>" closes the brackets of a ranked lev: the count is 4 all the same.
    if (t.size() >= 3 && t.ends_with("]>")) t.remove_suffix(1);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      if (const auto n = ParseInteger(t.substr(1, t.size() - 2))) lev_count_ = *n;
      continue;
    }
    if (!IsMetricToken(t)) continue;
    const std::size_t open = t.find(":(");
    const std::string_view name = t.substr(0, open);
    const bool ranked = after_mark;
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
    if (ranked && ranked_by_ < 0) ranked_by_ = static_cast<std::int8_t>(*measure);
  }
  return std::nullopt;
}

std::optional<std::string> LineParser::Parse(std::string_view line, std::int64_t line_number) {
  Split(line);
  items_.clear();
  item_tokens_.clear();
  item_ids_.clear();
  auto error = ParseRow(line, line_number);
  AddNames();
  return error;
}

std::optional<std::string> LineParser::ParseRow(std::string_view line, std::int64_t line_number) {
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
  const auto count = ParseInteger(tokens_[measures_at - 1]);
  if (!count) return "no rule count after \"==>\"";
  if (auto error = ReadMeasures(measures_at)) return error;

  // Items are grouped by the names known so far; a row that asked for a name not known yet is
  // noted, and Finish groups it again should that name become known later in the log.
  const bool premise_doubtful = GroupItems(premise_begin, arrow_at - 1, false);
  const std::size_t premise_items = items_.size();
  const bool consequence_doubtful = GroupItems(arrow_at + 1, measures_at - 1, false);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i == premise_items)
      table_.item_offset.push_back(static_cast<std::uint32_t>(table_.items.size()));
    item_ids_.push_back(table_.Intern(items_[i]));
    table_.items.push_back(item_ids_.back());
  }
  if (premise_items == items_.size())
    table_.item_offset.push_back(static_cast<std::uint32_t>(table_.items.size()));
  if (premise_doubtful || consequence_doubtful) {
    // The line up to the rule count: the measures after it hold no items.
    const std::string_view count_token = tokens_[measures_at - 1];
    const std::string_view to_count(
        line.data(),
        static_cast<std::size_t>(count_token.data() + count_token.size() - line.data()));
    const auto at = [](std::size_t token) { return static_cast<std::uint32_t>(token); };
    doubtful_.push_back({table_.size(), to_count, at(premise_begin), at(arrow_at - 1),
                         at(arrow_at + 1), at(measures_at - 1)});
  }
  table_.item_offset.push_back(static_cast<std::uint32_t>(table_.items.size()));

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

/// Calls visit(line, 1-based number) for every line of text; lines end at LF, CR LF or CR. The
/// first line's number is lines_before + 1.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit, std::int64_t lines_before = 0) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::int64_t number = lines_before;
  while (p < end) {
    const char* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf ? lf : end;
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

/// Bytes of the shortest line the miner prints for a rule: its number, an item on either side of
/// the arrow and two counts.
constexpr std::size_t kShortestRuleLine = 16;

/// The rules of one piece of a log, read by a parser of its own.
struct LogPiece {
  ParsedLog parsed;
  std::optional<std::int64_t> instances;  ///< the piece's first "Instances:" line
  LineParser parser{parsed.table};

  /// Reads text, whose first line is line lines_before + 1 of the log; the table's columns get
  /// room for the rules of room_lines lines and room_bytes bytes.
  void Read(std::string_view text, std::int64_t lines_before, std::size_t room_lines,
            std::size_t room_bytes) {
    // Blank or short lines are no rules: room for them only would be room for nothing.
    const std::size_t reserve_lines = std::min(room_lines, room_bytes / kShortestRuleLine + 1);
    RuleTable& table = parsed.table;
    // Untouched capacity costs no memory; it spares the copies of growing columns, and huge
    // pages spare a page fault for every 4 KiB of them.
    for (auto* column :
         {&table.rule_number, &table.line, &table.premise_count, &table.count, &table.lev_count}) {
      ReserveLarge(*column, reserve_lines);
    }
    for (auto& column : table.measures) ReserveLarge(column, reserve_lines);
    for (auto& column : table.decimals) ReserveLarge(column, reserve_lines);
    ReserveLarge(table.ranked_by, reserve_lines);
    ReserveLarge(table.item_offset, 2 * reserve_lines + 1);
    // Room for 16 items a rule, and an item takes two bytes at least; a column that needs more
    // grows.
    ReserveLarge(table.items, std::min(reserve_lines * 16, room_bytes / 2 + 1));
    ForEachLine(
        text,
        [&](std::string_view line, std::int64_t number) {
          if (!HoldsArrow(line)) {
            if (!instances) instances = InstancesOf(line);
            return;
          }
          if (auto reason = parser.Parse(line, number)) {
            parsed.bad_lines.push_back({number, std::move(*reason)});
          }
        },
        lines_before);
  }
};

std::int64_t CountLines(std::string_view text) {
  std::int64_t lines = 0;
  ForEachLine(text, [&](std::string_view, std::int64_t number) { lines = number; });
  return lines;
}

/// Appends the columns of from's rows to to's, all but the items.
void AppendColumns(RuleTable& to, const RuleTable& from) {
  const auto append = [](auto& column, const auto& more) {
    column.insert(column.end(), more.begin(), more.end());
  };
  append(to.rule_number, from.rule_number);
  append(to.line, from.line);
  append(to.premise_count, from.premise_count);
  append(to.count, from.count);
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    append(to.measures[m], from.measures[m]);
    append(to.decimals[m], from.decimals[m]);
  }
  append(to.lev_count, from.lev_count);
  append(to.ranked_by, from.ranked_by);
}

/// Appends the items of from's rows to to's, with to's item ids.
void AppendItems(RuleTable& to, const RuleTable& from) {
  std::vector<ItemId> id_in_to(from.ItemCount());
  for (ItemId id = 0; id < from.ItemCount(); ++id) id_in_to[id] = to.Intern(from.ItemName(id));
  const auto items_before = static_cast<std::uint32_t>(to.items.size());
  for (const ItemId id : from.items) to.items.push_back(id_in_to[id]);
  for (std::size_t i = 1; i < from.item_offset.size(); ++i)
    to.item_offset.push_back(items_before + from.item_offset[i]);
}

/// Appends the rows of from to to, with to's item ids. The items and the other columns are
/// separate members of the table, so the two go on at once.
void AppendRows(RuleTable& to, const RuleTable& from) {
  std::future<void> columns = std::async(std::launch::async, [&] { AppendColumns(to, from); });
  AppendItems(to, from);
  columns.get();
}

}  // namespace

ParsedLog ParseRuleLog(std::string_view text, const ParseOptions& options) {
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  // A big log is read as two pieces at once, cut after the line break that follows its middle.
  // The pieces share nothing while they are read; the known names of both settle the grouping
  // of each, and the second piece's rows follow the first's, so the table is the one a single
  // pass gives.
  std::size_t cut = std::string_view::npos;
  if (text.size() >= options.two_pieces_from) {
    const std::size_t newline = text.find('\n', text.size() / 2);
    if (newline != std::string_view::npos && newline + 1 < text.size()) cut = newline + 1;
  }
  ParsedLog parsed;
  std::optional<std::int64_t> instances;
  if (cut == std::string_view::npos) {
    LogPiece piece;
    piece.Read(text, 0, lines, text.size());
    piece.parser.Finish();
    parsed = std::move(piece.parsed);
    instances = piece.instances;
  } else {
    const std::string_view first_text = text.substr(0, cut);
    const std::string_view second_text = text.substr(cut);
    auto first = std::make_unique<LogPiece>();
    auto second = std::make_unique<LogPiece>();
    std::future<void> first_read = std::async(std::launch::async, [&] {
      first->Read(first_text, 0, lines, text.size());  // room for the second piece's rows too
    });
    second->Read(second_text, CountLines(first_text), lines - lines / 2 + 1, second_text.size());
    first_read.get();
    // Each piece regroups its rows by the names of both; the names no longer change.
    std::future<void> first_finish =
        std::async(std::launch::async, [&] { first->parser.Finish(&second->parser.names()); });
    second->parser.Finish(&first->parser.names());
    first_finish.get();
    AppendRows(first->parsed.table, second->parsed.table);
    first->parsed.table.NumberItemsByFirstUse();
    auto& bad_lines = first->parsed.bad_lines;
    bad_lines.insert(bad_lines.end(), std::make_move_iterator(second->parsed.bad_lines.begin()),
                     std::make_move_iterator(second->parsed.bad_lines.end()));
    parsed = std::move(first->parsed);
    instances = first->instances ? first->instances : second->instances;
  }
  RuleTable& table = parsed.table;
  table.dataset_size = options.dataset_size ? options.dataset_size : instances;
  table.dataset_size_from = options.dataset_size ? SizeFrom::Given
                            : instances          ? SizeFrom::Instances
                                                 : SizeFrom::None;
  return parsed;
}

}  // namespace quorvel::rules
