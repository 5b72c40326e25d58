#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "line_buffer.h"
#include "work_tables.h"
#include "workspace.h"

namespace quorvel::testing {

inline std::vector<std::string> Lines(const LineBuffer& b) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < b.Count(); ++i) lines.push_back(b.Get(static_cast<std::int64_t>(i)));
  return lines;
}

/// The texts of a list, up to its first free slot.
inline std::vector<std::string> ListTexts(const Workspace& ws, const TextColumn& column) {
  std::vector<std::string> texts;
  for (std::size_t s = 0; s < column.ListLength(); ++s)
    texts.emplace_back(ws.tables.pool.View(column[s]));
  return texts;
}

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

/// The two-rule log of the tokenizer's worked example.
inline constexpr const char* kTwoRules =
    "1. a=x b=y 4 => c=z 3 conf:(0.75)\r\n2. b=y 5 => a=x 4 conf:(0.8)\r\n";

using Strings = std::vector<std::string>;

}  // namespace quorvel::testing
