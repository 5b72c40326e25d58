#pragma once

#include <QString>
#include <optional>
#include <string_view>

class QWidget;

namespace quorvel::ui {

/// The file-save dialog that both "Save" buttons share. Tests answer it without a real dialog.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  /// Asks for the name to save under, proposing `proposed`; nothing when the user cancels.
  virtual std::optional<QString> AskFileName(QWidget* parent, const QString& proposed) = 0;
};

/// The modal file dialog: "Text Files (*.txt)", no default suffix; it asks before it lets the
/// user choose an existing file, as the platform's save dialogs do.
class FileSaveDialog : public SaveDialog {
 public:
  std::optional<QString> AskFileName(QWidget* parent, const QString& proposed) override;
};

/// Writes bytes as the whole content of the file, replacing it. The file is written beside its
/// final name and renamed over it, so a failed save leaves an existing file as it was and no
/// partial file. Raises QuorvelError: "Cannot create file "<full path>". <reason>" when the file
/// cannot be created, "Stream write error" when writing fails.
void WriteTextFile(const QString& path, std::string_view bytes);

}  // namespace quorvel::ui
