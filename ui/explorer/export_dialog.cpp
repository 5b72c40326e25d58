#include "export_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <array>

namespace quorvel::ui {

namespace {

struct FormatEntry {
  rules::Format format;
  QString filter;
  QString suffix;
};

std::array<FormatEntry, 4> Entries() {
  return {{{rules::Format::Csv, QObject::tr("CSV files (*.csv)"), QStringLiteral("csv")},
           {rules::Format::Tsv, QObject::tr("TSV files (*.tsv)"), QStringLiteral("tsv")},
           {rules::Format::Json, QObject::tr("JSON files (*.json)"), QStringLiteral("json")},
           {rules::Format::Text, QObject::tr("Text tables (*.txt)"), QStringLiteral("txt")}}};
}

}  // namespace

std::optional<ExportTarget> FileExportDialog::Ask(QWidget* parent) {
  const std::array<FormatEntry, 4> entries = Entries();
  QStringList filters;
  QString filter = entries.front().filter;
  for (const FormatEntry& entry : entries) {
    filters << entry.filter;
    if (QFileInfo(last_path_).suffix().toLower() == entry.suffix) filter = entry.filter;
  }
  QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Export rules"), last_path_,
                                              filters.join(QStringLiteral(";;")), &filter);
  if (path.isEmpty()) return std::nullopt;
  // The name's extension gives the format; without a known one the chosen entry does, and its
  // extension is added.
  const QString suffix = QFileInfo(path).suffix().toLower();
  const auto by_suffix =
      std::find_if(entries.begin(), entries.end(),
                   [&](const FormatEntry& entry) { return entry.suffix == suffix; });
  ExportTarget target{path, rules::Format::Csv};
  if (by_suffix != entries.end()) {
    target.format = by_suffix->format;
  } else {
    const auto chosen = std::find_if(entries.begin(), entries.end(), [&](const FormatEntry& entry) {
      return entry.filter == filter;
    });
    const FormatEntry& entry = chosen != entries.end() ? *chosen : entries.front();
    target.format = entry.format;
    target.path += QLatin1Char('.') + entry.suffix;
  }
  last_path_ = target.path;
  return target;
}

}  // namespace quorvel::ui
