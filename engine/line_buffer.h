#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// One stored text whose lines are separated by CR LF, with an index of where each line starts so
/// that Count and Get take constant time. The text is only ever replaced or appended to, which
/// lets a view (a window pane) follow it cheaply: see Generation().
class LineBuffer {
 public:
  LineBuffer();

  /// Replaces the text; every CR LF, lone CR and lone LF becomes one CR LF.
  void SetText(std::string_view text);
  const std::string& GetText() const { return text_; }
  /// Number of lines: the pieces between CR LF pairs, less an empty last piece.
  std::size_t Count() const;
  /// Line i as a copy; empty for a negative i or one at or past the end.
  std::string Get(std::int64_t i) const { return std::string(Line(i)); }
  /// Line i without a copy; valid until the buffer changes.
  std::string_view Line(std::int64_t i) const;
  /// Appends s as a line (after a CR LF when the text does not end with one). CR LF inside s
  /// starts further lines.
  void Add(std::string_view s);
  void Clear();
  template <typename List>
  void Assign(const List& list) {
    Clear();
    for (const auto& s : list) Add(s);
  }
  /// Same result as Assign of the pieces of SplitText(text, separator), without building them.
  void AssignSplit(std::string_view text, char separator);
  /// Moves the text out, leaving the buffer empty.
  std::string TakeText();

  /// Changes on every SetText, Clear, Assign or AssignSplit; between two changes of the
  /// generation the text only grows at its end.
  std::uint64_t Generation() const { return generation_; }

 private:
  bool EndsWithLineBreak() const;
  void IndexFrom(std::size_t offset);
  void ResetIndex();

  std::string text_;
  std::vector<std::size_t> starts_;  ///< start offset of every piece; starts_[0] == 0
  std::uint64_t generation_ = 0;
};

}  // namespace quorvel
