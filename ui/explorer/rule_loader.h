#pragma once

// Reading the explorer's rules: a log given as bytes, or a file read on the worker, parsed in
// any rule format (detected from the content; a text in none is refused with each format's
// reason and the rules shown stay), the lines not read as rules, and the dataset size the log
// states or implies.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer_jobs.h"
#include "rule_formats.h"
#include "rule_table.h"
#include "shared_bytes.h"

class QMainWindow;

namespace quorvel::ui {

/// What a parse found besides the table.
struct ParseResult {
  std::optional<std::int64_t> instances;
  rules::SizeFrom size_from = rules::SizeFrom::None;
  std::int64_t implied_by = 0;  ///< rules that bound an implied size
  std::size_t bad_lines = 0;
  QStringList bad_line_list;  ///< "line N: text (why)" of the first of them
  rules::InputFormat format = rules::InputFormat::Miner;
  QString data_file;  ///< the name of the data file the counts came from (SizeFrom::Data)
};

/// A rule file read on the worker, with the lines not read as rules listed.
struct ReadRules {
  rules::RuleFile file;
  QStringList bad_line_list;
};

/// Reads bytes, the file at path's or the input pane's (an empty path), in any rule format. A
/// text in none throws each format's reason, after the file's name; a text without rules throws
/// what it holds instead (nothing, or lines that are not rules), naming the file as the
/// reader's errors do.
ReadRules ReadRulesOrThrow(std::string_view bytes, const QString& path);

/// "line N: text (why)" for the first lines not read as rules; lines end at LF, CR LF or CR,
/// as the parser reads them.
QStringList ListBadLines(std::string_view log, const std::vector<rules::BadLine>& bad);

/// "N = 1,000, implied by 4,213 rules": a view's dataset size and where it came from; a size
/// other than the log's own was given.
QString DatasetSizeText(std::optional<std::int64_t> size, const ParseResult& parsed);

class RuleLoader : public QObject {
  Q_OBJECT

 public:
  RuleLoader(QMainWindow* window, ExplorerJobs& jobs);

  /// Parses log on the worker; file_name, empty for the input pane's bytes, goes into the
  /// title. The rules' first view follows (the window is busy until it has come).
  void Load(SharedBytes log, const QString& file_name);
  /// Reads the file at path on the worker and loads it; a file that cannot be read is
  /// reported and the rules shown stay.
  void OpenFile(const QString& path);

  bool IsBusy() const { return opening_ > 0; }
  /// Whether rules were given; their parse may still run, or have failed.
  bool HasRules() const { return given_; }
  /// Of the rules loaded last: their file's name (empty for the input pane's) and what their
  /// parse found.
  const QString& FileName() const { return file_name_; }
  const ParseResult& Parsed() const { return parsed_; }
  /// "rules.csv — arules — Rule explorer — Quorvel"
  QString Title() const;

 signals:
  /// A parse is queued; an edit of the filter bar waiting to be shown is moot.
  void started();
  /// New rules are parsed; FileName and Parsed describe them.
  void loaded();
  /// A log file could not be read (after its error report).
  void openFailed(const QString& message);
  void busyChanged();

 private:
  /// Load with the path of the file the log was read from (empty for the input pane's), which
  /// the error of a log without rules names.
  void LoadFrom(SharedBytes log, const QString& path, const QString& file_name);

  QMainWindow* window_;
  ExplorerJobs& jobs_;
  bool given_ = false;
  int opening_ = 0;  ///< files being read
  QString file_name_;
  ParseResult parsed_;
};

}  // namespace quorvel::ui
