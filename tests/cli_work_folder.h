#pragma once

// The fixture of the command-line suites: a fresh folder per test for the program's input and
// output files, removed afterwards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace quorvel::test_support {

class CliWorkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() /
           ("quorvel_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  /// Runs quorvel-cli with args, input on its standard input.
  CliRun Run(const std::vector<std::string>& args, const std::string& input = "") {
    WriteFile(dir_ / "in", input);
    return RunCli(dir_, args, dir_ / "in");
  }
  /// Writes a log into the folder; its path.
  std::string WriteLog(const std::string& content) {
    WriteFile(dir_ / "log.rules", content);
    return (dir_ / "log.rules").string();
  }

  std::filesystem::path dir_;
};

}  // namespace quorvel::test_support
