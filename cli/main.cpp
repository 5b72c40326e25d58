/*
 * Turns the command line into one command run and an exit code: 0 for success, 2 for a command
 * line that cannot run, otherwise the code of the failure, such as 1 for an unreadable log. Help
 * and version only print text; diff reads its own two files, while the other commands get the
 * log's text from here. A command that returns or throws leaves an Outcome, whose error is printed
 * last, after the output has been flushed.
 */
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "diff_command.h"
#include "errors.h"
#include "line_writer.h"
#include "log_reader.h"
#include "memory_policy.h"
#include "record_commands.h"

namespace {

int PrintError(const std::string& message, const std::string& usage, int exit_code) {
  std::fprintf(stderr, "%s\n", message.c_str());
  if (!usage.empty()) std::fprintf(stderr, "%s\n", usage.c_str());
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvel::cli;
  quorvel::ApplyMemoryPolicy(quorvel::Program::kCommandLine);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto parsed = ParseArguments(args);
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    return PrintError(error->message, error->usage, 2);
  }
  const Options& options = std::get<Options>(parsed);
  // Options::log defaults to "-", so without this test help and version could be refused at a
  // terminal although they read no log.
  const bool runs_on_a_log =
      options.command != Command::Help && options.command != Command::Version;
  // A log typed at a terminal is not what anyone means: without LOG, say how to give one.
  const bool reads_stdin = options.command == Command::Diff
                               ? options.diff.old_log == "-" || options.diff.new_log == "-"
                               : options.log == "-";
  if (runs_on_a_log && reads_stdin && isatty(STDIN_FILENO)) {
    return PrintError("quorvel-cli: no LOG given and standard input is a terminal",
                      UsageLine(options.command), 2);
  }

  LineWriter out(stdout);
  Outcome outcome;
  if (options.command == Command::Help) {
    out.WriteText(HelpText());
  } else if (options.command == Command::Version) {
    out.WriteText(VersionText());
  } else if (options.command == Command::Diff) {
    try {
      // Local to the try block, so its destructor writes the pending reports before the final
      // error message reaches stderr.
      LineWriter errors(stderr);
      outcome = RunDiffCommand(options.diff, out, errors);
    } catch (const std::exception& error) {  // out of memory, most likely
      outcome = {1, quorvel::ErrorReportText(error.what())};
    }
  } else {
    std::string log;
    try {
      log = ReadLog(options.log);
    } catch (const std::exception& error) {
      // An unreadable log ends here with the plain message, whereas exceptions from the command
      // itself go through ErrorReportText below.
      return PrintError(std::string("quorvel-cli: ") + error.what(), "", 1);
    }
    try {
      if (options.command == Command::Rules || options.command == Command::Items ||
          options.command == Command::Pairs || options.command == Command::Groups) {
        LineWriter errors(stderr);
        outcome = RunRecordCommand(options, std::move(log), out, errors);
      } else {
        outcome = RunCommand(options, std::move(log), out);
      }
    } catch (const std::exception& error) {  // out of memory, most likely
      outcome = {1, quorvel::ErrorReportText(error.what())};
    }
  }
  // What was printed goes out before the error message.
  if (!out.Flush()) {
    // A failed write takes precedence over the command's own outcome, whose error is then not
    // printed.
    return PrintError("quorvel-cli: cannot write the output", "", 1);
  }
  if (outcome.exit_code != 0) {
    return PrintError("quorvel-cli: " + outcome.error, "", outcome.exit_code);
  }
  return 0;
}
