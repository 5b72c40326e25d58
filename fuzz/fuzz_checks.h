#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace quorvel::fuzz {

/// Stops the run with a crash that libFuzzer records, naming the broken invariant.
[[noreturn]] inline void Violation(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  __builtin_trap();
}

inline void Require(bool holds, const char* what) {
  if (!holds) Violation(what);
}

/// A fuzz input cut into its parts, the one splitter of every target: HeaderSize header bytes (0
/// where the input is shorter), then texts taken one after the other, then the rest.
template <std::size_t HeaderSize>
class InputParts {
 public:
  InputParts(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {
    std::copy_n(data, std::min(HeaderSize, size), header_.begin());
    rest_.remove_prefix(std::min(HeaderSize, size));
  }

  std::uint8_t Header(std::size_t i) const { return header_[i]; }
  /// The next n bytes after the header and the texts taken so far (fewer at the end).
  std::string_view Take(std::size_t n) {
    const std::string_view piece = rest_.substr(0, n);
    rest_.remove_prefix(piece.size());
    return piece;
  }
  /// What no text has taken.
  std::string_view Rest() const { return rest_; }

 private:
  std::array<std::uint8_t, HeaderSize> header_{};
  std::string_view rest_;
};

}  // namespace quorvel::fuzz
