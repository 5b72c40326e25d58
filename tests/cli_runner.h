#pragma once

// Runs the built quorvel-cli (QUORVEL_CLI) as a user would, through the shell, and collects what
// it printed.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "line_buffer.h"
#include "test_support.h"

namespace quorvel::test_support {

struct CliRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuoted(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

/// The lines of a pane as the command line prints them.
inline std::string Printed(const LineBuffer& pane) {
  std::string text;
  for (std::size_t i = 0; i < pane.Count(); ++i) text += pane.Get(i) + "\n";
  return text;
}

/// Runs quorvel-cli with args and the file stdin as its standard input; its output goes through
/// files in dir.
inline CliRun RunCli(const std::filesystem::path& dir, const std::vector<std::string>& args,
                     const std::filesystem::path& stdin_file) {
  std::string command = ShellQuoted(QUORVEL_CLI);
  for (const auto& arg : args) command += " " + ShellQuoted(arg);
  command += " <" + ShellQuoted(stdin_file.string()) + " >" + ShellQuoted((dir / "out").string()) +
             " 2>" + ShellQuoted((dir / "err").string());
  const int status = std::system(command.c_str());
  CliRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(dir / "out");
  run.err = ReadFile(dir / "err");
  return run;
}

}  // namespace quorvel::test_support
