#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "line_buffer.h"

namespace quorvel::cli {

/// Writes lines, each ended by "\n", to a file in large blocks: a million-line pane goes out in
/// a few writes rather than one per line.
class LineWriter {
 public:
  explicit LineWriter(std::FILE* file) : file_(file) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter() { Flush(); }

  void WriteLine(std::string_view line);
  /// Every line of buffer from line `from` on.
  void WriteLines(const LineBuffer& buffer, std::size_t from = 0);
  void WriteText(std::string_view text);
  /// Writes what is pending; false when any write so far failed.
  bool Flush();

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  std::FILE* file_;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace quorvel::cli
