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

LineBuffer::LineBuffer() : content_(std::make_shared<Content>()) {
  ResetIndex();
}

LineBuffer::Content& LineBuffer::Fresh() {
  if (Shared()) content_ = std::make_shared<Content>();
  return *content_;
}

LineBuffer::Content& LineBuffer::Owned() {
  if (Shared()) content_ = std::make_shared<Content>(*content_);
  return *content_;
}

void LineBuffer::ResetIndex() {
  content_->starts.assign(1, 0);
  ++generation_;
}

void LineBuffer::CheckCapacity(std::size_t size) const {
  if (size > kCapacity) throw QuorvelError("Text exceeds memo capacity");
}

bool LineBuffer::EndsWithLineBreak() const {
  return content_->text.size() >= 2 && content_->text[content_->text.size() - 2] == '\r' &&
         content_->text.back() == '\n';
}

// Records the pieces that begin after every CR LF from offset on. Appends never join a CR of the
// old text with an LF of the new one, so scanning only the new part is enough.
void LineBuffer::IndexFrom(std::size_t offset) {
  const char* data = content_->text.data();
  ForEachCharOf(data, offset + 1, content_->text.size(), '\n', '\n', [&](std::size_t i) {
    if (data[i - 1] == '\r') content_->starts.push_back(static_cast<Offset>(i + 1));
  });
}

void LineBuffer::SetText(std::string_view text) {
  // A text that a copy shares stays with the copy while this buffer takes a new one.
  if (!Shared() && Within(text, content_->text)) {
    const std::string copy(text);
    SetText(copy);
    return;
  }
  const std::size_t breaks = CountCharsOf(text.data(), text.size(), '\r', '\n');
  CheckCapacity(text.size() + breaks);
  Fresh();
  content_->text.clear();
  ReserveLarge(content_->text, text.size() + breaks + 2);
  ResetIndex();
  ReserveLarge(content_->starts, breaks + 2);
  // Every line break becomes CR LF, and these are then the only CR LF pairs of the text.
  std::size_t run = 0;  // start of the characters not yet copied
  ForEachCharOf(text.data(), 0, text.size(), '\r', '\n', [&](std::size_t i) {
    if (i < run) return;  // the LF of a CR LF pair, taken with its CR
    content_->text.append(text.substr(run, i - run));
    content_->text += kLineBreak;
    content_->starts.push_back(static_cast<Offset>(content_->text.size()));
    run = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
  });
  content_->text.append(text.substr(run));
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
  Content& content = Fresh();
  content.text = std::move(text);
  ResetIndex();
  ReserveLarge(content.starts, breaks + 1);
  if (lone == 0) {
    IndexFrom(0);
    return;
  }
  // The line starts, in the text as it will be: every lone break before a line start moves it one
  // character on. Then the runs between lone breaks move, from the last one back, by the number of
  // lone breaks before them.
  std::vector<Offset> lone_at;  // offsets of the lone breaks in the text as it is
  ReserveLarge(lone_at, lone);
  const char* data = content.text.data();
  ForEachCharOf(data, 0, size, '\r', '\n', [&](std::size_t i) {
    const bool pair_cr = data[i] == '\r' && i + 1 < size && data[i + 1] == '\n';
    const bool pair_lf = data[i] == '\n' && i > 0 && data[i - 1] == '\r';
    if (pair_lf) {
      content.starts.push_back(static_cast<Offset>(i + 1 + lone_at.size()));
    } else if (!pair_cr) {
      lone_at.push_back(static_cast<Offset>(i));
      content.starts.push_back(static_cast<Offset>(i + 1 + lone_at.size()));
    }
  });
  content.text.resize(size + lone);
  char* out = content.text.data();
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
  const std::size_t pieces = content_->starts.size();
  return content_->starts.back() == content_->text.size() ? pieces - 1 : pieces;
}

std::string_view LineBuffer::Line(std::int64_t i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= content_->starts.size()) return {};
  const std::size_t index = static_cast<std::size_t>(i);
  const std::size_t begin = content_->starts[index];
  const std::size_t end =
      index + 1 < content_->starts.size() ? content_->starts[index + 1] - 2 : content_->text.size();
  return std::string_view(content_->text).substr(begin, end - begin);
}

void LineBuffer::Add(std::string_view s) {
  CheckCapacity(content_->text.size() + s.size() + 2);
  if (Within(s, content_->text)) {
    const std::string copy(s);
    Add(copy);
    return;
  }
  Owned();
  const std::size_t old_size = content_->text.size();
  // Grow as the string would (doubling), but through ReserveLarge: a pane that takes a million
  // lines one by one grows to hundreds of megabytes.
  if (old_size + s.size() + 2 > content_->text.capacity())
    ReserveLarge(content_->text, std::max(2 * content_->text.capacity(), old_size + s.size() + 2));
  if (content_->starts.size() == content_->starts.capacity())
    ReserveLarge(content_->starts, 2 * content_->starts.capacity() + 16);
  const bool closed = content_->text.empty() || EndsWithLineBreak();
  if (closed) {
    content_->text += s;
    content_->text += kLineBreak;
  } else {
    content_->text += kLineBreak;
    content_->text += s;
  }
  // Without a CR in s the only new line is the one the added break starts.
  if (s.find('\r') == std::string_view::npos)
    content_->starts.push_back(static_cast<Offset>(closed ? content_->text.size() : old_size + 2));
  else
    IndexFrom(old_size);
}

void LineBuffer::Clear() {
  // Panes are emptied when their content is done with; give the storage back rather than hold
  // a large text's worth of memory for a small one.
  if (Shared()) {
    content_ = std::make_shared<Content>();
  } else {
    std::string().swap(content_->text);
    std::vector<Offset>().swap(content_->starts);
  }
  ResetIndex();
}

// Appends start every line after the old end, so the lines that begin past size are the added
// ones.
void LineBuffer::CutBackTo(std::size_t size) {
  if (size >= content_->text.size()) return;
  Content& content = Owned();
  content.text.resize(size);
  while (content.starts.size() > 1 && content.starts.back() > size) content.starts.pop_back();
  ++generation_;
}

void LineBuffer::ClearKeepingStorage() {
  Fresh().text.clear();
  ResetIndex();
}

bool LineBuffer::HasOnlyLineBreakPairs() const {
  return CountCharsOf(content_->text.data(), content_->text.size(), '\r', '\n') ==
         2 * (content_->starts.size() - 1);
}

void LineBuffer::Reserve(std::size_t bytes, std::size_t lines) {
  Owned();
  ReserveLarge(content_->text, content_->text.size() + bytes);
  ReserveLarge(content_->starts, content_->starts.size() + lines);
}

// Assign adds every piece behind a line break of its own, so the text becomes the pieces joined
// by CR LF, followed by one CR LF.
void LineBuffer::AssignSplit(std::string_view text, char separator) {
  if (!Shared() && text.data() == content_->text.data() && text.size() == content_->text.size()) {
    SplitInPlace(separator);
    return;
  }
  JoinPieces(text, separator);
}

void LineBuffer::JoinPieces(std::string_view text, char separator) {
  if (!Shared() && Within(text, content_->text)) {
    const std::string copy(text);
    JoinPieces(copy, separator);
    return;
  }
  const std::size_t separators = CountCharsOf(text.data(), text.size(), separator, separator);
  const std::size_t new_size = text.size() + separators + 2;
  CheckCapacity(new_size);
  Fresh().text.clear();
  ReserveLarge(content_->text, new_size);
  std::size_t begin = 0;
  ForEachCharOf(text.data(), 0, text.size(), separator, separator, [&](std::size_t end) {
    content_->text.append(text.substr(begin, end - begin));
    content_->text += kLineBreak;
    begin = end + 1;
  });
  content_->text.append(text.substr(begin));
  content_->text += kLineBreak;
  ResetIndex();
  ReserveLarge(content_->starts, separators + 3);
  IndexFrom(0);
}

// The same as AssignSplit of the buffer's own text, widening it from the back so that no second
// copy of a large text is needed.
void LineBuffer::SplitInPlace(char separator) {
  const std::size_t separators =
      CountCharsOf(content_->text.data(), content_->text.size(), separator, separator);
  const std::size_t old_size = content_->text.size();
  const std::size_t new_size = old_size + separators + 2;
  CheckCapacity(new_size);
  ReserveLarge(content_->text, new_size);
  content_->text.resize(new_size);
  char* data = content_->text.data();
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
  ReserveLarge(content_->starts, separators + 2);
  IndexFrom(0);
}

}  // namespace quorvel
