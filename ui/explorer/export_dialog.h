#pragma once

#include <QString>
#include <optional>

#include "rule_writers.h"

class QWidget;

namespace quorvel::ui {

/// Where and how to export the explorer's table.
struct ExportTarget {
  QString path;
  rules::Format format = rules::Format::Csv;
};

/// The explorer's export dialog. Tests answer it without a real dialog.
class ExportDialog {
 public:
  virtual ~ExportDialog() = default;
  /// Asks for a file and a format; nothing when the user cancels.
  virtual std::optional<ExportTarget> Ask(QWidget* parent) = 0;
};

/// The modal file dialog with a CSV, TSV, JSON and text entry; the entry chosen (or the name's
/// extension) gives the format and a missing extension is added.
class FileExportDialog : public ExportDialog {
 public:
  std::optional<ExportTarget> Ask(QWidget* parent) override;

 private:
  QString last_path_;
};

}  // namespace quorvel::ui
