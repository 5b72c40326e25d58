#include "save_file.h"

#include <QFile>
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
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

namespace {

[[noreturn]] void CannotCreate(const QString& path, const QString& reason) {
  const QString message = QStringLiteral("Cannot create file \"%1\". %2")
                              .arg(QFileInfo(path).absoluteFilePath(), reason);
  throw QuorvelError(message.toStdString());
}

// A device or a pipe is written where it is: replacing it by a file, as the write through a
// temporary file would, destroys it.
void WriteInPlace(const QString& path, std::string_view bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    CannotCreate(path, file.errorString());
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(bytes.data(), size) != size || !file.flush()) {
    throw QuorvelError("Stream write error");
  }
}

}  // namespace

void WriteTextFile(const QString& path, std::string_view bytes) {
  const QFileInfo info(path);
  if (info.exists() && !info.isFile() && !info.isDir()) {
    WriteInPlace(path, bytes);
    return;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) CannotCreate(path, CreateFailureReason(path, file));
  const auto size = static_cast<qint64>(bytes.size());
  if (file.write(bytes.data(), size) != size || !file.commit()) {
    throw QuorvelError("Stream write error");
  }
}

}  // namespace quorvel::ui
