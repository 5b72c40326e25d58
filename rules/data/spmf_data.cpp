// SPMF's transaction database: item ids separated by blanks, a transaction a line;
// "@ITEM=id=name" lines name the ids, and other lines that start with "@", "#" or "%" are
// passed over. An id no line names is named by its number.

#include <charconv>
#include <unordered_map>

#include "layout_reading.h"
#include "text_lines.h"

namespace quorvel::rules {

namespace {

constexpr std::string_view kItemLine = "@ITEM=";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsPassedOver(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos &&
         (line[first] == '@' || line[first] == '#' || line[first] == '%');
}

/// A whole token of digits that fits 32 bits.
std::optional<std::uint32_t> IdOf(std::string_view token) {
  std::uint32_t id = 0;
  const char* end = token.data() + token.size();
  const auto [stop, error] = std::from_chars(token.data(), end, id);
  if (token.empty() || error != std::errc() || stop != end || token[0] == '+' || token[0] == '-') {
    return std::nullopt;
  }
  return id;
}

struct ItemLine {
  std::uint32_t id = 0;
  std::string_view name;
};

/// "@ITEM=12=income=$0-$40,000": id 12 is named "income=$0-$40,000".
std::optional<ItemLine> ParseItemLine(std::string_view line) {
  line = line.substr(line.find('@') + kItemLine.size());
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const auto id = IdOf(TrimSpace(line.substr(0, equals)));
  const std::string_view name = line.substr(equals + 1);
  if (!id || name.empty()) return std::nullopt;
  return ItemLine{*id, name};
}

bool IsItemLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line.substr(first).starts_with(kItemLine);
}

using ItemNames = std::unordered_map<std::uint32_t, std::string_view>;

ItemNames CollectItemNames(std::string_view text) {
  ItemNames names;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t) {
    if (!IsItemLine(line)) return true;
    if (const auto item = ParseItemLine(line)) names.insert_or_assign(item->id, item->name);
    return true;
  });
  return names;
}

/// The lines of item ids, each id's item interned once.
class IdLines {
 public:
  IdLines(const ItemNames& names, TransactionsBuilder& builder)
      : names_(names), builder_(builder) {}

  /// Adds the transaction of a line; else returns the token that is no item id.
  std::optional<std::string_view> Read(std::string_view line) {
    ids_.clear();
    for (std::size_t at = 0; at < line.size();) {
      while (at < line.size() && IsBlank(line[at])) ++at;
      const std::size_t start = at;
      while (at < line.size() && !IsBlank(line[at])) ++at;
      if (at == start) break;
      const std::string_view token = line.substr(start, at - start);
      const auto id = IdOf(token);
      if (!id) return token;
      ids_.push_back(*id);
    }
    // Only a line read whole names its items.
    for (std::uint32_t& id : ids_) id = ItemOf(id);
    builder_.AddTransaction(ids_);
    return std::nullopt;
  }

 private:
  std::uint32_t ItemOf(std::uint32_t id) {
    auto [found, added] = item_of_id_.try_emplace(id, 0);
    if (added) {
      const auto named = names_.find(id);
      found->second = named != names_.end() ? builder_.Intern(named->second)
                                            : builder_.Intern(std::to_string(id));
    }
    return found->second;
  }

  const ItemNames& names_;
  TransactionsBuilder& builder_;
  std::unordered_map<std::uint32_t, std::uint32_t> item_of_id_;
  std::vector<std::uint32_t> ids_;
};

}  // namespace

LayoutResult ReadSpmf(std::string_view text) {
  const ItemNames names = CollectItemNames(text);
  LayoutReading reading(DataFormat::Spmf);
  IdLines lines(names, reading.builder());
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty()) return true;
    if (IsPassedOver(line)) {
      if (IsItemLine(line) && !ParseItemLine(line)) {
        return reading.NotInLayout(line, number,
                                   "not @ITEM=ID=NAME with a whole number as ID and a name");
      }
      return true;
    }
    if (!reading.CountDataLine(line, number)) return false;
    if (const auto bad = lines.Read(line)) {
      return reading.NotInLayout(line, number, "\"" + std::string(*bad) + "\" is not an item id");
    }
    return true;
  });
  if (!reading.refused() && reading.data_lines() == 0) {
    reading.Refuse({}, 0, "no line of item ids");
  }
  return reading.Finish();
}

}  // namespace quorvel::rules
