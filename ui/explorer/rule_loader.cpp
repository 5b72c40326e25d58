#include "rule_loader.h"

#include <QFileInfo>
#include <QMainWindow>
#include <algorithm>
#include <stdexcept>
#include <variant>

#include "consequence_counts.h"
#include "explorer_status.h"
#include "log_file.h"
#include "messages.h"

namespace quorvel::ui {

namespace {

/// How many of the lines not read as rules the list names.
constexpr std::size_t kListedBadLines = 200;

/// True when text holds nothing but blanks and line ends.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

/// Why a log that holds no rule is not shown: it would replace the rules shown with none. A
/// file is named as the reader's messages name it; without a path the log is the input pane's.
std::string NoRuleMessage(bool blank, const std::vector<rules::BadLine>& bad_lines,
                          const QString& path) {
  const std::string source =
      path.isEmpty() ? std::string("The input pane")
                     : "Cannot load \"" + QFileInfo(path).absoluteFilePath().toStdString() + "\":";
  if (blank) {
    return path.isEmpty() ? source +
                                " holds no rule: it is empty (paste a rule log into it, or "
                                "open a rule file)"
                          : source + " it is empty";
  }
  std::string message = source + (path.isEmpty() ? " holds no rule" : " it holds no rule");
  if (bad_lines.empty()) return message;
  message += ": line " + std::to_string(bad_lines.front().line) +
             " is not a rule: " + bad_lines.front().reason;
  if (bad_lines.size() > 1) {
    message += " (and " + std::to_string(bad_lines.size() - 1) + " more lines not read)";
  }
  return message;
}

/// Parses log into rules (on the worker): the table and its view builder, and what else the
/// parse found. The log's bytes are let go as soon as it is parsed. A log without rules leaves
/// the rules as they were; path names the file read, if any, in the error.
ParseResult Parse(SharedBytes log, const QString& path, WorkerRules& rules) {
  ReadRules read = ReadRulesOrThrow(log.bytes, path);
  log = {};
  ParseResult parsed;
  parsed.format = read.file.format;
  rules.builder.reset();
  rules.table = std::make_shared<rules::RuleTable>(std::move(read.file.table));
  rules.as_read = rules.table;
  rules.builder = std::make_unique<ViewBuilder>(*rules.table);
  parsed.instances = rules.table->dataset_size;
  parsed.size_from = rules.table->dataset_size_from;
  if (!parsed.instances) {
    // Without an "Instances:" line the log's counts and printed measures may imply N.
    const rules::ImpliedSize implied =
        rules::ImpliedDatasetSize(*rules.table, rules::StatedConsequenceCounts(*rules.table));
    if (implied.size) {
      parsed.instances = implied.size;
      parsed.size_from = rules::SizeFrom::Implied;
      parsed.implied_by = implied.rules;
    }
  }
  parsed.bad_lines = read.file.bad_lines.size();
  parsed.bad_line_list = std::move(read.bad_line_list);
  return parsed;
}

}  // namespace

ReadRules ReadRulesOrThrow(std::string_view bytes, const QString& path) {
  auto read = rules::ReadRuleFile(bytes);
  if (const auto* unknown = std::get_if<rules::UnknownFormat>(&read)) {
    throw std::runtime_error(path.isEmpty() ? unknown->Message()
                                            : QFileInfo(path).fileName().toStdString() + ": " +
                                                  unknown->Message());
  }
  ReadRules result{std::get<rules::RuleFile>(std::move(read)), {}};
  if (result.file.table.empty()) {
    throw std::runtime_error(NoRuleMessage(IsBlank(bytes), result.file.bad_lines, path));
  }
  result.bad_line_list = ListBadLines(bytes, result.file.bad_lines);
  return result;
}

QStringList ListBadLines(std::string_view log, const std::vector<rules::BadLine>& bad) {
  QStringList list;
  std::size_t next = 0;
  std::int64_t line = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= log.size() && next < std::min(bad.size(), kListedBadLines); ++i) {
    const bool end = i == log.size() || log[i] == '\n' || log[i] == '\r';
    if (!end) continue;
    if (bad[next].line == line) {
      list << QStringLiteral("line %1: %2 (%3)")
                  .arg(line)
                  .arg(FromBytes(log.substr(start, i - start)), FromBytes(bad[next].reason));
      ++next;
    }
    if (i < log.size() && log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n') ++i;
    ++line;
    start = i + 1;
  }
  return list;
}

QString DatasetSizeText(std::optional<std::int64_t> size, const ParseResult& parsed) {
  if (!size) return QObject::tr("N unknown");
  QString text = QObject::tr("N = %1").arg(Grouped(static_cast<std::size_t>(*size)));
  const rules::SizeFrom from = size == parsed.instances ? parsed.size_from : rules::SizeFrom::Given;
  switch (from) {
    case rules::SizeFrom::Implied:
      return text + QObject::tr(", implied by %1")
                        .arg(RuleCount(static_cast<std::size_t>(parsed.implied_by)));
    case rules::SizeFrom::Instances:
      return text + QObject::tr(", from the log's Instances line");
    case rules::SizeFrom::File:
      return text + QObject::tr(", from the file's dataset_size");
    case rules::SizeFrom::Supports:
      return text + QObject::tr(", from count / support");
    case rules::SizeFrom::Data:
      return text + QObject::tr(", from the data (%1)").arg(parsed.data_file);
    case rules::SizeFrom::Given:
    case rules::SizeFrom::None:
      break;
  }
  return text + QObject::tr(", given");
}

RuleLoader::RuleLoader(QMainWindow* window, ExplorerJobs& jobs) : window_(window), jobs_(jobs) {}

QString RuleLoader::Title() const {
  QString title =
      FromBytes(rules::InputFormatName(parsed_.format)) + tr(" — Rule explorer — Quorvel");
  if (!file_name_.isEmpty()) title = file_name_ + QStringLiteral(" — ") + title;
  return title;
}

// The parse and the first view are one job; the log's bytes are let go as soon as it is parsed.
void RuleLoader::Load(SharedBytes log, const QString& file_name) {
  LoadFrom(std::move(log), QString(), file_name);
}

void RuleLoader::LoadFrom(SharedBytes log, const QString& path, const QString& file_name) {
  emit started();
  given_ = true;
  ShowStatus(window_, tr("Reading the rules…"));
  jobs_.DropAhead();
  auto parsed = std::make_shared<ParseResult>();
  jobs_.worker().Post(
      this,
      [rules = jobs_.rules(), log = std::move(log), path, parsed](std::stop_token) mutable {
        *parsed = Parse(std::move(log), path, *rules);
      },
      [this, parsed, file_name](const JobOutcome& outcome) {
        if (outcome.kind == JobOutcome::Kind::kFailed) {
          jobs_.SettleViews();
          ReportedFailure(window_, outcome);
          return;
        }
        file_name_ = file_name;
        parsed_ = std::move(*parsed);
        emit loaded();
      });
  // The view follows the parse in the worker's queue; it reads the dataset size that the
  // parse found, once it is in the filter bar.
  jobs_.ExpectView();
}

void RuleLoader::OpenFile(const QString& path) {
  ++opening_;
  ShowStatus(window_, tr("Reading %1…").arg(path));
  emit busyChanged();
  auto bytes = std::make_shared<std::string>();
  jobs_.worker().Post(
      this, [path, bytes](std::stop_token stop) { *bytes = ReadLogFile(path, stop); },
      [this, bytes, path](const JobOutcome& outcome) {
        --opening_;
        emit busyChanged();
        if (outcome.kind == JobOutcome::Kind::kCompleted) {
          LoadFrom(SharedBytes::Own(std::move(*bytes)), path, QFileInfo(path).fileName());
          return;
        }
        ShowStatus(window_, QString());
        if (outcome.kind == JobOutcome::Kind::kFailed) {
          ShowErrorReport(window_, outcome.message.toStdString());
          emit openFailed(outcome.message);
        }
      });
}

}  // namespace quorvel::ui
