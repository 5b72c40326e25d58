// libFuzzer target: arbitrary bytes as a rule log through the metadata run and the three queries,
// with fuzzed query parameters. Every pane and table is checked after each step.
//
// Input layout: five header bytes, then the filter text, the dataset-size text, the threshold
// text and the text memo_result holds before the run (lengths from the header), then the log.
//   byte 0: bit 0 search premises, bit 1 search consequences, bit 2 memo_result holds text
//           before the run, bit 3 run the metadata again after the queries, bit 4 filter for a
//           ranked name (byte 1 picks it) instead of the filter text, bit 5 "," as decimal
//           separator, bit 6 the input pane is edited after the run (the queries still copy
//           the analysed log's lines)
//   byte 1: filter text length, or which ranked name to filter for
//   byte 2: dataset-size text length (low 4 bits)
//   byte 3: threshold text length (low 3 bits)
//   byte 4: length of the text in memo_result before the run

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "char_frequency.h"
#include "errors.h"
#include "fuzz_checks.h"
#include "item_filter.h"
#include "metadata.h"
#include "reference_run.h"
#include "support_ratio.h"
#include "table_invariants.h"
#include "workspace.h"

namespace quorvel::fuzz {
namespace {

constexpr std::size_t kSecondRunLines = 4096;
constexpr std::size_t kFilterOutputLimit = std::size_t{16} << 20;

struct FuzzInput {
  bool premise = false;
  bool consequence = false;
  bool result_before = false;
  bool second_run = false;
  bool filter_ranked_name = false;
  bool edit_input = false;
  char decimal_separator = '.';
  std::uint8_t filter_pick = 0;
  std::string_view filter, dataset_size, threshold, result_text, log;
};

FuzzInput SplitInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::uint8_t header[5] = {};
  for (std::size_t i = 0; i < sizeof header && i < size; ++i) header[i] = data[i];
  bytes.remove_prefix(std::min(sizeof header, size));
  auto take = [&bytes](std::size_t n) {
    const std::string_view piece = bytes.substr(0, n);
    bytes.remove_prefix(piece.size());
    return piece;
  };
  FuzzInput in;
  in.premise = header[0] & 1;
  in.consequence = header[0] & 2;
  in.result_before = header[0] & 4;
  in.second_run = header[0] & 8;
  in.filter_ranked_name = header[0] & 16;
  in.decimal_separator = header[0] & 32 ? ',' : '.';
  in.edit_input = header[0] & 64;
  in.filter_pick = header[1];
  if (!in.filter_ranked_name) in.filter = take(header[1]);
  in.dataset_size = take(header[2] & 15);
  in.threshold = take(header[3] & 7);
  if (in.result_before) in.result_text = take(header[4]);
  in.log = bytes;
  return in;
}

/// Line i of the log; empty for a rule number that names no line (a marker such as "&-1").
std::string_view LineAt(const Strings& lines, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < lines.size() ? std::string_view(lines[i])
                                                              : std::string_view();
}

/// One metadata run on ws, checked against its invariants and the reference run.
ReferenceRun RunMetadata(Workspace& ws, std::string_view log) {
  const std::string result_before = ws.memo_result.GetText();
  const std::string premise_lines = ws.Memo_DELETEME.GetText();
  const std::string consequence_lines = ws.Memo_DELETEME2.GetText();
  try {
    GenerateMetadata(ws);
  } catch (const std::exception&) {
    Violation("the metadata run raised an error");
  }
  CheckTables(ws);
  const ReferenceRun reference = RunReference(
      log, result_before, ws.tables.prem_ranked.counts.size(), ws.tables.cons_ranked.counts.size());
  CheckAgainstReference(ws, reference, premise_lines, consequence_lines);
  return reference;
}

std::string FilterText(const Workspace& ws, const FuzzInput& in) {
  if (!in.filter_ranked_name) return std::string(in.filter);
  const RankedTable& side = in.filter_pick & 128 ? ws.tables.cons_ranked : ws.tables.prem_ranked;
  const std::size_t names = side.names.ListLength();
  if (names == 0) return "";
  return std::string(ws.tables.pool.View(side.names[(in.filter_pick & 127) % names]));
}

/// Bytes the filter copies: every matching entry copies its whole rule line.
std::size_t FilterOutputSize(const FuzzInput& in, const ReferenceRun& reference,
                             const std::string& item) {
  std::size_t bytes = 0;
  for (const auto* index : {in.premise ? &reference.premise.index : nullptr,
                            in.consequence ? &reference.consequence.index : nullptr}) {
    if (!index) continue;
    for (const ReferenceEntry& e : *index)
      if (e.item == item) bytes += LineAt(reference.input_lines, e.line).size() + 2;
  }
  return bytes;
}

void CheckFilter(Workspace& ws, const FuzzInput& in, const ReferenceRun& reference) {
  const std::string item = FilterText(ws, in);
  // One long rule that holds an item many times makes the copy quadratic in the line's length
  // (32000 copies of a 64 KB line); such inputs are left out here.
  if (FilterOutputSize(in, reference, item) > kFilterOutputLimit) return;
  PaneText rules{ws.memo_sRules.GetText()};
  PaneText result{ws.memo_result.GetText()};
  try {
    FilterItem(ws, item, in.premise, in.consequence);
  } catch (const std::exception&) {
    Violation("the item filter raised an error");
  }
  std::int32_t matches = 0;
  auto scan = [&](const char* header, const std::vector<ReferenceEntry>& index) {
    rules.Add(header + ("\"" + item + "\"="));
    for (const ReferenceEntry& e : index) {
      if (e.item != item) continue;
      rules.Add(LineAt(reference.input_lines, e.line));
      ++matches;
    }
  };
  if (in.premise) scan("=Premisses with ", reference.premise.index);
  if (in.consequence) scan("=Consequences with ", reference.consequence.index);
  result.Add("");
  result.Add("Lines with \"" + item + "\": " + std::to_string(matches));
  Require(ws.memo_sRules.GetText() == rules.text, "the filter copies the matching rule lines");
  Require(ws.memo_result.GetText() == result.text, "the filter adds its count line");
}

/// The general format: round trip within 15 significant digits, no trailing zeros, fixed
/// notation from 1E-4 up to below 1E15.
void CheckGeneralFormat(double value, std::string text, char separator) {
  Require(!text.empty(), "a ratio is printed");
  if (value == 0) return Require(text == "0", "zero prints as 0");
  const std::size_t e = text.find('E');
  const std::string mantissa = text.substr(0, e);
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

void CheckSupportRatio(Workspace& ws, const FuzzInput& in, const ReferenceRun& reference) {
  const std::string before = ws.memo_result.GetText();
  std::optional<std::string> raised;
  try {
    SupportRatio(ws, in.dataset_size, in.decimal_separator);
  } catch (const QuorvelError& error) {
    raised = error.what();
  } catch (const std::exception&) {
    Violation("the support ratio raised an unexpected error");
  }

  // What the scan of the token lines should give.
  std::optional<std::string> expected_error;
  PaneText result{before};
  const auto dataset_size = ReferenceStrToInt(in.dataset_size);
  if (!dataset_size) {
    expected_error = "'" + std::string(in.dataset_size) + "' is not a valid integer value";
  } else {
    struct Ratio {
      std::int32_t rule;
      double value;
    };
    std::vector<Ratio> ratios;
    std::int32_t rule = -1;
    for (const std::string& t : reference.consequence.tokens) {
      if (IsMarker(t)) rule = *ReferenceStrToInt(std::string_view(t).substr(1));
      if (!IsSupportCount(t)) continue;
      const auto count = ReferenceStrToInt(t);
      if (!count) continue;
      if (*dataset_size == 0) {
        expected_error =
            *count == 0 ? "Invalid floating point operation" : "Floating point division by zero";
        break;
      }
      ratios.push_back({rule, static_cast<double>(*count) / *dataset_size});
    }
    result.Add("");
    result.Add("=Freq. Confidence=");
    std::int32_t last = -1;
    for (const Ratio& r : ratios) {
      if (r.rule == last) continue;
      const std::string text = FormatGeneral(r.value, in.decimal_separator);
      CheckGeneralFormat(r.value, text, in.decimal_separator);
      result.Add(std::string(LineAt(reference.input_lines, r.rule)) + " RC: " + text);
      last = r.rule;
    }
  }
  // what() is a C string: a message holding a NUL byte reads up to it.
  if (expected_error) expected_error->resize(std::strlen(expected_error->c_str()));
  Require(raised == expected_error, "the support ratio fails exactly when it should");
  Require(ws.memo_result.GetText() == (raised ? before : result.text),
          "the support ratio adds one line per rule, or nothing on an error");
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

void CheckCharFrequency(Workspace& ws, const FuzzInput& in) {
  PaneText result{ws.memo_result.GetText()};
  bool converted = false;
  try {
    converted = CharFrequency(ws, in.threshold);
  } catch (const std::exception&) {
    Violation("the character frequency let an error out");
  }
  const auto threshold = ReferenceStrToInt(in.threshold);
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

}  // namespace
}  // namespace quorvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::fuzz;
  const FuzzInput in = SplitInput(data, size);
  quorvel::Workspace ws;
  ws.Memo_input.SetText(in.log);
  if (in.result_before) ws.memo_result.SetText(in.result_text);

  const ReferenceRun reference = RunMetadata(ws, in.log);
  if (in.edit_input) ws.Memo_input.SetText("edited\n");
  CheckFilter(ws, in, reference);
  CheckSupportRatio(ws, in, reference);
  CheckCharFrequency(ws, in);
  // A second run over what the first left; kept to smaller logs so every input stays quick.
  if (in.second_run && reference.input_lines.size() <= kSecondRunLines) {
    if (in.edit_input) ws.Memo_input.SetText(in.log);
    RunMetadata(ws, in.log);
  }
  return 0;
}
