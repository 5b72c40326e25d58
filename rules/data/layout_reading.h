#pragma once

// What the readers of the four data layouts share: the judged lines that decide whether a text
// is of a layout, the lines skipped after them, the separator of the CSV layouts and the test
// of a header while detecting.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "data_readers.h"
#include "transactions_builder.h"

namespace quorvel::rules {

/// The lines holding data that decide whether a text is of a layout: a line of them that is not
/// refuses the layout; a later one is skipped and reported.
constexpr std::size_t kJudgedLines = 1000;

/// The first line of a text that shows it is not of a layout, and why.
struct LayoutRefusal {
  std::size_t line = 0;  ///< 0: the text has no line to judge
  std::string text;
  std::string reason;
};

using LayoutResult = std::variant<DataFile, LayoutRefusal>;

/// One layout's reading of a text: the transactions built, the lines skipped, or the refusal.
class LayoutReading {
 public:
  explicit LayoutReading(DataFormat format) : format_(format) {}

  TransactionsBuilder& builder() { return builder_; }

  /// Counts a line that holds data; false (and the layout refused) when it holds a NUL byte
  /// while the lines are judged: binary bytes are no data file.
  bool CountDataLine(std::string_view line, std::int64_t number);
  std::size_t data_lines() const { return data_lines_; }

  /// A line that is not of the layout: refuses the layout while the lines are judged, else is
  /// skipped. Whether to read on.
  bool NotInLayout(std::string_view line, std::int64_t number, std::string reason);
  /// A line of the layout that is skipped and reported all the same.
  void Skip(std::int64_t number, std::string reason);
  /// Refuses the layout at line number (0: no line).
  void Refuse(std::string_view line, std::int64_t number, std::string reason);
  bool refused() const { return refusal_.has_value(); }

  /// The refusal, or the file with every transaction ended.
  LayoutResult Finish();

 private:
  DataFormat format_;
  TransactionsBuilder builder_;
  std::vector<SkippedDataLine> skipped_;
  std::optional<LayoutRefusal> refusal_;
  std::size_t data_lines_ = 0;
};

/// The separator of a CSV layout: of ",", ";" and a tab, the one outside quotes most often on
/// the first non-blank line that holds any (ties in that order); "," when none does.
char SeparatorOf(std::string_view text);

/// Whether the first non-blank line, split at separator, reads as a header while detecting: a
/// line follows it and none of its fields is a field of the judged lines after it (a basket's
/// items recur, column names do not). The refusal when not.
std::optional<LayoutRefusal> NoHeader(std::string_view text, char separator);

// The readers of the layouts. detecting: the layout is being guessed, and a text that merely
// can be read as it is not enough (a header must look like one).
LayoutResult ReadTable(std::string_view text, const DataReadOptions& options, bool detecting);
LayoutResult ReadBasket(std::string_view text);
LayoutResult ReadSingle(std::string_view text, bool detecting);
LayoutResult ReadSpmf(std::string_view text);

constexpr std::string_view kOpenQuote = "a quoted field does not end (or text follows its quote)";
constexpr std::string_view kNoLine = "the text has no line that is not blank";

}  // namespace quorvel::rules
