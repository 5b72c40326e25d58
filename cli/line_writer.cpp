/*
 * Collects output in pending_ and hands it to the file once a full block of 1 MiB has gathered or
 * Flush is called.
 */
#include "line_writer.h"

namespace quorvel::cli {

void LineWriter::WriteText(std::string_view text) {
  pending_.append(text);
  if (pending_.size() >= kBlockSize) Flush();
}

void LineWriter::WriteLine(std::string_view line) {
  pending_.append(line);
  pending_.push_back('\n');
  if (pending_.size() >= kBlockSize) Flush();
}

void LineWriter::WriteLines(const LineBuffer& buffer, std::size_t from) {
  const std::size_t count = buffer.Count();
  for (std::size_t i = from; i < count; ++i) WriteLine(buffer.Line(static_cast<std::int64_t>(i)));
}

bool LineWriter::Flush() {
  if (!pending_.empty() && !failed_) {
    failed_ = std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size();
  }
  // Cleared even after a failure: failed_ stays set, so later text is dropped rather than piling
  // up in memory.
  pending_.clear();
  if (!failed_ && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

}  // namespace quorvel::cli
