#include "line_buffer.h"

#include <cstring>

namespace quorvel {

namespace {
constexpr std::string_view kLineBreak = "\r\n";
}

LineBuffer::LineBuffer() { ResetIndex(); }

void LineBuffer::ResetIndex() {
  starts_.assign(1, 0);
  ++generation_;
}

bool LineBuffer::EndsWithLineBreak() const {
  return text_.size() >= 2 && text_[text_.size() - 2] == '\r' && text_.back() == '\n';
}

// Records the pieces that begin after every CR LF from offset on. Appends never join a CR of the
// old text with an LF of the new one, so scanning only the new part is enough.
void LineBuffer::IndexFrom(std::size_t offset) {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  std::size_t i = offset;
  while (i + 1 < size) {
    const void* hit = std::memchr(data + i, '\r', size - 1 - i);
    if (!hit) break;
    i = static_cast<const char*>(hit) - data;
    if (data[i + 1] == '\n') {
      starts_.push_back(i + 2);
      i += 2;
    } else {
      ++i;
    }
  }
}

void LineBuffer::SetText(std::string_view text) {
  std::string normalised;
  normalised.reserve(text.size() + 2);
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    normalised.append(text.substr(run, i - run));
    normalised += kLineBreak;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    run = i + 1;
  }
  normalised.append(text.substr(run));
  text_ = std::move(normalised);
  ResetIndex();
  IndexFrom(0);
}

std::size_t LineBuffer::Count() const {
  const std::size_t pieces = starts_.size();
  return starts_.back() == text_.size() ? pieces - 1 : pieces;
}

std::string_view LineBuffer::Line(std::int64_t i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= starts_.size()) return {};
  const std::size_t index = static_cast<std::size_t>(i);
  const std::size_t begin = starts_[index];
  const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 2 : text_.size();
  return std::string_view(text_).substr(begin, end - begin);
}

void LineBuffer::Add(std::string_view s) {
  const std::size_t old_size = text_.size();
  if (text_.empty() || EndsWithLineBreak()) {
    text_ += s;
    text_ += kLineBreak;
  } else {
    text_ += kLineBreak;
    text_ += s;
  }
  IndexFrom(old_size);
}

void LineBuffer::Clear() {
  text_.clear();
  ResetIndex();
}

void LineBuffer::AssignSplit(std::string_view text, char separator) {
  // Assign adds every piece behind a line break of its own, so the text becomes the pieces
  // joined by CR LF, followed by one CR LF.
  std::string joined;
  joined.reserve(text.size() + text.size() / 4 + 2);
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) break;
    joined.append(text.substr(begin, end - begin));
    joined += kLineBreak;
    begin = end + 1;
  }
  joined.append(text.substr(begin));
  joined += kLineBreak;
  text_ = std::move(joined);
  ResetIndex();
  IndexFrom(0);
}

std::string LineBuffer::TakeText() {
  std::string text = std::move(text_);
  Clear();
  return text;
}

}  // namespace quorvel
