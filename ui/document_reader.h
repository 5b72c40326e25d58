#pragma once

#include <QObject>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <string>

class QTextDocument;

namespace quorvel::ui {

/// Copies the text of a pane's document as UTF-8 bytes (lines ending in LF), a slice of blocks
/// at a time from the event loop, so that reading a pasted log of a million lines never stops
/// the window for long. An edit of the document while it reads starts the reading over.
class DocumentReader : public QObject {
 public:
  using Done = std::function<void(std::string bytes)>;

  explicit DocumentReader(QObject* parent = nullptr);

  /// Reads document and calls done with its text; a read in progress is abandoned.
  void Start(const QTextDocument* document, Done done);
  void Cancel();
  bool IsReading() const { return timer_.isActive(); }
  /// Blocks read so far and blocks in the document, for a progress display.
  int BlocksRead() const { return blocks_read_; }
  int BlockCount() const;

 private:
  void ReadSlice();
  void Restart();

  QPointer<const QTextDocument> document_;
  QMetaObject::Connection change_;
  Done done_;
  QTimer timer_;
  QTextBlock block_;
  int blocks_read_ = 0;
  std::string bytes_;
};

}  // namespace quorvel::ui
