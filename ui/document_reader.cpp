#include "document_reader.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <string>

namespace quorvel::ui {

namespace {
/// Time one slice may take before the window processes its events again.
constexpr qint64 kSliceMs = 8;
/// Characters per piece: copying one takes a millisecond or two.
constexpr int kPieceCharacters = 1 << 20;
}  // namespace

DocumentReader::DocumentReader(QObject* parent) : QObject(parent) {
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &DocumentReader::ReadSlice);
}

void DocumentReader::Start(const QTextDocument* document, Receiver receiver) {
  Cancel();
  document_ = document;
  receiver_ = std::move(receiver);
  change_ = connect(document, &QTextDocument::contentsChanged, this, &DocumentReader::Restart);
  Restart();
}

void DocumentReader::Cancel() {
  timer_.stop();
  disconnect(change_);
  position_ = 0;
}

int DocumentReader::CharacterCount() const {
  // The document ends in a paragraph separator of its own that is no part of the text.
  return document_ ? document_->characterCount() - 1 : 0;
}

void DocumentReader::Restart() {
  if (!document_) return Cancel();
  position_ = 0;
  receiver_.begin();
  timer_.start();
}

void DocumentReader::ReadSlice() {
  if (!document_) return Cancel();
  QElapsedTimer clock;
  clock.start();
  const int size = CharacterCount();
  QTextCursor cursor(const_cast<QTextDocument*>(document_.data()));
  while (position_ < size && clock.elapsed() < kSliceMs) {
    int end = std::min(size, position_ + kPieceCharacters);
    // A piece never ends between the two halves of a surrogate pair.
    if (end < size && document_->characterAt(end - 1).isHighSurrogate()) --end;
    cursor.setPosition(position_);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    receiver_.piece(cursor.selectedText());
    position_ = end;
  }
  if (position_ < size) return;
  Receiver receiver = std::move(receiver_);
  Cancel();
  receiver.end();
}

void AppendPieceBytes(QString piece, std::string& bytes) {
  piece.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  piece.replace(QChar::LineSeparator, QLatin1Char('\n'));
  const QByteArray utf8 = piece.toUtf8();
  bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace quorvel::ui
