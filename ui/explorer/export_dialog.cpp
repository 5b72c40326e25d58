/*
 * Builds a list of file filters for the kind of table, runs the save dialog over it and turns the
 * answer into a path and a format. Ask preselects an entry from the remembered filter or path,
 * then settles the format from both the filter picked and the extension typed. last_path_ and
 * last_filter_ carry the outcome to the next call; a cancelled dialog leaves them as they were.
 */
#include "export_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace quorvel::ui {

namespace {

// Ask finds entries by comparing filter texts, so no two may read the same. suffix has no dot and
// is lower case, as it is compared with a lowered extension.
struct FormatEntry {
  ExportTarget format;  ///< the format only; no path
  QString filter;
  QString suffix;
};

/// The entries of what, the record formats first; a tool's entry writes its rule file.
std::vector<FormatEntry> Entries(Exported what) {
  using rules::Format;
  using rules::ToolFormat;
  // The order matters: the first entry is the fallback, and a lookup by suffix takes the first
  // match, so "txt" means the text table and not SPMF.
  std::vector<FormatEntry> entries{
      {{{}, Format::Csv, {}}, QObject::tr("CSV files (*.csv)"), QStringLiteral("csv")},
      {{{}, Format::Tsv, {}}, QObject::tr("TSV files (*.tsv)"), QStringLiteral("tsv")},
      {{{}, Format::Json, {}}, QObject::tr("JSON files (*.json)"), QStringLiteral("json")},
      {{{}, Format::Text, {}}, QObject::tr("Text tables (*.txt)"), QStringLiteral("txt")}};
  if (what == Exported::Comparison) return entries;
  const auto tool = [](ToolFormat format) { return ExportTarget{{}, Format::Csv, format}; };
  entries.insert(
      entries.end(),
      {{tool(ToolFormat::Spmf), QObject::tr("SPMF rule files (*.txt)"), QStringLiteral("txt")},
       {tool(ToolFormat::Arules), QObject::tr("R arules rules, CSV (*.csv)"),
        QStringLiteral("csv")},
       {tool(ToolFormat::Mlxtend), QObject::tr("mlxtend rules, CSV (*.csv)"),
        QStringLiteral("csv")},
       {tool(ToolFormat::Spark), QObject::tr("Spark FPGrowth rules, JSON lines (*.jsonl)"),
        QStringLiteral("jsonl")},
       {tool(ToolFormat::EfficientApriori), QObject::tr("efficient-apriori rules (*.txt)"),
        QStringLiteral("txt")}});
  return entries;
}

}  // namespace

std::optional<ExportTarget> FileExportDialog::Ask(QWidget* parent, Exported what) {
  const std::vector<FormatEntry> entries = Entries(what);
  const auto with_filter = [&](const QString& filter) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const FormatEntry& entry) { return entry.filter == filter; });
  };
  const auto with_suffix = [&](const QString& suffix) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const FormatEntry& entry) { return entry.suffix == suffix; });
  };
  // The entry of the last export, when this dialog has it; else the first of its extension.
  QString filter = entries.front().filter;
  // A comparison asked for after a tool's export does not find that filter in its shorter list;
  // the old path then decides, so an arules .csv leads to the plain CSV entry.
  if (with_filter(last_filter_) != entries.end()) {
    filter = last_filter_;
  } else if (const auto last = with_suffix(QFileInfo(last_path_).suffix().toLower());
             last != entries.end()) {
    filter = last->filter;
  }
  QStringList filters;
  for (const FormatEntry& entry : entries) filters << entry.filter;
  const QString title = what == Exported::Comparison
                            ? QObject::tr("Export the comparison's records the table shows")
                            : QObject::tr("Export the rules the table shows");
  const QString path = QFileDialog::getSaveFileName(parent, title, last_path_,
                                                    filters.join(QStringLiteral(";;")), &filter);
  if (path.isEmpty()) return std::nullopt;
  // The chosen entry stands when the name has its extension; another known extension gives
  // the first entry that has it; without one, the chosen entry's extension is added.
  const QString suffix = QFileInfo(path).suffix().toLower();
  const auto chosen_at = with_filter(filter);
  const FormatEntry& chosen = chosen_at != entries.end() ? *chosen_at : entries.front();
  const auto by_suffix = with_suffix(suffix);
  // With SPMF chosen, "a.txt" stays SPMF, "a.json" switches to JSON, and "a.v2" has no known
  // extension, so it stays SPMF and becomes "a.v2.txt" below.
  const FormatEntry& entry =
      chosen.suffix == suffix || by_suffix == entries.end() ? chosen : *by_suffix;
  ExportTarget target = entry.format;
  target.path = path;
  if (by_suffix == entries.end()) target.path += QLatin1Char('.') + entry.suffix;
  last_path_ = target.path;
  // The entry used, which a typed extension may have made another than the one picked.
  last_filter_ = entry.filter;
  return target;
}

}  // namespace quorvel::ui
