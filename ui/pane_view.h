#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "line_buffer.h"

class QPlainTextEdit;

namespace quorvel::ui {

/// Buffer bytes (UTF-8, CR LF) as widget text ("\n").
QString ToWidgetText(std::string_view bytes);
/// Widget text as buffer bytes; the buffer turns "\n" into CR LF.
std::string ToBufferBytes(const QString& text);

/// Keeps one text pane in step with the LineBuffer it presents. The buffer is the truth while a
/// command runs; the widget is where the user edits between commands.
///
/// A buffer only grows at its end while its Generation() stays the same, so a widget that showed
/// the text of one generation needs only the new tail. A hidden pane is left alone until it is
/// shown. During a run a visible pane may show a preview of the last lines of a huge buffer;
/// the exact text follows when the command ends.
class PaneView : public QObject {
 public:
  enum class Sync {
    kExact,    ///< the widget shows the whole text (at the end of a command)
    kPreview,  ///< a large text may be cut to its last kPreviewLines lines (during a run)
  };

  static constexpr std::size_t kPreviewLines = 2000;

  PaneView(QPlainTextEdit* widget, LineBuffer& buffer);

  /// Copies the widget's text into the buffer when it changed since the last sync (the user
  /// typed or pasted, or code set the widget's text), calling step now and then on a long text.
  void PullEdits(const std::function<void()>& step);
  /// Brings the widget up to the buffer's text, when the pane is not hidden.
  void Show(Sync sync);

  QPlainTextEdit* widget() const { return widget_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsHidden() const;
  /// Byte offset of the first of the last kPreviewLines lines; 0 for a shorter text.
  std::size_t PreviewStart() const;
  void ShowText(std::string_view text, bool preview);
  void AppendTail(std::string_view tail);
  void MarkShown();
  void FollowEnd();

  QPlainTextEdit* widget_;
  LineBuffer& buffer_;
  std::uint64_t generation_;  ///< generation of the buffer text the widget shows
  std::size_t shown_size_;    ///< bytes of that text the widget shows (its end, in a preview)
  bool preview_ = false;      ///< the widget shows only the end of the text
  bool edited_ = false;       ///< the widget's text changed since the last sync
  bool updating_ = false;     ///< the widget's text is being changed from the buffer
};

}  // namespace quorvel::ui
