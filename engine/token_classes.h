#pragma once

// The grammar of a rule line, written once: what a token is (rule marker, arrow, item, measure,
// count) and how the tokens of a side make up its items. The metadata run and every reader of
// rule lines use these and nothing else.
//
// A rule line is cut at blanks into tokens; adjacent blanks give empty tokens.
//   - rule marker: "&" followed by text that converts to an integer (written by the marking);
//   - arrow token: begins with "="; the first one ends the premise side. A line holds items only
//     when it holds a rule arrow ("=" first, ">" last: ==>, =>), so the header of a miner's whole
//     output gives none;
//   - item token: begins with a character from "A" to "z", or holds "=" without beginning with
//     it (1986=1, &lt=1, 4th=1);
//   - metric token: an optional "<", ASCII letters, then ":(" (conf:(0.9), <lift:(1.2)>);
//     on the consequence side the first one ends the rule's items; a measure never joins an item;
//   - names and values may hold blanks: "bread and cake=t" and "credit_history=existing paid" are
//     one item each (see ItemGrouper, which tells them apart by the known names).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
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

/// A token that ends the premise side of a rule line: "=" first and ">" last (==>, =>). A line
/// without one holds no items.
inline bool IsRuleArrow(std::string_view t) {
  return t.size() >= 2 && t.front() == '=' && t.back() == '>';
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

/// Names looked up by their text.
class KnownNames {
 public:
  void Add(std::string_view name) {
    if (!names_.contains(name)) names_.emplace(name);
  }
  bool Contains(std::string_view name) const { return names_.contains(name); }
  /// Adds the names of other, which is left with those this holds already.
  void Merge(KnownNames& other) { names_.merge(other.names_); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> names_;
};

/// The name of an item token that holds "=": its text before the first "=".
inline std::string_view AnchorName(std::string_view anchor) {
  return anchor.substr(0, anchor.find('='));
}

/// The classes of a token as bits, taken once for every text the pool interns (TextPool::Bits).
namespace token_bits {
inline constexpr std::uint8_t kRuleMarker = 1;      ///< IsRuleMarker
inline constexpr std::uint8_t kArrow = 2;           ///< IsArrowToken
inline constexpr std::uint8_t kRuleArrow = 4;       ///< IsRuleArrow
inline constexpr std::uint8_t kItem = 8;            ///< IsItemToken
inline constexpr std::uint8_t kMetric = 16;         ///< IsMetricToken
inline constexpr std::uint8_t kEquals = 32;         ///< HoldsEquals
inline constexpr std::uint8_t kItemCharFirst = 64;  ///< IsItemChar of the first character
}  // namespace token_bits

inline std::uint8_t TokenBitsOf(std::string_view t) {
  using namespace token_bits;
  if (t.empty()) return 0;
  std::uint8_t bits = 0;
  if (IsRuleMarker(t)) bits |= kRuleMarker;
  if (IsArrowToken(t)) bits |= kArrow;
  if (IsRuleArrow(t)) bits |= kRuleArrow;
  if (IsItemToken(t)) bits |= kItem;
  if (IsMetricToken(t)) bits |= kMetric;
  if (HoldsEquals(t)) bits |= kEquals;
  if (IsItemChar(t[0])) bits |= kItemCharFirst;
  return bits;
}

/// How a token takes part in the items of its side.
enum class PieceKind : unsigned char {
  Empty,   ///< the empty token: stands inside a name or a value, ends nothing
  Word,    ///< an item token without "=" that is no measure: a piece of a name or of a value
  Anchor,  ///< an item token that holds "=" and is no measure: one item's "="
  Other,   ///< any other token, and every token the side does not take: ends the run
};

/// The kind of a non-empty token on a side that takes items, for a caller that has looked
/// for "=" in it already (equals).
inline PieceKind SelectablePieceKind(std::string_view token, bool equals) {
  if (!IsItemChar(token[0]) && (token[0] == '=' || !equals)) return PieceKind::Other;
  if (IsMetricToken(token)) return PieceKind::Other;
  return equals ? PieceKind::Anchor : PieceKind::Word;
}

/// The kind of a token where the side takes items (selectable), Other elsewhere.
inline PieceKind PieceKindOf(std::string_view token, bool selectable) {
  if (token.empty()) return PieceKind::Empty;
  if (!selectable) return PieceKind::Other;
  // One look for "=" serves both tests; tokens are short, a plain loop beats a call.
  return SelectablePieceKind(token, std::find(token.begin(), token.end(), '=') != token.end());
}

/// PieceKindOf by the bits of a token (see TokenBitsOf).
inline PieceKind PieceKindOfBits(std::uint8_t bits, bool empty, bool selectable) {
  using namespace token_bits;
  if (empty) return PieceKind::Empty;
  if (!selectable || (bits & (kItem | kMetric)) != kItem) return PieceKind::Other;
  return bits & kEquals ? PieceKind::Anchor : PieceKind::Word;
}

/// The text of the tokens token(first) .. token(last) joined by single blanks, empty ones
/// included: the exact text of the rule line.
template <typename TokenAt>
std::string ItemName(std::size_t first, std::size_t last, TokenAt&& token) {
  std::string name(token(first));
  for (std::size_t p = first + 1; p <= last; ++p) name.append(" ").append(token(p));
  return name;
}

/// The name that the tokens token(first) .. token(anchor) give, anchor being an item token with
/// "=": the tokens before the anchor and the anchor's name, joined as on the line. Written into
/// name, which the caller may reuse.
template <typename TokenAt>
void JoinedName(std::size_t first, std::size_t anchor, TokenAt&& token, std::string& name) {
  name.clear();
  for (std::size_t p = first; p < anchor; ++p) name.append(token(p)).append(" ");
  name.append(AnchorName(token(anchor)));
}

/// Finds the known names in the tokens of rule lines: the name of an anchor (an item token with
/// "=") that begins a run or directly follows another anchor, and for a run that begins with
/// words, those words with the first anchor's name. A run is a sequence of anchors and words
/// across empty tokens; any other token ends it. The names are those that stand alone on some
/// line; they tell where a value with blanks ends and the next name with blanks begins.
///
/// Feed the tokens in order; name(first, anchor) reports the name of the tokens first .. anchor
/// (see JoinedName).
class KnownNameFinder {
 public:
  template <typename Name>
  void Add(std::size_t position, PieceKind kind, Name&& name) {
    switch (kind) {
      case PieceKind::Empty:
        return;
      case PieceKind::Word:
        if (state_ == State::Start) {
          state_ = State::LeadingWords;
          first_ = position;
        } else if (state_ == State::AfterAnchor) {
          state_ = State::WordsAfterAnchor;
        }
        return;
      case PieceKind::Anchor:
        if (state_ == State::LeadingWords)
          name(first_, position);
        else if (state_ != State::WordsAfterAnchor)
          name(position, position);
        state_ = State::AfterAnchor;
        return;
      case PieceKind::Other:
        state_ = State::Start;
        return;
    }
  }

 private:
  enum class State : unsigned char { Start, LeadingWords, AfterAnchor, WordsAfterAnchor };
  State state_ = State::Start;
  std::size_t first_ = 0;  ///< the first word of a run that begins with words
};

/// Groups the tokens of a side into items. In a run of anchors and words (see KnownNameFinder):
///   - words before the first anchor join it: a name with blanks (bread and cake=t);
///   - words between two anchors: the later anchor takes the longest tail of them that gives a
///     known name with its own (possibly none of them), the words before that tail end the
///     earlier anchor's value (credit_history=existing paid credit_amount=...); when no tail
///     does, the later anchor takes them all;
///   - words after the last anchor end its value;
///   - a run without an anchor gives each word as an item of its own.
///
/// Feed every token in order with Add, each with a position of the caller's choosing
/// (ascending), then call Finish. known(first, anchor) tells whether the tokens first .. anchor
/// give a known name (see JoinedName). Items are reported, in token order, as item(first, last):
/// the positions of their first and last token; the item's name is ItemName(first, last).
class ItemGrouper {
 public:
  template <typename Item, typename Known>
  void Add(std::size_t position, PieceKind kind, Item&& item, Known&& known) {
    switch (kind) {
      case PieceKind::Empty:
        return;
      case PieceKind::Word:
        words_.push_back(position);
        return;
      case PieceKind::Anchor:
        AddAnchor(position, item, known);
        return;
      case PieceKind::Other:
        Finish(item);
        return;
    }
  }

  /// Ends the run: reports its last item, or its words each alone.
  template <typename Item>
  void Finish(Item&& item) {
    if (anchored_)
      item(first_, words_.empty() ? anchor_ : words_.back());
    else
      for (const std::size_t p : words_) item(p, p);
    anchored_ = false;
    words_.clear();
  }

 private:
  template <typename Item, typename Known>
  void AddAnchor(std::size_t position, Item& item, Known& known) {
    if (!anchored_) {
      first_ = words_.empty() ? position : words_.front();
    } else {
      // The longest tail of the words between the anchors that makes a known name; the words
      // before it end the earlier value.
      const std::size_t count = words_.size();
      std::size_t split = 0;
      for (std::size_t j = 0; j <= count && count > 0; ++j) {
        if (known(j < count ? words_[j] : position, position)) {
          split = j;
          break;
        }
      }
      item(first_, split > 0 ? words_[split - 1] : anchor_);
      first_ = split < count ? words_[split] : position;
    }
    anchor_ = position;
    anchored_ = true;
    words_.clear();
  }

  std::vector<std::size_t> words_;  ///< the words since the run began or since its last anchor
  bool anchored_ = false;           ///< the run has had an anchor
  std::size_t first_ = 0;           ///< the first token of the last anchor's item
  std::size_t anchor_ = 0;          ///< the last anchor
};

}  // namespace quorvel
