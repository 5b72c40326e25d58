#include "line_buffer.h"

#include <algorithm>
#include <cstring>

#include "byte_scan.h"
#include "errors.h"
#include "huge_pages.h"

namespace quorvel {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

bool Within(std::string_view text, const std::string& storage) {
  return !text.empty() && text.data() >= storage.data() &&
         text.data() < storage.data() + storage.size();
}

}  // namespace

LineBuffer::LineBuffer() {
  ResetIndex();
}

void LineBuffer::ResetIndex() {
  starts_.assign(1, 0);
  ++generation_;
}

void LineBuffer::CheckCapacity(std::size_t size) const {
  if (size > kCapacity) throw QuorvelError("Text exceeds memo capacity");
}

bool LineBuffer::EndsWithLineBreak() const {
  return text_.size() >= 2 && text_[text_.size() - 2] == '\r' && text_.back() == '\n';
}

// Records the pieces that begin after every CR LF from offset on. Appends never join a CR of the
// old text with an LF of the new one, so scanning only the new part is enough.
void LineBuffer::IndexFrom(std::size_t offset) {
  const char* data = text_.data();
  ForEachCharOf(data, offset + 1, text_.size(), '\n', '\n', [&](std::size_t i) {
    if (data[i - 1] == '\r') starts_.push_back(static_cast<Offset>(i + 1));
  });
}

void LineBuffer::SetText(std::string_view text) {
  if (Within(text, text_)) {
    const std::string copy(text);
    SetText(copy);
    return;
  }
  const std::size_t breaks = CountCharsOf(text.data(), text.size(), '\r', '\n');
  CheckCapacity(text.size() + breaks);
  text_.clear();
  ReserveLarge(text_, text.size() + breaks + 2);
  ResetIndex();
  ReserveLarge(starts_, breaks + 2);
  // Every line break becomes CR LF, and these are then the only CR LF pairs of the text.
  std::size_t run = 0;  // start of the characters not yet copied
  ForEachCharOf(text.data(), 0, text.size(), '\r', '\n', [&](std::size_t i) {
    if (i < run) return;  // the LF of a CR LF pair, taken with its CR
    text_.append(text.substr(run, i - run));
    text_ += kLineBreak;
    starts_.push_back(static_cast<Offset>(text_.size()));
    run = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
  });
  text_.append(text.substr(run));
}

void LineBuffer::AdoptText(std::string&& text) {
  // Lone CRs and LFs each grow by one character; CR LF pairs stay.
  std::size_t lone = 0;
  std::size_t breaks = 0;
  const std::size_t size = text.size();
  ForEachCharOf(text.data(), 0, size, '\r', '\n', [&](std::size_t i) {
    const bool pair_cr = text[i] == '\r' && i + 1 < size && text[i + 1] == '\n';
    const bool pair_lf = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
    if (!pair_lf) ++breaks;
    if (!pair_cr && !pair_lf) ++lone;
  });
  if (text.capacity() < size + lone || size + lone > kCapacity) {
    SetText(std::string_view(text));
    return;
  }
  text_ = std::move(text);
  ResetIndex();
  ReserveLarge(starts_, breaks + 1);
  if (lone == 0) {
    IndexFrom(0);
    return;
  }
  // The line starts, in the text as it will be: every lone break before a line start moves it one
  // character on. Then the runs between lone breaks move, from the last one back, by the number of
  // lone breaks before them.
  std::vector<Offset> lone_at;  // offsets of the lone breaks in the text as it is
  ReserveLarge(lone_at, lone);
  const char* data = text_.data();
  ForEachCharOf(data, 0, size, '\r', '\n', [&](std::size_t i) {
    const bool pair_cr = data[i] == '\r' && i + 1 < size && data[i + 1] == '\n';
    const bool pair_lf = data[i] == '\n' && i > 0 && data[i - 1] == '\r';
    if (pair_lf) {
      starts_.push_back(static_cast<Offset>(i + 1 + lone_at.size()));
    } else if (!pair_cr) {
      lone_at.push_back(static_cast<Offset>(i));
      starts_.push_back(static_cast<Offset>(i + 1 + lone_at.size()));
    }
  });
  text_.resize(size + lone);
  char* out = text_.data();
  std::size_t end = size;  // the characters [lone_at[k] + 1, end) move by k + 1
  for (std::size_t k = lone; k-- > 0;) {
    const std::size_t at = lone_at[k];
    std::memmove(out + at + 1 + k + 1, out + at + 1, end - at - 1);
    out[at + k] = '\r';
    out[at + k + 1] = '\n';
    end = at;
  }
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
  CheckCapacity(text_.size() + s.size() + 2);
  if (Within(s, text_)) {
    const std::string copy(s);
    Add(copy);
    return;
  }
  const std::size_t old_size = text_.size();
  // Grow as the string would (doubling), but through ReserveLarge: a pane that takes a million
  // lines one by one grows to hundreds of megabytes.
  if (old_size + s.size() + 2 > text_.capacity())
    ReserveLarge(text_, std::max(2 * text_.capacity(), old_size + s.size() + 2));
  if (starts_.size() == starts_.capacity()) ReserveLarge(starts_, 2 * starts_.capacity() + 16);
  const bool closed = text_.empty() || EndsWithLineBreak();
  if (closed) {
    text_ += s;
    text_ += kLineBreak;
  } else {
    text_ += kLineBreak;
    text_ += s;
  }
  // Without a CR in s the only new line is the one the added break starts.
  if (s.find('\r') == std::string_view::npos)
    starts_.push_back(static_cast<Offset>(closed ? text_.size() : old_size + 2));
  else
    IndexFrom(old_size);
}

void LineBuffer::Clear() {
  // Panes are emptied when their content is done with; give the storage back rather than hold
  // a large text's worth of memory for a small one.
  std::string().swap(text_);
  std::vector<Offset>().swap(starts_);
  ResetIndex();
}

void LineBuffer::ClearKeepingStorage() {
  text_.clear();
  ResetIndex();
}

bool LineBuffer::HasOnlyLineBreakPairs() const {
  return CountCharsOf(text_.data(), text_.size(), '\r', '\n') == 2 * (starts_.size() - 1);
}

void LineBuffer::Reserve(std::size_t bytes, std::size_t lines) {
  ReserveLarge(text_, text_.size() + bytes);
  ReserveLarge(starts_, starts_.size() + lines);
}

// Assign adds every piece behind a line break of its own, so the text becomes the pieces joined
// by CR LF, followed by one CR LF.
void LineBuffer::AssignSplit(std::string_view text, char separator) {
  if (text.data() == text_.data() && text.size() == text_.size()) {
    SplitInPlace(separator);
    return;
  }
  JoinPieces(text, separator, separator, 1);
}

// The second split cuts the pieces of the first at its separator too and adds one more CR LF.
void LineBuffer::AssignSplitTwice(std::string_view text, char first, char second) {
  JoinPieces(text, first, second, 2);
}

void LineBuffer::JoinPieces(std::string_view text, char first, char second,
                            std::size_t breaks_after) {
  if (Within(text, text_)) {
    const std::string copy(text);
    JoinPieces(copy, first, second, breaks_after);
    return;
  }
  const std::size_t separators = CountCharsOf(text.data(), text.size(), first, second);
  const std::size_t new_size = text.size() + separators + 2 * breaks_after;
  CheckCapacity(new_size);
  text_.clear();
  ReserveLarge(text_, new_size);
  std::size_t begin = 0;
  ForEachCharOf(text.data(), 0, text.size(), first, second, [&](std::size_t end) {
    text_.append(text.substr(begin, end - begin));
    text_ += kLineBreak;
    begin = end + 1;
  });
  text_.append(text.substr(begin));
  for (std::size_t b = 0; b < breaks_after; ++b) text_ += kLineBreak;
  ResetIndex();
  ReserveLarge(starts_, separators + 2 * breaks_after + 1);
  IndexFrom(0);
}

// The same as AssignSplit of the buffer's own text, widening it from the back so that no second
// copy of a large text is needed.
void LineBuffer::SplitInPlace(char separator) {
  const std::size_t separators = CountCharsOf(text_.data(), text_.size(), separator, separator);
  const std::size_t old_size = text_.size();
  const std::size_t new_size = old_size + separators + 2;
  CheckCapacity(new_size);
  ReserveLarge(text_, new_size);
  text_.resize(new_size);
  char* data = text_.data();
  std::size_t to = new_size - 2;
  data[to] = '\r';
  data[to + 1] = '\n';
  for (std::size_t from = old_size; from-- > 0;) {
    if (data[from] == separator) {
      data[--to] = '\n';
      data[--to] = '\r';
    } else {
      data[--to] = data[from];
    }
  }
  ResetIndex();
  ReserveLarge(starts_, separators + 2);
  IndexFrom(0);
}

}  // namespace quorvel
