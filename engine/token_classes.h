#pragma once

// The grammar of a rule line, written once: what a token is (rule marker, arrow, item, measure,
// count) and how the tokens of a side make up its items. The metadata run and every reader of
// rule lines use these and nothing else.
//
// A rule line is cut at blanks into tokens; adjacent blanks give empty tokens.
//   - rule marker: "&" followed by text that converts to an integer (written by the marking);
//   - arrow token: begins with "=";
//   - item token: begins with a character from "A" to "z", or holds "=" without beginning with
//     it (1986=1, &lt=1, 4th=1);
//   - metric token: an optional "<", ASCII letters, then ":(" (conf:(0.9), <lift:(1.2)>);
//     on the consequence side the first one ends the rule's items;
//   - an item's name may hold blanks: "bread and cake=t" is three item tokens that make one item
//     (see ItemGrouper).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "int_conversion.h"

namespace quorvel {

/// A character from "A" (65) to "z" (122).
inline bool IsItemChar(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 65 && code <= 122;
}

/// "&" followed by text that converts to an integer. Other tokens that begin with "&" are no
/// markers (&lt=1 is an item).
inline bool IsRuleMarker(std::string_view t) {
  return !t.empty() && t[0] == '&' && TryStrToInt(t.substr(1)).has_value();
}

inline bool IsArrowToken(std::string_view t) {
  return !t.empty() && t[0] == '=';
}

inline bool HoldsEquals(std::string_view t) {
  return t.find('=') != std::string_view::npos;
}

/// A token that can name an item, or the last piece of one: a first character from "A" to "z",
/// or an "=" anywhere but first. Never a rule marker or an arrow token.
inline bool IsItemToken(std::string_view t) {
  return !t.empty() && (IsItemChar(t[0]) || (t[0] != '=' && HoldsEquals(t)));
}

/// A rule measure: an optional "<", one or more ASCII letters, then ":(" (conf:(1), lift:(14)>,
/// <conv:(1.43)>).
inline bool IsMetricToken(std::string_view t) {
  std::size_t i = !t.empty() && t[0] == '<' ? 1 : 0;
  const std::size_t letters_from = i;
  while (i < t.size() && ((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z'))) ++i;
  return i > letters_from && t.substr(i, 2) == ":(";
}

/// A digit first and no "." among characters 2 to 5.
inline bool IsSupportCountToken(std::string_view t) {
  if (t.empty() || t[0] < '0' || t[0] > '9') return false;
  return t.substr(1, 4).find('.') == std::string_view::npos;
}

/// Characters 2, 3, 5 and 6 are "o", "n", ":" and "(".
inline bool IsConfidenceToken(std::string_view t) {
  return t.size() >= 6 && t[1] == 'o' && t[2] == 'n' && t[4] == ':' && t[5] == '(';
}

/// The 5th character is ":"; such consequence tokens get no index entry.
inline bool HasColonFifth(std::string_view t) {
  return t.size() >= 5 && t[4] == ':';
}

/// How a token takes part in the items of its side.
enum class PieceKind : unsigned char {
  Empty,           ///< the empty token: may stand inside an item's name
  Item,            ///< a selected item token without "="
  ItemWithEquals,  ///< a selected item token that holds "=": ends an item
  Other,           ///< any other token: no item goes on across it
};

/// The kind of a token that the side's selection did or did not select as an item token.
inline PieceKind PieceKindOf(std::string_view token, bool selected_item) {
  if (token.empty()) return PieceKind::Empty;
  if (!selected_item) return PieceKind::Other;
  return HoldsEquals(token) ? PieceKind::ItemWithEquals : PieceKind::Item;
}

/// Groups the tokens of a side into items. A selected item token without "=" that is followed,
/// across empty tokens only, by selected item tokens up to one that holds "=" forms one item with
/// them: "bread and cake=t" is the item of the tokens bread, and, cake=t. An item token without
/// "=" that no such token follows is an item of its own.
///
/// Feed every token in order with Add, each with a position of the caller's choosing (ascending),
/// then call Finish. Items are reported, in token order, as item(first, last): the positions of
/// their first and last token. Every token fed from first to last belongs to the item; its name
/// is those tokens joined by single blanks, empty ones included (ItemName), which is the exact
/// text of the rule line.
class ItemGrouper {
 public:
  template <typename Item>
  void Add(std::size_t position, PieceKind kind, Item&& item) {
    switch (kind) {
      case PieceKind::Empty:
        return;
      case PieceKind::Item:
        waiting_.push_back(position);
        return;
      case PieceKind::ItemWithEquals:
        item(waiting_.empty() ? position : waiting_.front(), position);
        waiting_.clear();
        return;
      case PieceKind::Other:
        Finish(item);
        return;
    }
  }

  /// Reports the tokens still waiting for one with "=", each as an item of its own.
  template <typename Item>
  void Finish(Item&& item) {
    for (const std::size_t p : waiting_) item(p, p);
    waiting_.clear();
  }

 private:
  std::vector<std::size_t> waiting_;  ///< item tokens without "=" since the last item ended
};

/// The name of the item made of the tokens token(first) .. token(last): joined by single blanks.
template <typename TokenAt>
std::string ItemName(std::size_t first, std::size_t last, TokenAt&& token) {
  std::string name(token(first));
  for (std::size_t p = first + 1; p <= last; ++p) name.append(" ").append(token(p));
  return name;
}

/// The items of one side of a rule line, given as the text that holds them (for the consequence
/// side, the text after the arrow token): the text is cut at blanks, every item token is
/// selected, and the consequence side's items end at its first metric token. Each item is a view
/// into side_text.
inline std::vector<std::string_view> ItemsOfSide(std::string_view side_text, bool consequence) {
  std::vector<std::string_view> tokens;
  for (std::size_t begin = 0;;) {
    const std::size_t end = side_text.find(' ', begin);
    tokens.push_back(side_text.substr(begin, end - begin));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  std::vector<std::string_view> items;
  ItemGrouper grouper;
  const auto item = [&](std::size_t first, std::size_t last) {
    const char* begin = tokens[first].data();
    items.emplace_back(begin, tokens[last].data() + tokens[last].size() - begin);
  };
  for (std::size_t p = 0; p < tokens.size(); ++p) {
    const std::string_view t = tokens[p];
    if (consequence && IsMetricToken(t)) break;
    grouper.Add(p, PieceKindOf(t, IsItemToken(t)), item);
  }
  grouper.Finish(item);
  return items;
}

}  // namespace quorvel
