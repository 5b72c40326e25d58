#include "export_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace quorvel::ui {

std::optional<ExportTarget> FileExportDialog::Ask(QWidget* parent) {
  const QString csv = QObject::tr("CSV files (*.csv)");
  const QString json = QObject::tr("JSON files (*.json)");
  QString filter = last_path_.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? json : csv;
  QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Export rules"), last_path_,
                                              csv + QStringLiteral(";;") + json, &filter);
  if (path.isEmpty()) return std::nullopt;
  const QString suffix = QFileInfo(path).suffix().toLower();
  ExportTarget target{path, rules::Format::Csv};
  if (suffix == QLatin1String("json")) {
    target.format = rules::Format::Json;
  } else if (suffix != QLatin1String("csv")) {
    target.format = filter == json ? rules::Format::Json : rules::Format::Csv;
    target.path +=
        target.format == rules::Format::Json ? QStringLiteral(".json") : QStringLiteral(".csv");
  }
  last_path_ = target.path;
  return target;
}

}  // namespace quorvel::ui
