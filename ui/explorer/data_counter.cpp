/*
 * Counts the loaded rules in a data file on the worker, then rebuilds the shown table from the
 * rules as read plus the counts at hand. The done call of CountIn stores the result under its role
 * and calls Apply, which posts the swap as a second job. Removing a file or changing the
 * adjustment goes straight to Apply, so no data file is read again for it. Jobs get shared
 * pointers to the stored counts, not the members themselves.
 */
#include "data_counter.h"

#include <QFileInfo>
#include <QMainWindow>
#include <stdexcept>

#include "data_recount.h"
#include "explorer_status.h"
#include "log_file.h"
#include "rule_view.h"

namespace quorvel::ui {

DataCounter::DataCounter(QMainWindow* window, ExplorerJobs& jobs, const RuleLoader& loader)
    : window_(window), jobs_(jobs), loader_(loader) {}

QString DataCounter::FileName(DataRole role) const {
  return Of(role) ? Of(role)->file_name : QString();
}

void DataCounter::SetCounting(bool counting) {
  counting_ = counting;
  emit busyChanged();
}

void DataCounter::CountIn(const QString& path, DataRole role) {
  const QString file_name = QFileInfo(path).fileName();
  ShowStatus(window_, tr("Counting the rules in %1…").arg(file_name));
  SetCounting(true);
  // The job fills this and the done call reads it after the job has ended, so the two threads need
  // no lock.
  auto counted = std::make_shared<Counted>();
  counted->file_name = file_name;
  jobs_.PostData(
      this,
      [rules = jobs_.rules(), path, counted](std::stop_token stop) {
        const std::string text = ReadLogFile(path, stop);
        // Returning with counts still null tells the done call that there is nothing to apply.
        if (stop.stop_requested() || !rules->as_read) return;
        const std::string name = counted->file_name.toStdString();
        rules::DataCounts data;
        try {
          data = rules::CountRulesInData(*rules->as_read, text, {});
        } catch (const rules::DataFormatError& error) {
          throw std::runtime_error(name + ": " + error.what());
        }
        if (data.unrelated) throw std::runtime_error(rules::UnrelatedDataMessage(name));
        counted->counts = std::make_shared<rules::RuleCounts>(std::move(data.counts));
        counted->counted_for = rules->as_read;
      },
      [this, counted, role](const JobOutcome& outcome) {
        SetCounting(false);
        if (ReportedFailure(window_, outcome) || !counted->counts) return;
        Of(role) = std::move(*counted);
        Apply();
      });
}

void DataCounter::Remove(DataRole role) {
  if (!Of(role)) return;
  Of(role).reset();
  Apply();
}

void DataCounter::Readjust(rules::Adjust adjust) {
  if (adjust == adjust_) return;
  adjust_ = adjust;
  // Without held-out counts the method is only remembered; with them Apply adjusts anew from the
  // stored counts.
  if (holdout_) Apply();
}

void DataCounter::Cancel() {
  if (!counting_) return;
  jobs_.DropData();
  ShowStatus(window_, QString());
  SetCounting(false);
}

void DataCounter::Forget() {
  Cancel();
  data_.reset();
  holdout_.reset();
}

void DataCounter::Apply() {
  // This is a copy, so once the data file is removed the loader's own size is reported again.
  ParseResult parsed = loader_.Parsed();
  if (data_) {
    parsed.instances = data_->counts->dataset_size;
    parsed.size_from = rules::SizeFrom::Data;
    parsed.implied_by = 0;
    parsed.data_file = data_->file_name;
  }
  const auto counts = [](const std::optional<Counted>& counted) {
    return counted ? counted->counts : nullptr;
  };
  jobs_.DropAhead();
  const std::optional<Counted>& any = data_ ? data_ : holdout_;
  jobs_.worker().Post(
      this, [rules = jobs_.rules(), data = counts(data_), holdout = counts(holdout_),
             adjust = adjust_, counted_for = any ? any->counted_for : nullptr](std::stop_token) {
        // Counts of rules loaded before these would belong to other rows.
        if (!rules->as_read || (counted_for && counted_for != rules->as_read)) return;
        std::shared_ptr<rules::RuleTable> table = rules->as_read;
        if (data || holdout) {
          // The counts go into a copy, since as_read has to stay unchanged as the base for the
          // next Apply.
          table = std::make_shared<rules::RuleTable>(rules::CopyOf(*rules->as_read));
          if (data) rules::ReplaceCounts(*table, *data);
          if (holdout) rules::SetHoldout(*table, *holdout, adjust);
        }
        // The old builder was made from the old table, so it is let go before that table is
        // replaced.
        rules->builder.reset();
        rules->table = std::move(table);
        rules->builder = std::make_unique<ViewBuilder>(*rules->table);
      });
  emit applied(parsed);
}

}  // namespace quorvel::ui
