#include "reference_run.h"

#include <algorithm>
#include <functional>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quorvel::fuzz {

namespace {

constexpr std::string_view kBreak = "\r\n";

// The text scans below are plain loops over characters: under AddressSanitizer every call of
// memchr or memcmp (string find, starts_with, find_first_of) goes through an interceptor that
// checks its whole range and reports the comparison to the fuzzer, which made such calls per
// token and per character most of the reference run's time. The hottest read characters through
// data(): the sanitizer build calls string_view's checked operator[] out of line.

bool Contains(std::string_view t, char c) {
  for (const char each : t)
    if (each == c) return true;
  return false;
}

bool EndsWithBreak(std::string_view text) {
  const char* end = text.data() + text.size();
  return text.size() >= 2 && end[-2] == '\r' && end[-1] == '\n';
}

/// Above this many comparisons the index is built from occurrence lists instead of the scan
/// of the whole side list per ranked name, to keep each fuzz run short.
constexpr std::size_t kNaiveIndexLimit = std::size_t{1} << 21;

int Digit(char c, int base) {
  int d = 99;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

bool IsItemCharacter(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 65 && code <= 122;
}

bool ColonFifth(std::string_view t) {
  return t.size() >= 5 && t[4] == ':';
}

/// Pieces of text between separators, as views into it.
Views Split(std::string_view text, char separator) {
  Views pieces;
  pieces.reserve(std::count(text.begin(), text.end(), separator) + 1);
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != separator) continue;
    pieces.push_back(text.substr(begin, i - begin));
    begin = i + 1;
  }
  pieces.push_back(text.substr(begin));
  return pieces;
}

bool HasEquals(std::string_view t) {
  return Contains(t, '=');
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// A measure: an optional "<", one or more ASCII letters, then ":(".
bool IsMeasure(std::string_view t) {
  if (!t.empty() && t.front() == '<') t.remove_prefix(1);
  const char* data = t.data();
  std::size_t letters = 0;
  while (letters < t.size() && IsAsciiLetter(data[letters])) ++letters;
  return letters > 0 && letters + 1 < t.size() && data[letters] == ':' && data[letters + 1] == '(';
}

enum class Role { Empty, Marker, Word, Anchor, Entry, Skipped };

struct Token {
  // Built in place: a braced temporary is copied through an intercepted memcpy.
  Token(std::string_view token, Role token_role) : text(token), role(token_role) {}
  std::string_view text;
  Role role;
};

/// A token that begins with "=" and ends with ">": a line holds items only with one.
bool IsRuleArrow(std::string_view t) {
  return t.size() >= 2 && t.front() == '=' && t.back() == '>';
}

/// A piece of an item: an item token that is no measure; an anchor when it holds "=".
Role PieceRole(std::string_view t) {
  if (IsMeasure(t) || !IsItem(t)) return Role::Skipped;
  return HasEquals(t) ? Role::Anchor : Role::Word;
}

bool IsPiece(Role role) {
  return role == Role::Word || role == Role::Anchor;
}

/// The text of tokens [from, to] joined by single blanks, as on the line, into text (its storage
/// is reused from one item to the next).
void Join(const std::vector<Token>& tokens, std::size_t from, std::size_t to, std::string& text) {
  text.assign(tokens[from].text);
  for (std::size_t k = from + 1; k <= to; ++k) text.append(" ").append(tokens[k].text);
}

/// The name that tokens [from, anchor] give, into name: joined as on the line, up to the
/// anchor's "=".
void NameUpTo(const std::vector<Token>& tokens, std::size_t from, std::size_t anchor,
              std::string& name) {
  Join(tokens, from, anchor, name);
  const std::string_view last = tokens[anchor].text;
  std::size_t equals = 0;
  while (last[equals] != '=') ++equals;
  name.resize(name.size() - last.size() + equals);
}

/// Where each rule's tokens end: a rule marker's segment is the marker and the tokens up to the
/// next marker. Marks, for every token after the first marker, whether its segment holds a rule
/// arrow; tokens before the first marker belong to no segment (true).
std::vector<bool> InRuleWithArrow(const Views& lines) {
  std::vector<bool> with_arrow(lines.size(), true);
  std::size_t i = 0;
  while (i < lines.size() && !IsMarker(lines[i])) ++i;
  while (i < lines.size()) {
    std::size_t end = i + 1;
    bool arrow = false;
    for (; end < lines.size() && !IsMarker(lines[end]); ++end)
      arrow = arrow || IsRuleArrow(lines[end]);
    for (std::size_t k = i; k < end; ++k) with_arrow[k] = arrow;
    i = end;
  }
  return with_arrow;
}

/// The maximal runs of tokens whose roles are pieces, across empty tokens: [first, last] of
/// every run, first and last being pieces.
std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::vector<Token>& tokens) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  runs.reserve(tokens.size() / 2 + 1);  // runs are at least one token apart
  std::size_t i = 0;
  while (i < tokens.size()) {
    if (!IsPiece(tokens[i].role)) {
      ++i;
      continue;
    }
    std::size_t last = i;
    std::size_t j = i + 1;
    for (; j < tokens.size() && (tokens[j].role == Role::Empty || IsPiece(tokens[j].role)); ++j)
      if (IsPiece(tokens[j].role)) last = j;
    runs.emplace_back(i, last);
    i = j;
  }
  return runs;
}

/// A set of names kept in one buffer: a log has dozens of known names, and a heap block for each
/// costs more than the rest of their search under the sanitizers.
class NameSet {
 public:
  NameSet() = default;
  NameSet(const NameSet&) = delete;
  NameSet& operator=(const NameSet&) = delete;

  bool Contains(std::string_view name) const { return names_.contains(name); }
  void Add(std::string_view name) {
    if (!Contains(name)) names_.emplace(name);
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };

  std::pmr::monotonic_buffer_resource storage_{4096};
  std::pmr::unordered_set<std::pmr::string, Hash, std::equal_to<>> names_{&storage_};
};

/// The tokens as the search for known names sees them: pieces in the rule lines that hold an
/// arrow, skipped elsewhere. Tokens before the first marker have no rule: they count when any of
/// them is an arrow.
std::vector<Token> NameSearchTokens(const Views& lines) {
  const std::vector<bool> with_arrow = InRuleWithArrow(lines);
  bool leading_arrow = false;
  for (std::size_t i = 0; i < lines.size() && !IsMarker(lines[i]); ++i)
    leading_arrow = leading_arrow || IsRuleArrow(lines[i]);
  std::vector<Token> tokens;
  tokens.reserve(lines.size());
  bool before_markers = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = lines[i];
    before_markers = before_markers && !IsMarker(t);
    const bool counts = before_markers ? leading_arrow : with_arrow[i];
    tokens.emplace_back(t, t.empty() ? Role::Empty : counts ? PieceRole(t) : Role::Skipped);
  }
  return tokens;
}

/// The known names of the run [first, last]: every anchor's that begins it or follows another
/// anchor, and, when the run begins with words, those words with the first anchor's name. Adds
/// them to names; name is working storage.
void AddNamesOfRun(const std::vector<Token>& tokens, std::size_t first, std::size_t last,
                   NameSet& names, std::string& name) {
  const auto add = [&](std::size_t from, std::size_t anchor) {
    NameUpTo(tokens, from, anchor, name);
    names.Add(name);
  };
  Role previous = Role::Empty;  // the role of the piece before, Empty at the run's start
  bool anchored = false;        // an anchor came before in the run
  for (std::size_t k = first; k <= last; ++k) {
    const Role role = tokens[k].role;
    if (role == Role::Empty) continue;
    if (role == Role::Anchor) {
      if (previous != Role::Word)
        add(k, k);
      else if (!anchored)
        add(first, k);
      anchored = true;
    }
    previous = role;
  }
}

/// The known names of the rule lines that hold an arrow (see AddNamesOfRun). Adds them to names.
void FindKnownNames(const Views& lines, NameSet& names) {
  const std::vector<Token> tokens = NameSearchTokens(lines);
  std::string name;
  for (const auto& [first, last] : Runs(tokens)) AddNamesOfRun(tokens, first, last, names, name);
}

/// The selection's walk over the tokens of one side: whether the side is open (its item tokens
/// are kept) and, on the consequence side, whether a measure has closed it.
struct SideWalk {
  bool premise;
  bool open;
  bool measured = false;

  /// The role of the non-empty token t; updates the side's state.
  Role Next(std::string_view t) {
    const bool marker = IsMarker(t);
    if (t[0] == '=') {
      open = !premise;
      measured = false;
    } else if (marker) {
      open = premise;
    }
    if (marker) return Role::Marker;
    if (IsMeasure(t)) return MeasureRole(t);
    if (open && !(!premise && measured)) return PieceRole(t);
    return Role::Skipped;
  }

  /// A measure is kept as any item token on the premise side; on the consequence side only the
  /// first while the side is open, when it begins with a character from "A" to "z", and it
  /// closes the side.
  Role MeasureRole(std::string_view t) {
    if (premise) return open && IsItem(t) ? Role::Entry : Role::Skipped;
    const bool kept = open && !measured && IsItemCharacter(t[0]);
    if (open) measured = true;
    return kept ? Role::Entry : Role::Skipped;
  }
};

/// What the selection makes of every token line of a side: rule markers are always kept; item
/// tokens while the side is open (premise side: from a marker to the first arrow; consequence
/// side: from an arrow to the next marker). A measure is no piece of an item: on the consequence
/// side it closes the side until the next token that begins with "=", and is kept itself when
/// it begins with a character from "A" to "z"; on the premise side it is kept as any item token.
/// A rule whose segment holds no rule arrow keeps its marker only.
std::vector<Token> Roles(const Views& lines, bool premise) {
  const std::vector<bool> with_arrow = InRuleWithArrow(lines);
  std::vector<Token> tokens;
  tokens.reserve(lines.size());
  SideWalk side{premise, premise};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = lines[i];
    if (t.empty()) {
      tokens.emplace_back(t, Role::Empty);
      continue;
    }
    Role role = side.Next(t);
    if (!with_arrow[i] && role != Role::Marker) role = Role::Skipped;
    tokens.emplace_back(t, role);
  }
  return tokens;
}

/// How many of the last words go with the anchor at k: the longest tail that gives a known name
/// with the anchor's name, all of them when none does. name is working storage.
std::size_t WordsOfAnchor(const std::vector<Token>& tokens, std::size_t k,
                          const std::vector<std::size_t>& words, const NameSet& names,
                          std::string& name) {
  for (std::size_t t = words.size() + 1; t-- > 0;) {
    const std::size_t from = t == 0 ? k : words[words.size() - t];
    NameUpTo(tokens, from, k, name);
    if (names.Contains(name)) return t;
  }
  return words.size();
}

/// The items of the run [first, last] as [first, last] pairs: words before the first anchor
/// join it; words between two anchors go to the later one as far as they give a known name with
/// it, longest first, the rest ending the earlier value (all to the later one when none does);
/// words after the last anchor end its value; without an anchor each word is an item. Appends
/// them to items; words and name are working storage, kept from one run to the next.
void ItemsOfRun(const std::vector<Token>& tokens, std::size_t first, std::size_t last,
                const NameSet& names, std::vector<std::pair<std::size_t, std::size_t>>& items,
                std::vector<std::size_t>& words, std::string& name) {
  words.clear();                      // since the run's start or its last anchor
  std::optional<std::size_t> anchor;  // the last anchor
  std::size_t start = first;          // the first token of the last anchor's item
  for (std::size_t k = first; k <= last; ++k) {
    if (tokens[k].role == Role::Word) words.push_back(k);
    if (tokens[k].role != Role::Anchor) continue;
    if (anchor) {
      const std::size_t take = WordsOfAnchor(tokens, k, words, names, name);
      const std::size_t kept = words.size() - take;  // words that end the earlier value
      items.emplace_back(start, kept == 0 ? *anchor : words[kept - 1]);
      start = take == 0 ? k : words[kept];
    }
    anchor = k;
    words.clear();
  }
  if (!anchor) {
    for (const std::size_t k : words) items.emplace_back(k, k);
    return;
  }
  items.emplace_back(start, last);
}

/// The side list: markers, entries and items, each item's name the text of its tokens joined by
/// single blanks; listed into a pane, one a line.
std::shared_ptr<const TextLines> SelectSide(const Views& lines, bool premise,
                                            const NameSet& names) {
  const std::vector<Token> tokens = Roles(lines, premise);
  std::vector<std::pair<std::size_t, std::size_t>> items;  // every item, by its first token
  items.reserve(tokens.size());
  std::vector<std::size_t> words;
  std::string item;
  for (const auto& [first, last] : Runs(tokens))
    ItemsOfRun(tokens, first, last, names, items, words, item);
  PaneText list;
  std::size_t bytes = 0;
  for (const Token& token : tokens) bytes += token.text.size() + 2;
  list.text.reserve(bytes);
  std::size_t next_item = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (next_item < items.size() && items[next_item].first == i) {
      Join(tokens, i, items[next_item].second, item);
      list.Add(item);
      ++next_item;
    }
    if (tokens[i].role == Role::Marker || tokens[i].role == Role::Entry) list.Add(tokens[i].text);
  }
  return std::make_shared<const TextLines>(std::move(list.text));
}

ReferenceFrequency Count(const Views& lines) {
  ReferenceFrequency table;
  // The map's nodes come from one buffer: a run counts hundreds of names, and a heap block per
  // name is most of the cost of a fuzz input under the sanitizers.
  std::pmr::monotonic_buffer_resource nodes(64 * lines.size() + 256);
  std::pmr::unordered_map<std::string_view, std::size_t> slot_of(&nodes);
  slot_of.reserve(lines.size());
  table.names.reserve(lines.size());
  table.counts.reserve(lines.size());
  for (const std::string_view line : lines) {
    const auto [it, added] = slot_of.try_emplace(line, table.names.size());
    if (added) {
      table.names.push_back(line);
      table.counts.push_back(0);
    }
    ++table.counts[it->second];
  }
  return table;
}

/// The descending quicksort with the middle pivot, strict scans and exchange on i == j; the two
/// parts of a range are sorted from a stack, which gives the same result as recursion.
void SortByCount(std::vector<std::int32_t>& counts, std::vector<std::int64_t>& ids) {
  if (counts.empty()) return;
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  ranges.reserve(64);
  ranges.emplace_back(0, static_cast<std::int64_t>(counts.size()) - 1);
  while (!ranges.empty()) {
    const auto [lo, hi] = ranges.back();
    ranges.pop_back();
    // The scans stay within [lo, hi], the pivot stopping them.
    std::int32_t* count = counts.data();
    std::int64_t* id = ids.data();
    const std::int32_t pivot = count[(lo + hi) / 2];
    std::int64_t i = lo, j = hi;
    for (;;) {
      while (count[i] > pivot) ++i;
      while (count[j] < pivot) --j;
      if (i <= j) {
        std::swap(count[i], count[j]);
        std::swap(id[i], id[j]);
        ++i;
        --j;
      }
      if (i > j) break;
    }
    if (j > lo) ranges.emplace_back(lo, j);
    if (i < hi) ranges.emplace_back(i, hi);
  }
}

/// The slots of a frequency table after counting: the starting size, doubled as often as the
/// names need.
std::size_t SlotsFor(const ReferenceFrequency& table, std::size_t starting_slots) {
  std::size_t slots = starting_slots;
  while (slots < table.names.size()) slots *= 2;
  return slots;
}

/// Every slot of the frequency table, sorted.
ReferenceRanked Rank(const ReferenceFrequency& table, std::size_t starting_slots) {
  const std::size_t slots = SlotsFor(table, starting_slots);
  ReferenceRanked ranked;
  ranked.ids.assign(slots, -1);
  ranked.counts.assign(slots, 0);
  for (std::size_t s = 0; s < table.names.size(); ++s) {
    ranked.ids[s] = static_cast<std::int64_t>(s);
    ranked.counts[s] = table.counts[s];
  }
  SortByCount(ranked.counts, ranked.ids);
  return ranked;
}

void PrintRanked(PaneText& pane, std::string_view header, const ReferenceSide& side,
                 bool skip_confidence) {
  pane.Add(header);
  const ReferenceRanked& ranked = side.ranked;
  std::string line;
  for (std::size_t s = 0; s < ranked.counts.size() && ranked.counts[s] > 0; ++s) {
    const std::string_view name = side.frequency.names[ranked.ids[s]];
    if (skip_confidence && IsConfidence(name)) continue;
    if (ranked.counts[s] <= 2) continue;
    line.assign(name).append(": ").append(std::to_string(ranked.counts[s]));
    pane.Add(line);
  }
}

Views RankedNames(const ReferenceSide& side) {
  Views names;
  names.reserve(side.frequency.names.size());
  for (std::size_t s = 0; s < side.ranked.ids.size() && side.ranked.ids[s] >= 0; ++s)
    names.push_back(side.frequency.names[side.ranked.ids[s]]);
  return names;
}

/// For every ranked name, a scan of the whole side list; markers set the rule number. A text's
/// hash, taken once, spares comparing most texts that differ.
std::vector<ReferenceEntry> ScanIndex(const Views& ranked, const Views& list, bool colon,
                                      std::int32_t& rule) {
  struct Position {
    std::size_t hash;
    bool marker;
    std::int32_t number;  ///< a marker's
  };
  const std::hash<std::string_view> hash;
  std::vector<Position> positions;
  positions.reserve(list.size());
  for (const std::string_view t : list) {
    const auto number = IsMarker(t) ? ReferenceStrToInt(t.substr(1)) : std::nullopt;
    positions.push_back({hash(t), number.has_value(), number.value_or(0)});
  }
  std::vector<ReferenceEntry> index;
  index.reserve(list.size());  // a position holds one name at most
  for (std::size_t r = 0; r < ranked.size(); ++r) {
    const std::size_t name_hash = hash(ranked[r]);
    const Position* at = positions.data();
    for (const std::string_view t : list) {
      const Position& p = *at++;
      if (p.marker) {
        rule = p.number;
        continue;
      }
      if (p.hash == name_hash && t == ranked[r] && !(colon && ColonFifth(t)))
        index.push_back({t, rule, static_cast<std::int32_t>(r + 1)});
    }
  }
  return index;
}

/// The same entries from the occurrences of each name: an occurrence after a marker takes that
/// marker's number; one before every marker takes the number the scan of its rank starts with.
std::vector<ReferenceEntry> GroupedIndex(const Views& ranked, const Views& list, bool colon,
                                         std::int32_t& rule) {
  std::unordered_map<std::string_view, std::vector<std::pair<bool, std::int32_t>>> occurrences;
  std::optional<std::int32_t> last;
  for (const std::string_view t : list) {
    if (IsMarker(t)) {
      last = *ReferenceStrToInt(t.substr(1));
    } else if (!(colon && ColonFifth(t))) {
      occurrences[t].emplace_back(last.has_value(), last.value_or(0));
    }
  }
  std::vector<ReferenceEntry> index;
  if (ranked.empty()) return index;
  const std::int32_t later = last.value_or(rule);
  for (std::size_t r = 0; r < ranked.size(); ++r) {
    const std::int32_t start = r == 0 ? rule : later;
    for (const auto& [after_marker, number] : occurrences[ranked[r]])
      index.push_back({ranked[r], after_marker ? number : start, static_cast<std::int32_t>(r + 1)});
  }
  rule = later;
  return index;
}

std::vector<ReferenceEntry> BuildIndex(const ReferenceSide& side, bool colon, std::int32_t& rule) {
  const Views ranked = RankedNames(side);
  if (ranked.size() * side.List().size() <= kNaiveIndexLimit)
    return ScanIndex(ranked, side.List(), colon, rule);
  return GroupedIndex(ranked, side.List(), colon, rule);
}

std::string IndexLines(const std::vector<ReferenceEntry>& index) {
  PaneText pane;
  std::size_t bytes = 0;
  for (const auto& e : index) bytes += e.item.size() + 32;
  pane.text.reserve(bytes);
  std::string line;
  for (const auto& e : index) {
    line.assign(e.item).append(" -> ").append(std::to_string(e.line));
    line.append(" !~ ").append(std::to_string(e.rank));
    pane.Add(line);
  }
  return pane.text;
}

}  // namespace

std::optional<std::int32_t> ReferenceStrToInt(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text.data()[start] == ' ') ++start;
  if (start == text.size()) return std::nullopt;
  std::string_view rest = text.substr(start);
  const bool negative = rest[0] == '-';
  if (rest[0] == '-' || rest[0] == '+') rest.remove_prefix(1);
  int base = 10;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    base = 16;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : rest) {
    const int d = Digit(c, base);
    if (d < 0) return std::nullopt;
    value = value * base + d;
    if (value > (std::int64_t{1} << 31)) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

bool IsMarker(std::string_view t) {
  return !t.empty() && *t.data() == '&' && ReferenceStrToInt(t.substr(1)).has_value();
}

/// An item token: its first character lies from "A" to "z", or it holds "=" and does not begin
/// with it.
bool IsItem(std::string_view t) {
  return !t.empty() && (IsItemCharacter(t[0]) || (t[0] != '=' && HasEquals(t)));
}

bool IsConfidence(std::string_view t) {
  return t.size() >= 6 && t[1] == 'o' && t[2] == 'n' && t[4] == ':' && t[5] == '(';
}

bool IsSupportCount(std::string_view t) {
  if (t.empty() || t[0] < '0' || t[0] > '9') return false;
  return !Contains(t.substr(1, 4), '.');
}

void PaneText::Add(std::string_view line) {
  // The break goes in a character at a time: appending two bytes through memcpy costs an
  // interceptor call under the sanitizers.
  if (text.empty() || EndsWithBreak(text)) {
    text += line;
    text.push_back('\r');
    text.push_back('\n');
  } else {
    text.push_back('\r');
    text.push_back('\n');
    text += line;
  }
}

Views LineViews(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  Views lines;
  lines.reserve(std::count(data, data + size, '\n') + 1);
  std::size_t begin = 0;
  for (std::size_t at = 0; at + 1 < size; ++at) {
    if (data[at] != '\r' || data[at + 1] != '\n') continue;
    lines.emplace_back(data + begin, at - begin);
    begin = at + 2;
    ++at;
  }
  if (begin < size) lines.emplace_back(data + begin, size - begin);
  return lines;
}

std::string Normalised(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  std::size_t i = 0;
  const char* data = text.data();
  while (i < text.size()) {
    std::size_t at = i;
    while (at < text.size() && data[at] != '\r' && data[at] != '\n') ++at;
    out.append(text.substr(i, at - i));
    if (at == text.size()) break;
    out += kBreak;
    i = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
  }
  return out;
}

ReferenceRun RunReference(std::string_view log, std::string_view result_before,
                          std::size_t starting_slots) {
  ReferenceRun run;
  run.input = std::make_shared<const TextLines>(Normalised(log));
  const Views& input_lines = run.InputLines();
  PaneText marked;
  marked.text.reserve(log.size() * 2 + 64);
  std::string line;
  for (std::size_t i = 0; i < input_lines.size(); ++i) {
    line.assign("&").append(std::to_string(i)).append(" ").append(input_lines[i]);
    marked.Add(line);
  }

  // Premise pass: split at " "; the tokens follow what memo_result held.
  ReferenceSide& prem = run.premise;
  PaneText at_blanks;
  at_blanks.text.reserve(marked.text.size() * 2);
  for (const auto& piece : Split(marked.text, ' ')) at_blanks.Add(piece);
  prem.tokens = std::make_shared<const TextLines>(std::move(at_blanks.text));
  PaneText result{std::string(result_before)};
  result.text.reserve(result_before.size() + prem.tokens->text.size() + 2);
  for (const auto token : prem.Tokens()) result.Add(token);
  // The known names come from the log's own tokens, not from what memo_result held before.
  NameSet names;
  FindKnownNames(prem.Tokens(), names);
  prem.list = SelectSide(LineViews(result.text), true, names);
  prem.frequency = Count(prem.List());
  prem.ranked = Rank(prem.frequency, starting_slots);
  result = PaneText{};
  PrintRanked(result, "=Most Frequently Premisses=", prem, false);
  result.Add("");

  // Consequence pass: split at " " only, as the premise pass did.
  ReferenceSide& cons = run.consequence;
  cons.tokens = prem.tokens;
  // memo_buffer: the token lines listed one a line give back the text they were cut from, which
  // ends with a line break. memo_temp: the side list.
  cons.list = SelectSide(cons.Tokens(), false, names);
  cons.frequency = Count(cons.List());
  cons.ranked = Rank(cons.frequency, starting_slots);
  PrintRanked(result, "=Most Frequently Consequences=", cons, true);

  // Index stage: one rule number carried from the premise side into the consequence side.
  std::int32_t rule = 0;
  prem.index = BuildIndex(prem, false, rule);
  cons.index = BuildIndex(cons, true, rule);
  result.Add("");
  run.memo_result = result.text;
  run.premise_index_lines = IndexLines(prem.index);
  run.consequence_index_lines = IndexLines(cons.index);
  return run;
}

}  // namespace quorvel::fuzz
