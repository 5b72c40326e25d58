#include "document_reader.h"

#include <QElapsedTimer>
#include <QTextDocument>

#include "pane_view.h"

namespace quorvel::ui {

namespace {
/// Time one slice may take before the window processes its events again.
constexpr qint64 kSliceMs = 12;
constexpr int kBlocksPerClockRead = 256;
}  // namespace

DocumentReader::DocumentReader(QObject* parent) : QObject(parent) {
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &DocumentReader::ReadSlice);
}

void DocumentReader::Start(const QTextDocument* document, Done done) {
  Cancel();
  document_ = document;
  done_ = std::move(done);
  change_ = connect(document, &QTextDocument::contentsChanged, this, &DocumentReader::Restart);
  Restart();
}

void DocumentReader::Cancel() {
  timer_.stop();
  disconnect(change_);
  bytes_ = std::string();
  block_ = QTextBlock();
  blocks_read_ = 0;
}

int DocumentReader::BlockCount() const {
  return document_ ? document_->blockCount() : 0;
}

void DocumentReader::Restart() {
  if (!document_) return Cancel();
  bytes_.clear();
  bytes_.reserve(static_cast<std::size_t>(document_->characterCount()) * 11 / 10);
  block_ = document_->begin();
  blocks_read_ = 0;
  timer_.start();
}

void DocumentReader::ReadSlice() {
  if (!document_) return Cancel();
  QElapsedTimer clock;
  clock.start();
  int until_clock = kBlocksPerClockRead;
  while (block_.isValid()) {
    if (blocks_read_++ > 0) bytes_ += '\n';
    AppendBlockBytes(block_, bytes_);
    block_ = block_.next();
    if (--until_clock == 0) {
      if (clock.elapsed() >= kSliceMs) return;
      until_clock = kBlocksPerClockRead;
    }
  }
  std::string bytes = std::move(bytes_);
  Done done = std::move(done_);
  Cancel();
  done(std::move(bytes));
}

}  // namespace quorvel::ui
