#include "save_file.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "errors.h"

namespace quorvel::ui {

namespace {

// QSaveFile checks a folder and a read-only file itself and words them in its own way; the
// message gives the system's description for those, as for every other failure.
QString CreateFailureReason(const QString& path, const QSaveFile& file) {
  const QFileInfo info(path);
  if (info.isDir()) return QString::fromLocal8Bit(std::strerror(EISDIR));
  if (info.exists() && !info.isWritable()) return QString::fromLocal8Bit(std::strerror(EACCES));
  return file.errorString();
}

}  // namespace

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
    const QString message =
        QStringLiteral("Cannot create file \"%1\". %2")
            .arg(QFileInfo(path).absoluteFilePath(), CreateFailureReason(path, file));
    throw QuorvelError(message.toStdString());
  }
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(bytes.data(), size) != size || !file.commit()) {
    throw QuorvelError("Stream write error");
  }
}

}  // namespace quorvel::ui
