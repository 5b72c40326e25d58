#pragma once

// What the explorer's parts write into its status bar: numbers grouped as "12,345" whatever the
// locale, counts with their noun, the status message, and the report of a failed job.

#include <QString>
#include <cstddef>
#include <string_view>

class QLabel;
class QMainWindow;

namespace quorvel::ui {

struct JobOutcome;

/// The status bar's labels that the parts write; the window lays them out.
struct StatusLabels {
  QLabel* count = nullptr;      ///< "12,345 of 1,000,000 rules"
  QLabel* size = nullptr;       ///< "N = 1,000, implied by 300 rules"
  QLabel* filters = nullptr;    ///< "filters on · Clear", while the filters hide rules
  QLabel* bad_lines = nullptr;  ///< a link that lists the lines not read as rules
};

/// "12,345"
QString Grouped(std::size_t n);
/// "1 rule", "2 rules", "12,345 rules": a count with its noun in the number it takes.
QString Counted(std::size_t n, const QString& one, const QString& many);
QString RuleCount(std::size_t n);
QString FromBytes(std::string_view bytes);
/// The rules of one file, e.g. "a.rules" (the input pane's have no name).
QString RulesName(const QString& file_name);

void ShowStatus(QMainWindow* window, const QString& text);
/// Reports a failed job's message (the status line cleared); false for any other outcome.
bool ReportedFailure(QMainWindow* window, const JobOutcome& outcome);

}  // namespace quorvel::ui
