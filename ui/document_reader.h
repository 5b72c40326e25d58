#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QTextDocument;

namespace quorvel::ui {

/// Hands the text of a pane's document on in pieces of a few million characters, a few pieces
/// at a time from the event loop, so that reading a pasted log of a million lines never stops
/// the window for long and the receiver (the worker) can convert each piece while the next is
/// read. Pieces hold the document's raw characters: lines end in U+2029 (the paragraph
/// separator); see AppendPieceBytes. An edit of the document while it reads starts the reading
/// over, with a new begin.
class DocumentReader : public QObject {
 public:
  struct Receiver {
    std::function<void()> begin;               ///< a new reading starts: forget earlier pieces
    std::function<void(QString piece)> piece;  ///< the next piece of the text
    std::function<void()> end;                 ///< every piece has been handed on
  };

  explicit DocumentReader(QObject* parent = nullptr);

  /// Reads document into receiver; a reading in progress is abandoned.
  void Start(const QTextDocument* document, Receiver receiver);
  void Cancel();
  bool IsReading() const { return timer_.isActive(); }
  /// Characters read so far and in the whole text, for a progress display.
  int CharactersRead() const { return position_; }
  int CharacterCount() const;

 private:
  void ReadSlice();
  void Restart();

  QPointer<const QTextDocument> document_;
  QMetaObject::Connection change_;
  Receiver receiver_;
  QTimer timer_;
  int position_ = 0;
};

/// Appends a piece of a document's raw text as UTF-8, line and paragraph separators as LF.
void AppendPieceBytes(QString piece, std::string& bytes);

}  // namespace quorvel::ui
