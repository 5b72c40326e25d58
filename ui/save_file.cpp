#include "save_file.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include "errors.h"

namespace quorvel::ui {

std::optional<QString> FileSaveDialog::AskFileName(QWidget* parent, const QString& proposed) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Text Files (*.txt)"));
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void WriteTextFile(const QString& path, std::string_view bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    const QString message = QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(QFileInfo(path).absoluteFilePath(), file.errorString());
    throw QuorvelError(message.toStdString());
  }
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(bytes.data(), size) != size || !file.commit()) {
    throw QuorvelError("Stream write error");
  }
}

}  // namespace quorvel::ui
