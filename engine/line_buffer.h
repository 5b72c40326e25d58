#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// One stored text whose lines are separated by CR LF, with an index of where each line starts so
/// that Count and Get take constant time. A text holds at most kCapacity bytes; more raises
/// "Text exceeds memo capacity" and leaves the buffer as it was. The text is only ever replaced or
/// appended to, which lets a view (a window pane) follow it cheaply: see Generation().
///
/// Copies share the text until one of them changes (a copy of a million-rule log costs nothing).
class LineBuffer {
 public:
  static constexpr std::size_t kCapacity = 0xFFFFFFF0u;

  LineBuffer();
  LineBuffer(const LineBuffer&) = default;
  LineBuffer& operator=(const LineBuffer&) = default;

  /// Replaces the text; every CR LF, lone CR and lone LF becomes one CR LF.
  void SetText(std::string_view text);
  /// As SetText, taking over the storage of text when it has room for the added CRs.
  void AdoptText(std::string&& text);
  const std::string& GetText() const { return content_->text; }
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
  /// Takes back what was appended since the text was size bytes long: a step that adds lines
  /// and is stopped halfway leaves the text as it found it. The text must have only grown since.
  void CutBackTo(std::size_t size);
  /// Clear, keeping the storage for a text of similar size that follows.
  void ClearKeepingStorage();
  /// Whether every CR and LF of the text belongs to a CR LF pair, as after SetText: then SetText
  /// of the text gives the same text.
  bool HasOnlyLineBreakPairs() const;
  template <typename List>
  void Assign(const List& list) {
    Clear();
    for (const auto& s : list) Add(s);
  }
  /// Same result as Assign of the pieces of SplitText(text, separator), without building them.
  void AssignSplit(std::string_view text, char separator);
  /// Makes room for bytes more characters and lines more lines, so that a run of Add calls does
  /// not reallocate.
  void Reserve(std::size_t bytes, std::size_t lines);

  /// Changes on every SetText, Clear, CutBackTo, Assign or AssignSplit; between two changes of
  /// the generation the text only grows at its end.
  std::uint64_t Generation() const { return generation_; }

 private:
  using Offset = std::uint32_t;

  struct Content {
    std::string text;
    std::vector<Offset> starts;  ///< start offset of every piece; starts[0] == 0
  };

  bool Shared() const { return content_.use_count() > 1; }
  /// The content to replace: a new one when a copy shares the current one.
  Content& Fresh();
  /// The content to change in place: a copy of its own first when it is shared.
  Content& Owned();
  bool EndsWithLineBreak() const;
  void IndexFrom(std::size_t offset);
  void ResetIndex();
  void CheckCapacity(std::size_t size) const;
  void SplitInPlace(char separator);
  void JoinPieces(std::string_view text, char separator);

  std::shared_ptr<Content> content_;
  std::uint64_t generation_ = 0;
};

}  // namespace quorvel
