#pragma once

#include <QString>
#include <optional>

#include "rule_writers.h"
#include "tool_writers.h"

class QWidget;

namespace quorvel::ui {

/// Where and how to export the explorer's table.
struct ExportTarget {
  QString path;
  rules::Format format = rules::Format::Csv;
  /// The rules as that tool writes its rule file, in place of format.
  std::optional<rules::ToolFormat> tool_format = std::nullopt;
};

/// What the table holds: the rules of one file, which every format can carry, or a comparison's
/// records, which only the record formats can.
enum class Exported { Rules, Comparison };

/// The explorer's export dialog. Tests answer it without a real dialog.
class ExportDialog {
 public:
  virtual ~ExportDialog() = default;
  /// Asks for a file and a format for what; nothing when the user cancels.
  virtual std::optional<ExportTarget> Ask(QWidget* parent, Exported what) = 0;
};

/// The modal file dialog with a CSV, TSV, JSON and text entry, and for rules an entry per tool's
/// rule file; the entry chosen (or the name's extension) gives the format and a missing
/// extension is added.
class FileExportDialog : public ExportDialog {
 public:
  std::optional<ExportTarget> Ask(QWidget* parent, Exported what) override;

 private:
  QString last_path_;
  QString last_filter_;  ///< several entries share an extension: the one chosen last
};

}  // namespace quorvel::ui
