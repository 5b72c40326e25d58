#pragma once

#include <string>

#include "arguments.h"
#include "commands.h"
#include "line_writer.h"

namespace quorvel::cli {

/// Runs rules or items: reads the log's rule records, reports the lines that hold "==>" but
/// are not rules to errors (one line each), and writes the chosen records to out.
Outcome RunRecordCommand(const Options& options, std::string log, LineWriter& out,
                         LineWriter& errors);

}  // namespace quorvel::cli
