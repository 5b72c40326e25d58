#include "query_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "char_frequency.h"
#include "errors.h"
#include "fuzz_checks.h"
#include "item_filter.h"
#include "support_ratio.h"

namespace quorvel::fuzz {

namespace {

constexpr std::size_t kFilterOutputLimit = std::size_t{16} << 20;

/// Line i of the log; empty for a rule number that names no line (a marker such as "&-1").
std::string_view LineAt(const Views& lines, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < lines.size() ? lines[i] : std::string_view();
}

/// Bytes the filter copies: every matching entry copies its whole rule line.
std::size_t FilterOutputSize(bool premise, bool consequence, const ReferenceRun& reference,
                             const std::string& item) {
  std::size_t bytes = 0;
  for (const auto* index : {premise ? &reference.premise.index : nullptr,
                            consequence ? &reference.consequence.index : nullptr}) {
    if (!index) continue;
    for (const ReferenceEntry& e : *index)
      if (e.item == item) bytes += LineAt(reference.InputLines(), e.line).size() + 2;
  }
  return bytes;
}

}  // namespace

std::string RankedName(const Workspace& ws, std::uint8_t pick) {
  const RankedTable& side = pick & 128 ? ws.tables.cons_ranked : ws.tables.prem_ranked;
  const std::size_t names = side.names.ListLength();
  if (names == 0) return "";
  return std::string(ws.tables.pool.View(side.names[(pick & 127) % names]));
}

void CheckFilter(Workspace& ws, const std::string& item, bool premise, bool consequence,
                 const ReferenceRun& reference) {
  // One long rule that holds an item many times makes the copy quadratic in the line's length
  // (32000 copies of a 64 KB line); such inputs are left out here.
  if (FilterOutputSize(premise, consequence, reference, item) > kFilterOutputLimit) return;
  PaneText rules{ws.memo_sRules.GetText()};
  PaneText result{ws.memo_result.GetText()};
  try {
    FilterItem(ws, item, premise, consequence);
  } catch (const std::exception&) {
    Violation("the item filter raised an error");
  }
  std::int32_t matches = 0;
  auto scan = [&](const char* header, const std::vector<ReferenceEntry>& index) {
    rules.Add(header + ("\"" + item + "\"="));
    for (const ReferenceEntry& e : index) {
      if (e.item != item) continue;
      rules.Add(LineAt(reference.InputLines(), e.line));
      ++matches;
    }
  };
  if (premise) scan("=Premisses with ", reference.premise.index);
  if (consequence) scan("=Consequences with ", reference.consequence.index);
  result.Add("");
  result.Add("Lines with \"" + item + "\": " + std::to_string(matches));
  Require(ws.memo_sRules.GetText() == rules.text, "the filter copies the matching rule lines");
  Require(ws.memo_result.GetText() == result.text, "the filter adds its count line");
}

namespace {

/// The general format: round trip within 15 significant digits, no trailing zeros, fixed
/// notation from 1E-4 up to below 1E15.
void CheckGeneralFormat(double value, std::string text, char separator) {
  Require(!text.empty(), "a ratio is printed");
  if (value == 0) return Require(text == "0", "zero prints as 0");
  const std::size_t e = text.find('E');
  const std::string_view mantissa = std::string_view(text).substr(0, e);
  const std::size_t at = mantissa.find(separator);
  if (at != std::string::npos) {
    Require(mantissa.back() != '0', "a ratio has no trailing zeros");
    text[at] = '.';
  }
  for (const char c : text)
    Require((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'E', "a ratio is a number");
  char* end = nullptr;
  const double back = std::strtod(text.c_str(), &end);
  Require(end == text.c_str() + text.size(), "a ratio reads back whole");
  Require(std::fabs(back - value) <= 1e-14 * std::fabs(value), "a ratio keeps 15 digits");
  const double magnitude = std::fabs(value);
  if (magnitude > 1.0001e-4 && magnitude < 0.9999e15) Require(e == std::string::npos, "fixed form");
  if (magnitude < 0.9999e-4 || magnitude > 1.0001e15) Require(e != std::string::npos, "E form");
}

/// Non-overlapping occurrences of pattern in text, from the left: the plain count that the
/// character frequency's one pass over the bytes must agree with.
std::int32_t CountOccurrences(std::string_view pattern, std::string_view text) {
  if (pattern.empty() || text.empty()) return 0;
  std::int64_t found = 0;
  for (std::size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, at + pattern.size()))
    ++found;
  return static_cast<std::int32_t>(std::min<std::int64_t>(found, INT32_MAX));
}

/// A ratio the support ratio prints: a support count of the consequence side over the dataset
/// size, with the rule it stands in.
struct RuleRatio {
  std::int32_t rule;
  double value;
};

/// Every support count of the consequence side over dataset_size, in order; on a size of 0, the
/// error the first count's division raises instead, and the ratios before it.
std::vector<RuleRatio> ExpectedRatios(const ReferenceRun& reference, std::int32_t dataset_size,
                                      std::optional<std::string>& error) {
  std::vector<RuleRatio> ratios;
  ratios.reserve(reference.consequence.Tokens().size());
  std::int32_t rule = -1;
  for (const std::string_view t : reference.consequence.Tokens()) {
    if (IsMarker(t)) rule = *ReferenceStrToInt(std::string_view(t).substr(1));
    if (!IsSupportCount(t)) continue;
    const auto count = ReferenceStrToInt(t);
    if (!count) continue;
    if (dataset_size == 0) {
      error = *count == 0 ? "Invalid floating point operation" : "Floating point division by zero";
      break;
    }
    ratios.push_back({rule, static_cast<double>(*count) / dataset_size});
  }
  return ratios;
}

/// The lines the support ratio appends: a blank line, its header, then each rule's line with its
/// first ratio, whose general format is checked on the way.
void AddRatioLines(PaneText& result, const std::vector<RuleRatio>& ratios, char decimal_separator,
                   const ReferenceRun& reference) {
  result.Add("");
  result.Add("=Freq. Confidence=");
  std::int32_t last = -1;
  std::string line;
  for (const RuleRatio& r : ratios) {
    if (r.rule == last) continue;
    const std::string text = FormatGeneral(r.value, decimal_separator);
    CheckGeneralFormat(r.value, text, decimal_separator);
    line.assign(LineAt(reference.InputLines(), r.rule)).append(" RC: ").append(text);
    result.Add(line);
    last = r.rule;
  }
}

}  // namespace

void CheckSupportRatio(Workspace& ws, std::string_view dataset_size_text, char decimal_separator,
                       const ReferenceRun& reference) {
  const std::string before = ws.memo_result.GetText();
  std::optional<std::string> raised;
  try {
    SupportRatio(ws, dataset_size_text, decimal_separator);
  } catch (const QuorvelError& error) {
    raised = error.what();
  } catch (const std::exception&) {
    Violation("the support ratio raised an unexpected error");
  }

  // What the scan of the token lines should give.
  std::optional<std::string> expected_error;
  PaneText result{before};
  const auto dataset_size = ReferenceStrToInt(dataset_size_text);
  if (!dataset_size) {
    expected_error = "'" + std::string(dataset_size_text) + "' is not a valid integer value";
  } else {
    const std::vector<RuleRatio> ratios = ExpectedRatios(reference, *dataset_size, expected_error);
    AddRatioLines(result, ratios, decimal_separator, reference);
  }
  // what() is a C string: a message holding a NUL byte reads up to it.
  if (expected_error) expected_error->resize(std::strlen(expected_error->c_str()));
  Require(raised == expected_error, "the support ratio fails exactly when it should");
  Require(ws.memo_result.GetText() == (raised ? before : result.text),
          "the support ratio adds one line per rule, or nothing on an error");
}

void CheckCharFrequency(Workspace& ws, std::string_view threshold_text) {
  PaneText result{ws.memo_result.GetText()};
  bool converted = false;
  try {
    converted = CharFrequency(ws, threshold_text);
  } catch (const std::exception&) {
    Violation("the character frequency let an error out");
  }
  const auto threshold = ReferenceStrToInt(threshold_text);
  Require(converted == threshold.has_value(), "the character frequency fails on a bad threshold");
  result.Add("");
  result.Add("=Char frequences=");
  if (threshold) {
    for (int c = 'A'; c <= 'z'; ++c) {
      const std::string character(1, static_cast<char>(c));
      const std::int32_t count = CountOccurrences(character, ws.memo_temp.GetText());
      if (count > *threshold) result.Add(character + ":" + std::to_string(count));
    }
  }
  Require(ws.memo_result.GetText() == result.text, "the character lines are as counted");
}

}  // namespace quorvel::fuzz
