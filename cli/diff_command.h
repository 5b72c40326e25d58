#pragma once

#include "arguments.h"
#include "commands.h"
#include "line_writer.h"

namespace quorvel::cli {

/// Runs diff: reads both rule files, reports the lines that are not rules and the duplicated
/// rules to errors, writes the chosen records to out and the summary to errors (or, for the
/// text format, as the first line of out).
Outcome RunDiffCommand(const DiffOptions& options, LineWriter& out, LineWriter& errors);

}  // namespace quorvel::cli
