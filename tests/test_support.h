#pragma once

// What the suites share (GoogleTest and QtTest alike): the fixture logs under data/
// (QUORVEL_TEST_DATA), reading and writing files, the lines of a pane, and the two-rule log of the
// worked examples.

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "line_buffer.h"
#include "metadata.h"
#include "work_tables.h"
#include "workspace.h"

namespace quorvel::test_support {

using Strings = std::vector<std::string>;

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

/// The path of a file under tests/data.
inline std::string FixturePath(std::string_view name) {
  return std::string(QUORVEL_TEST_DATA) + "/" + std::string(name);
}

/// The bytes of a file under tests/data; a missing fixture throws, which fails the test.
inline std::string ReadFixture(std::string_view name) {
  const std::string path = FixturePath(name);
  if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("no fixture " + path);
  return ReadFile(path);
}

/// The lines of a pane from line `from` on.
inline Strings LinesOf(const LineBuffer& buffer, std::size_t from = 0) {
  Strings lines;
  for (std::size_t i = from; i < buffer.Count(); ++i)
    lines.push_back(buffer.Get(static_cast<std::int64_t>(i)));
  return lines;
}

/// The texts of a list, up to its first free slot.
inline Strings ListTexts(const Workspace& ws, const TextColumn& column) {
  Strings texts;
  for (std::size_t s = 0; s < column.ListLength(); ++s)
    texts.emplace_back(ws.tables.pool.View(column[s]));
  return texts;
}

/// The two-rule log of the worked examples, one rule per line.
inline constexpr std::string_view kRule0 = "1. a=x b=y 4 => c=z 3 conf:(0.75)";
inline constexpr std::string_view kRule1 = "2. b=y 5 => a=x 4 conf:(0.8)";
inline std::string TwoRuleLog() {
  return std::string(kRule0) + "\n" + std::string(kRule1) + "\n";
}
/// The same log with CR LF line breaks, as a pane holds it.
inline constexpr const char* kTwoRules =
    "1. a=x b=y 4 => c=z 3 conf:(0.75)\r\n2. b=y 5 => a=x 4 conf:(0.8)\r\n";

/// Puts log into Memo_input and runs the metadata analysis on it.
inline void Analyse(Workspace& ws, std::string_view log) {
  ws.Memo_input.SetText(log);
  GenerateMetadata(ws);
}

/// A name for a case of a parameterised test, made of its text: every byte that is not a letter
/// or a digit becomes "_", and the case's number follows, so that names stay unique.
inline std::string CaseName(std::size_t index, std::string_view text) {
  std::string name;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    name += (std::isalnum(byte) && byte < 0x80) ? c : '_';
  }
  return (name.empty() ? "empty" : name) + "_" + std::to_string(index);
}

/// Where two texts part, line by line: the first differing line of each with its number, and
/// the line counts. Empty when they are equal.
inline std::string LineDiff(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  const auto split = [](const std::string& text) {
    Strings lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
      lines.push_back(text.substr(begin, end + 1 - begin));
    if (begin < text.size()) lines.push_back(text.substr(begin) + "<no final line break>");
    return lines;
  };
  const Strings want = split(expected);
  const Strings got = split(actual);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  std::ostringstream diff;
  diff << "first difference at line " << i + 1 << " (expected " << want.size() << " lines, got "
       << got.size() << ")\n";
  diff << "- " << (i < want.size() ? want[i] : "<end>\n");
  diff << "+ " << (i < got.size() ? got[i] : "<end>\n");
  return diff.str();
}

}  // namespace quorvel::test_support
