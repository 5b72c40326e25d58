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
//   byte 2: dataset-size text length (low 4 bits); bit 4 leaves the token tables out of the run
//   byte 3: threshold text length (low 3 bits); bits 3 to 7 leave out of the run what nobody is
//           to read, as the command line does: the ranked lists, the index, the index lines,
//           the token lines and the consequence list (the queries run on what is left; without
//           the index, the filter runs on the searched item's entries, as on the command line)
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

#include "fuzz_checks.h"
#include "metadata.h"
#include "occurrence_index.h"
#include "query_checks.h"
#include "reference_run.h"
#include "table_invariants.h"
#include "workspace.h"

namespace quorvel::fuzz {
namespace {

constexpr std::size_t kSecondRunLines = 64;

// The tables' starting size. Small: every input of more than a few dozen lines makes the tables
// grow, and the ranking sorts a few hundred slots instead of 40000; a second build keeps the
// product's size.
#ifndef QUORVEL_FUZZ_TABLE_SLOTS
#define QUORVEL_FUZZ_TABLE_SLOTS 64
#endif
constexpr std::size_t kTableSlots = QUORVEL_FUZZ_TABLE_SLOTS;

struct FuzzInput {
  bool premise = false;
  bool consequence = false;
  bool result_before = false;
  bool second_run = false;
  bool filter_ranked_name = false;
  bool edit_input = false;
  bool build_deferred = false;  ///< build what the run left for later, as a window's command does
  char decimal_separator = '.';
  std::uint8_t filter_pick = 0;
  RunOutputs outputs;
  bool full_run = true;
  std::string_view filter, dataset_size, threshold, result_text, log;
};

FuzzInput SplitInput(const std::uint8_t* data, std::size_t size) {
  InputParts<5> parts(data, size);
  const std::uint8_t flags = parts.Header(0);
  FuzzInput in;
  in.premise = flags & 1;
  in.consequence = flags & 2;
  in.result_before = flags & 4;
  in.second_run = flags & 8;
  in.filter_ranked_name = flags & 16;
  in.decimal_separator = flags & 32 ? ',' : '.';
  in.edit_input = flags & 64;
  in.filter_pick = parts.Header(1);
  if (!in.filter_ranked_name) in.filter = parts.Take(parts.Header(1));
  in.dataset_size = parts.Take(parts.Header(2) & 15);
  const std::uint8_t left_out = parts.Header(3);
  in.threshold = parts.Take(left_out & 7);
  in.full_run = (parts.Header(2) & 16) == 0 && (left_out & 0xF8) == 0;
  in.build_deferred = parts.Header(2) & 32;
  in.outputs = {.ranked_lists = !(left_out & 8),
                .index = !(left_out & 16),
                .index_lines = !(left_out & 32),
                .token_lines = !(left_out & 64),
                .consequence_list = !(left_out & 128),
                .token_tables = !(parts.Header(2) & 16)};
  if (in.result_before) in.result_text = parts.Take(parts.Header(4));
  in.log = parts.Rest();
  return in;
}

/// What ws holds once the outputs that a run of outputs left for later are built.
RunOutputs WithDeferred(RunOutputs outputs) {
  if (outputs.ranked_lists || outputs.index || outputs.index_lines)
    outputs.index = outputs.index_lines = outputs.token_lines = outputs.token_tables =
        outputs.consequence_list = true;
  return outputs;
}

/// One metadata run on ws, checked against its invariants and the reference run as far as the
/// run's outputs go. With build_deferred, what the run left for later is built first, after
/// edit (if any) changed the input pane, and checked too. Returns what ws now holds in built.
ReferenceRun RunMetadata(Workspace& ws, std::string_view log, RunOutputs& built,
                         bool build_deferred = false, bool edit = false) {
  const std::string result_before = ws.memo_result.GetText();
  const std::string premise_lines = ws.Memo_DELETEME.GetText();
  const std::string consequence_lines = ws.Memo_DELETEME2.GetText();
  try {
    GenerateMetadata(ws, built);
    if (build_deferred) {
      // What the run left is built from the log it analysed, whatever the input pane holds.
      if (edit) ws.Memo_input.SetText("edited\n");
      BuildAllDeferred(ws);
      if (edit) ws.Memo_input.SetText(log);
      built = WithDeferred(built);
    }
  } catch (const std::exception&) {
    Violation("the metadata run raised an error");
  }
  CheckTables(ws, built);
  ReferenceRun reference = RunReference(log, result_before, ws.tables.starting_slots);
  CheckAgainstReference(ws, reference, premise_lines, consequence_lines, built);
  return reference;
}

std::string FilterText(const Workspace& ws, const FuzzInput& in) {
  return in.filter_ranked_name ? RankedName(ws, in.filter_pick) : std::string(in.filter);
}

}  // namespace
}  // namespace quorvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::fuzz;
  const FuzzInput in = SplitInput(data, size);
  quorvel::Workspace ws(nullptr, kTableSlots);
  // Every other input runs with two threads wherever the run can, however small its log.
  ws.parallel_from_bytes = size % 2 == 0 ? 0 : quorvel::Workspace::kParallelFromBytes;
  ws.Memo_input.SetText(in.log);
  if (in.result_before) ws.memo_result.SetText(in.result_text);

  quorvel::RunOutputs built = in.outputs;
  const ReferenceRun reference = RunMetadata(ws, in.log, built, in.build_deferred, in.edit_input);
  if (in.edit_input) ws.Memo_input.SetText("edited\n");
  const std::string item = FilterText(ws, in);
  if (!built.index && (built.ranked_lists || built.index_lines)) {
    // As the command line's filter does: the ranked lists, then the searched item's entries.
    IndexItem(ws, item, in.premise, in.consequence);
    CheckItemIndex(ws, item, in.premise, in.consequence, reference);
    CheckFilter(ws, item, in.premise, in.consequence, reference);
  } else if (built.index) {
    CheckFilter(ws, item, in.premise, in.consequence, reference);
  }
  if (built.token_lines) CheckSupportRatio(ws, in.dataset_size, in.decimal_separator, reference);
  if (built.consequence_list) CheckCharFrequency(ws, in.threshold);
  // A second run over what the first left; kept to smaller logs so every input stays quick.
  if (in.second_run && in.full_run && reference.InputLines().size() <= kSecondRunLines) {
    if (in.edit_input) ws.Memo_input.SetText(in.log);
    quorvel::RunOutputs all;
    RunMetadata(ws, in.log, all);
  }
  return 0;
}
