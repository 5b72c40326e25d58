/*
 * Keeps the state of one attempt to read a text as a given layout, and makes two guesses about CSV
 * text before or beside it. A reader passes each data line to CountDataLine first, because the
 * count kept there decides whether NotInLayout ends the attempt or only records a skip. Finish
 * then turns the state into a file or a refusal. SeparatorOf and NoHeader keep no state and scan
 * the text themselves, stopping as soon as the answer is known.
 */
#include "layout_reading.h"

#include <array>
#include <unordered_set>
#include <vector>

#include "delimited_fields.h"
#include "text_lines.h"

namespace quorvel::rules {

bool LayoutReading::CountDataLine(std::string_view line, std::int64_t number) {
  ++data_lines_;
  // The count already includes this line, so the 1000th is still judged; from the 1001st on a NUL
  // byte passes here.
  if (data_lines_ > kJudgedLines || line.find('\0') == std::string_view::npos) return true;
  Refuse(line, number, "a NUL byte: not a text file");
  return false;
}

bool LayoutReading::NotInLayout(std::string_view line, std::int64_t number, std::string reason) {
  if (data_lines_ <= kJudgedLines) {
    Refuse(line, number, std::move(reason));
    return false;
  }
  Skip(number, std::move(reason));
  return true;
}

void LayoutReading::Skip(std::int64_t number, std::string reason) {
  skipped_.push_back({static_cast<std::size_t>(number), std::move(reason)});
}

void LayoutReading::Refuse(std::string_view line, std::int64_t number, std::string reason) {
  refusal_ = LayoutRefusal{static_cast<std::size_t>(number), std::string(line), std::move(reason)};
}

// A refusal wins over anything already built or skipped. Members are moved out, so this is the
// last call on the object.
LayoutResult LayoutReading::Finish() {
  if (refusal_) return std::move(*refusal_);
  DataFile file;
  file.format = format_;
  file.transactions = builder_.Finish();
  file.skipped = std::move(skipped_);
  return file;
}

char SeparatorOf(std::string_view text) {
  constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
  char chosen = ',';
  std::size_t judged = 0;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t) {
    if (TrimSpace(line).empty()) return true;
    std::array<std::size_t, 3> counts{};
    bool quoted = false;
    for (const char c : line) {
      // A doubled quote flips the state twice and so stays inside the field. In a;b;"1,5" the
      // semicolon counts 2 and the comma 0.
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      for (std::size_t s = 0; s < kSeparators.size(); ++s) counts[s] += c == kSeparators[s];
    }
    std::size_t best = 0;
    for (std::size_t s = 1; s < counts.size(); ++s) {
      if (counts[s] > counts[best]) best = s;
    }
    if (counts[best] > 0) {
      chosen = kSeparators[best];
      return false;
    }
    return ++judged < kJudgedLines;
  });
  return chosen;
}

std::optional<LayoutRefusal> NoHeader(std::string_view text, char separator) {
  DelimitedFields fields;
  std::vector<std::string> names;
  std::unordered_set<std::string_view> header;
  std::optional<NumberedLine> first;
  std::optional<LayoutRefusal> refusal;
  bool unsplit_first = false;
  std::size_t judged = 0;
  ForEachTextLine(text, [&](std::string_view line, std::int64_t number) {
    if (TrimSpace(line).empty()) return true;
    ++judged;
    if (!fields.Split(line, separator)) {
      // The reader refuses such a line; a first line that does not split is judged no further.
      unsplit_first = !first;
      // An unsplit first line ends the scan with no refusal; a later one still counts as a line
      // after the header.
      return !unsplit_first && judged < kJudgedLines;
    }
    if (!first) {
      first = NumberedLine{line, number};
      for (const std::string_view field : fields.fields()) {
        const std::string_view name = TrimSpace(field);
        if (!name.empty()) names.emplace_back(name);
      }
      // The set views the strings in names, so it is filled only once names has stopped growing: a
      // reallocation would leave the views dangling.
      header.insert(names.begin(), names.end());
      return true;
    }
    for (const std::string_view field : fields.fields()) {
      const std::string_view value = TrimSpace(field);
      // Empty names were left out above, so empty fields never count as a recurrence.
      if (header.count(value) == 0) continue;
      refusal =
          LayoutRefusal{static_cast<std::size_t>(number), std::string(line),
                        "\"" + std::string(value) + "\" of line " + std::to_string(first->number) +
                            " occurs again: that line is no header"};
      return false;
    }
    return judged < kJudgedLines;
  });
  if (refusal || unsplit_first) return refusal;
  if (!first) return LayoutRefusal{0, {}, std::string(kNoLine)};
  if (judged <= 1) {
    return LayoutRefusal{static_cast<std::size_t>(first->number), std::string(first->text),
                         "no line follows the header"};
  }
  return std::nullopt;
}

}  // namespace quorvel::rules
