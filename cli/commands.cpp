#include "commands.h"

#include <exception>

#include "char_frequency.h"
#include "errors.h"
#include "item_filter.h"
#include "metadata.h"
#include "occurrence_index.h"
#include "support_ratio.h"
#include "workspace.h"

namespace quorvel::cli {

namespace {

/// The command line always writes "." as the decimal separator.
constexpr char kDecimalSeparator = '.';

Outcome Failure(const std::exception& error) {
  return {1, ErrorReportText(error.what())};
}

/// What a command prints is all that its run has to leave behind.
RunOutputs OutputsOf(const Options& options) {
  RunOutputs read{.ranked_lists = false,
                  .index = false,
                  .index_lines = false,
                  .token_lines = false,
                  .consequence_list = false,
                  .token_tables = false};
  switch (options.command) {
    case Command::Metadata:
      read.ranked_lists = true;
      read.index = read.index_lines = options.index;
      break;
    case Command::Filter:
      // The side lists and their ranking; the searched item's index entries follow on their own
      // (IndexItem), rather than the entries of every ranked name.
      read.ranked_lists = true;
      break;
    case Command::Ratio:
      read.token_lines = true;
      break;
    default:
      read.consequence_list = true;
      break;
  }
  return read;
}

Outcome Metadata(Workspace& ws, const Options& options, LineWriter& out) {
  const bool with_index = options.index;
  Outcome outcome;
  try {
    GenerateMetadata(ws, OutputsOf(options));
  } catch (const std::exception& error) {
    outcome = Failure(error);
  }
  out.WriteLines(ws.memo_result);
  if (with_index) {
    out.WriteLines(ws.Memo_DELETEME);
    out.WriteLines(ws.Memo_DELETEME2);
  }
  return outcome;
}

/// Runs the query on emptied output panes, so what it appends is all they hold; the leading
/// separator line of memo_result is left out.
Outcome Query(Workspace& ws, const Options& options, LineWriter& out) {
  ws.memo_result.Clear();
  ws.memo_sRules.Clear();
  Outcome outcome;
  try {
    switch (options.command) {
      case Command::Filter:
        FilterItem(ws, options.item, options.premise, options.consequence);
        break;
      case Command::Ratio:
        SupportRatio(ws, options.dataset_size, kDecimalSeparator);
        break;
      default:
        if (!CharFrequency(ws, options.min_count)) outcome = {1, kRunSomethingFirst};
        break;
    }
  } catch (const std::exception& error) {
    outcome = Failure(error);
  }
  out.WriteLines(ws.memo_sRules);
  out.WriteLines(ws.memo_result, 1);
  return outcome;
}

}  // namespace

Outcome RunCommand(const Options& options, std::string log, LineWriter& out) {
  Workspace ws;
  ws.Memo_input.AdoptText(std::move(log));
  if (options.command == Command::Metadata) return Metadata(ws, options, out);
  try {
    GenerateMetadata(ws, OutputsOf(options));
    if (options.command == Command::Filter)
      IndexItem(ws, options.item, options.premise, options.consequence);
  } catch (const std::exception& error) {
    return Failure(error);
  }
  return Query(ws, options, out);
}

}  // namespace quorvel::cli
