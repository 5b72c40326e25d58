// SPMF's rule files: "2 4 ==> 1 #SUP: 3 #CONF: 0.75 #LIFT: 1.125", items blank-separated (ids
// that "@ITEM=id=name" lines name), #SUP an absolute count, then any "#NAME: value" fields.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "format_readers.h"
#include "number_text.h"
#include "stated_fields.h"
#include "table_builder.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

constexpr std::string_view kItemLine = "@ITEM=";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Matches every line starting with '@', not just the item names; ReadSpmf skips them all.
bool IsHeaderLine(std::string_view line) {
  return !line.empty() && line.front() == '@';
}

using ItemNames = std::unordered_map<std::string_view, std::string_view>;

/// "@ITEM=12=income=$0-$40,000": id 12 is named "income=$0-$40,000".
void CollectItemNames(std::string_view text, ItemNames& names) {
  // The keys and names are views, so text must outlive the map. A later line for the same id
  // replaces the earlier one, which is what lets ReadSpmf rank two sources by the order of its
  // calls.
  ForEachTextLine(text, [&](std::string_view line, std::int64_t) {
    if (!line.starts_with(kItemLine)) return true;
    line.remove_prefix(kItemLine.size());
    // The id ends at the first '=', so a name may hold more of them.
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos && equals > 0) {
      names.insert_or_assign(line.substr(0, equals), line.substr(equals + 1));
    }
    return true;
  });
}

// Never yields an empty token, which is why the callers may use front() unchecked. The tokens view
// line.
void Tokenize(std::string_view line, std::vector<std::string_view>& tokens) {
  tokens.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > start) tokens.push_back(line.substr(start, at - start));
  }
}

// Turns one rule line at a time into a builder row. One reader serves the whole file, because the
// token buffer, the id cache and the rule numbering carry over from line to line; the builder and
// the names must outlive it.
class SpmfLineReader {
 public:
  SpmfLineReader(TableBuilder& builder, const ItemNames& names)
      : builder_(builder), names_(names) {}

  std::optional<std::string> Read(std::string_view line, std::int64_t number);

 private:
  /// The "#NAME: value" fields from tokens_[from] on.
  std::optional<std::string> ReadFields(std::size_t from, RuleFields& fields) const;
  static std::optional<std::string> ReadField(std::string_view name, std::string_view value,
                                              RuleFields& fields);

  std::string_view NameOf(std::string_view id) const {
    if (names_.empty()) return id;
    const auto found = names_.find(id);
    return found == names_.end() ? id : found->second;
  }

  /// Item ids are small integers: their items are looked up by number, not by text.
  ItemId ItemOf(std::string_view token) {
    // Bounds the cache at 1048576 slots, since the table grows to the largest id seen: without it
    // a single id like 4000000000 would allocate that many.
    constexpr std::uint32_t kCached = 1u << 20;
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
    // "07" parses to 7 but is a different text with possibly a different name, so ids with a
    // leading zero bypass the cache; a lone "0" does not.
    if (error != std::errc() || end != token.data() + token.size() || number >= kCached ||
        (token.size() > 1 && token[0] == '0')) {
      return builder_.Intern(NameOf(token));
    }
    // Id 12 on an empty table makes 13 slots, of which only slot 12 is then filled; the others
    // stay kNone until their id is met.
    if (number >= by_number_.size()) by_number_.resize(number + 1, kNone);
    if (by_number_[number] == kNone) by_number_[number] = builder_.Intern(NameOf(token));
    return by_number_[number];
  }

  static constexpr ItemId kNone = ~ItemId{0};
  TableBuilder& builder_;
  const ItemNames& names_;
  std::vector<ItemId> by_number_;
  std::vector<std::string_view> tokens_;
  std::int64_t rules_ = 0;
};

// Accepts the value in the same token or the next: "#SUP:3" and "#SUP: 3" read alike. Stops at the
// first error.
std::optional<std::string> SpmfLineReader::ReadFields(std::size_t from, RuleFields& fields) const {
  for (std::size_t f = from; f < tokens_.size(); ++f) {
    std::string_view name = tokens_[f];
    const std::size_t colon = name.find(':');
    // Past this check the colon is at index 1 or later, so colon - 1 below cannot wrap around.
    if (name.front() != '#' || colon == std::string_view::npos) {
      return "\"" + std::string(name) + "\" is not a \"#NAME: value\" field";
    }
    std::string_view value = name.substr(colon + 1);
    name = name.substr(1, colon - 1);
    if (value.empty()) {
      if (f + 1 >= tokens_.size()) return "#" + std::string(name) + ": has no value";
      // Advancing f here keeps the loop from taking the value for a field.
      value = tokens_[++f];
    }
    if (auto error = ReadField(name, value, fields)) return error;
  }
  return std::nullopt;
}

std::optional<std::string> SpmfLineReader::ReadField(std::string_view name, std::string_view value,
                                                     RuleFields& fields) {
  if (name == "SUP") {
    const auto count = ParseWhole(value);
    if (!count) return "the value of #SUP: is not a count";
    fields.count = *count;
    return std::nullopt;
  }
  const StatedField field = FieldNamed(kSpmfFields, name);
  // Decided before the value is parsed, so an unknown field may hold any text without costing the
  // rule.
  if (field == StatedField::Other) return std::nullopt;  // a field this table does not keep
  const auto parsed = ParseDecimal(value);
  if (!parsed) return "the value of #" + std::string(name) + ": is not a number";
  SetField(fields, field, *parsed);
  return std::nullopt;
}

// Returns the reason a line is refused, or nullopt once the rule is added. Tokens before the arrow
// are the premise, those from it to the first '#' the consequence, and the rest fields.
std::optional<std::string> SpmfLineReader::Read(std::string_view line, std::int64_t number) {
  Tokenize(line, tokens_);
  std::size_t i = 0;
  std::vector<std::string_view>::const_iterator arrow =
      std::find(tokens_.begin(), tokens_.end(), std::string_view("==>"));
  if (arrow == tokens_.end()) return "no \"==>\"";
  const auto arrow_at = static_cast<std::size_t>(arrow - tokens_.begin());
  for (; i < arrow_at; ++i) {
    if (tokens_[i].front() == '#') return "a field before \"==>\"";
  }
  std::size_t fields_at = arrow_at + 1;
  while (fields_at < tokens_.size() && tokens_[fields_at].front() != '#') ++fields_at;

  RuleFields fields;
  fields.source = InputFormat::Spmf;
  if (auto error = ReadFields(fields_at, fields)) return error;
  if (fields.count == RuleTable::kAbsentCount) return "no #SUP: count";
  const double conf = fields.measure(Measure::Conf);
  if (conf > 0 && std::isfinite(conf)) {
    // The count divided by conf is the premise count: 3 / 0.75 = 4. Rounding absorbs a shortened
    // conf: 2 / 0.667 = 2.9985 gives 3. A zero, missing or infinite conf leaves the premise count
    // absent.
    const double premise = std::round(static_cast<double>(fields.count) / conf);
    if (premise < 9e15) fields.premise_count = static_cast<std::int64_t>(premise);
  }
  // Items are looked up only after the last check, so a refused line adds no names to the table.
  for (std::size_t k = 0; k < arrow_at; ++k) builder_.AddPremiseItem(ItemOf(tokens_[k]));
  for (std::size_t k = arrow_at + 1; k < fields_at; ++k) {
    builder_.AddConsequenceItem(ItemOf(tokens_[k]));
  }
  fields.rule_number = ++rules_;
  fields.line = number;
  builder_.Add(fields);
  return std::nullopt;
}

}  // namespace

Sniff SniffSpmf(std::string_view text) {
  const auto first = FirstLineExcept(text, IsHeaderLine);
  if (!first) {
    const auto header = FirstNonBlankLine(text);
    return {false, header ? header->number : 0, header ? header->text : "", "no rule line"};
  }
  std::vector<std::string_view> tokens;
  Tokenize(first->text, tokens);
  if (std::find(tokens.begin(), tokens.end(), std::string_view("==>")) == tokens.end() ||
      !HoldsSpmfSupport(first->text)) {
    return {false, first->number, first->text, "not \"ITEMS ==> ITEMS #SUP: COUNT ...\""};
  }
  return Sniff::Fits();
}

void ReadSpmf(std::string_view text, std::string_view item_names, RuleFile& file) {
  ItemNames names;
  CollectItemNames(item_names, names);
  // Both collections must finish before the first rule is read: the reader caches an id's item
  // when it first meets it, so a name arriving later would be ignored.
  CollectItemNames(text, names);  // the file's own names win
  TableBuilder builder(file.table, InputFormat::Spmf, LineCountGuess(text), text.size());
  SpmfLineReader reader(builder, names);
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (IsHeaderLine(line) || TrimSpace(line).empty()) return true;
    if (auto reason = reader.Read(line, number)) {
      // Clears pending items so that they cannot slip into the next rule.
      builder.Discard();
      file.bad_lines.push_back({number, std::move(*reason)});
    }
    return true;
  });
  builder.Finish();
}

}  // namespace quorvel::rules
