#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A slow, plain-string model of the metadata run, written from the steps of the run rather than
// from the engine's code, so the fuzzer can compare every pane and table the engine leaves.

namespace quorvel::fuzz {

using Views = std::vector<std::string_view>;

/// Text to a signed 32-bit integer: blanks, sign, "$"/"x"/"X"/"0x"/"0X" hex, range.
std::optional<std::int32_t> ReferenceStrToInt(std::string_view text);

bool IsMarker(std::string_view t);
bool IsConfidence(std::string_view t);
bool IsSupportCount(std::string_view t);
bool IsItem(std::string_view t);

/// A pane's text built by appending lines the way the line buffer does.
struct PaneText {
  std::string text;
  void Add(std::string_view line);
};

/// Pieces of a text with CR LF breaks, without the empty last piece.
Views LineViews(std::string_view text);
/// Every CR LF, lone CR and lone LF as one CR LF.
std::string Normalised(std::string_view text);

/// A pane's text and its lines, which view it. Held by a shared pointer, so that the views stay
/// valid while the run that holds it moves.
struct TextLines {
  explicit TextLines(std::string pane_text) : text(std::move(pane_text)), lines(LineViews(text)) {}
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;

  const std::string text;
  const Views lines;
};

struct ReferenceFrequency {
  Views names;  ///< in order of first occurrence; they view the side list
  std::vector<std::int32_t> counts;
};

/// A ranked table over every slot: the name of slot s is names[id[s]], or free when id[s] < 0.
struct ReferenceRanked {
  std::vector<std::int64_t> ids;
  std::vector<std::int32_t> counts;
};

/// item views the name in the side's frequency table or list that it records.
struct ReferenceEntry {
  std::string_view item;
  std::int32_t line = 0;
  std::int32_t rank = 0;
  bool operator==(const ReferenceEntry&) const = default;
};

struct ReferenceSide {
  /// The token lines of the pass, cut once: both passes split the same marked log, and the
  /// checks read them several times.
  std::shared_ptr<const TextLines> tokens;
  const Views& Tokens() const { return tokens->lines; }
  /// The side list, as the pane it is listed into holds it: one entry a line.
  std::shared_ptr<const TextLines> list;
  const Views& List() const { return list->lines; }
  ReferenceFrequency frequency;
  ReferenceRanked ranked;
  std::vector<ReferenceEntry> index;
};

/// Moves, but does not copy: the index entries view texts held by the sides.
struct ReferenceRun {
  ReferenceRun() = default;
  ReferenceRun(ReferenceRun&&) = default;
  ReferenceRun& operator=(ReferenceRun&&) = default;
  ReferenceRun(const ReferenceRun&) = delete;
  ReferenceRun& operator=(const ReferenceRun&) = delete;

  /// The log's lines, cut at CR LF, CR and LF.
  std::shared_ptr<const TextLines> input;
  const Views& InputLines() const { return input->lines; }
  ReferenceSide premise, consequence;
  std::string memo_result;
  /// The consequence pass's token lines and side list, as the panes hold them.
  std::string_view MemoBuffer() const { return consequence.tokens->text; }
  std::string_view MemoTemp() const { return consequence.list->text; }
  std::string premise_index_lines, consequence_index_lines;
};

/// The run over log with result_before as the stored text of memo_result when it starts (line
/// breaks already CR LF), on tables that start with starting_slots slots and double whenever a
/// frequency table runs out of them.
ReferenceRun RunReference(std::string_view log, std::string_view result_before,
                          std::size_t starting_slots);

}  // namespace quorvel::fuzz
