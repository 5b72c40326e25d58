#pragma once

// Lines of a rule file, numbered from 1; a line ends at LF, CR LF or CR.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace quorvel::rules {

struct NumberedLine {
  std::string_view text;
  std::int64_t number = 0;  ///< 1-based
};

/// Calls visit(line, number) for every line of text until it returns false.
template <typename Visit>
void ForEachTextLine(std::string_view text, Visit&& visit) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::int64_t number = 0;
  while (p < end) {
    const char* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf ? lf : end;
    const char* cr =
        static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
    const char* line_end = cr ? cr : stop;
    if (!visit(std::string_view(p, static_cast<std::size_t>(line_end - p)), ++number)) return;
    if (cr && cr + 1 == lf) {
      p = lf + 1;  // CR LF
    } else if (cr) {
      p = cr + 1;  // CR alone
    } else {
      p = lf ? lf + 1 : end;
    }
  }
}

inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

/// The first line that is not blank and that skip does not want skipped.
template <typename Skip>
std::optional<NumberedLine> FirstLineExcept(std::string_view text, Skip&& skip) {
  std::optional<NumberedLine> found;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty() || skip(line)) return true;
    found = NumberedLine{line, number};
    return false;
  });
  return found;
}

inline std::optional<NumberedLine> FirstNonBlankLine(std::string_view text) {
  return FirstLineExcept(text, [](std::string_view) { return false; });
}

}  // namespace quorvel::rules
