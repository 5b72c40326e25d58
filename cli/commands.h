#pragma once

#include <string>
#include <string_view>

#include "arguments.h"
#include "line_writer.h"

namespace quorvel::cli {

/// How a command ended: the exit code and, when it failed, the message for standard error.
struct Outcome {
  int exit_code = 0;
  std::string error;
};

/// Runs the metadata analysis on the log, then the command's query, writing what the command
/// prints to out. Help and version are not run here.
Outcome RunCommand(const Options& options, std::string log, LineWriter& out);

}  // namespace quorvel::cli
