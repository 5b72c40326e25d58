#pragma once

#include <string_view>

#include "int_conversion.h"

namespace quorvel {

/// Item tokens begin with a character from "A" (65) to "z" (122).
inline bool IsItemChar(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 65 && code <= 122;
}

/// "&" followed by text that converts to an integer. Other tokens that begin with "&" are
/// ordinary tokens outside the item range.
inline bool IsRuleMarker(std::string_view t) {
  return !t.empty() && t[0] == '&' && TryStrToInt(t.substr(1)).has_value();
}

inline bool IsArrowToken(std::string_view t) {
  return !t.empty() && t[0] == '=';
}

inline bool IsItemToken(std::string_view t) {
  return !t.empty() && IsItemChar(t[0]);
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

}  // namespace quorvel
