/*
 * Turns counts, names and bytes into text for display and reports failed jobs.
 */
#include "explorer_status.h"

#include <QLocale>
#include <QMainWindow>
#include <QObject>
#include <QStatusBar>

#include "messages.h"
#include "worker.h"

namespace quorvel::ui {

QString Grouped(std::size_t n) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(n));
}

QString Counted(std::size_t n, const QString& one, const QString& many) {
  // Only 1 takes the singular, so an empty table reads "0 rules".
  return Grouped(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString RuleCount(std::size_t n) {
  return Counted(n, QObject::tr("rule"), QObject::tr("rules"));
}

QString FromBytes(std::string_view bytes) {
  // The length is passed along because a string_view need not end in a zero byte.
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString RulesName(const QString& file_name) {
  return file_name.isEmpty() ? QObject::tr("the input pane") : file_name;
}

void ShowStatus(QMainWindow* window, const QString& text) {
  window->statusBar()->showMessage(text);
}

bool ReportedFailure(QMainWindow* window, const JobOutcome& outcome) {
  // Any other outcome returns here before the status line is touched.
  if (outcome.kind != JobOutcome::Kind::kFailed) return false;
  ShowStatus(window, QString());
  ShowErrorReport(window, outcome.message.toStdString());
  return true;
}

}  // namespace quorvel::ui
