#pragma once

// The explorer's work on its one worker thread. The views of the rules and of a comparison share
// one PostLatest slot: a newer request drops an older one still queued and stops a running one,
// and only the newest request's view is shown; the window is busy until that view has reported
// back. Sorting the table ahead of a header click has a slot of its own and gives way to every
// view and parse. The grouped matrix of a view has a slot of its own too, as has the counting of
// the rules in a data file, which Cancel drops.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "rule_table.h"
#include "rule_view.h"
#include "worker.h"

namespace quorvel::ui {

/// The rules on the worker thread: the table being filtered and its view builder. Only the
/// worker's jobs touch them.
struct WorkerRules {
  /// The table as its file states it; table is this one unless data was counted for it.
  std::shared_ptr<rules::RuleTable> as_read;
  std::shared_ptr<rules::RuleTable> table;
  std::unique_ptr<ViewBuilder> builder;
};

class ExplorerJobs {
 public:
  /// busy_changed is called whenever ViewPending may have changed.
  explicit ExplorerJobs(std::function<void()> busy_changed);
  ExplorerJobs(const ExplorerJobs&) = delete;
  ExplorerJobs& operator=(const ExplorerJobs&) = delete;

  Worker& worker() { return worker_; }
  const std::shared_ptr<WorkerRules>& rules() const { return rules_; }

  /// Posts a view's job; show runs for the newest request only, once its job has ended.
  void PostView(QObject* receiver, Worker::Job job, Worker::Done show);
  /// Posts work for while the user only looks; the next view or parse drops it.
  void PostAhead(QObject* receiver, Worker::Job job);
  /// Posts the item graph of the view shown; a newer graph or view request drops it.
  void PostGraph(QObject* receiver, Worker::Job job, Worker::Done done);
  void DropAhead();
  /// Posts the grouped matrix of a view; only the newest request's done is called.
  void PostMatrix(QObject* receiver, Worker::Job job, Worker::Done done);
  void DropMatrix();
  /// Posts the counting of the rules in a data file; DropData cancels it.
  void PostData(QObject* receiver, Worker::Job job, Worker::Done done);
  void DropData();
  /// A view that a later step asks for (the first one after a parse) keeps the window busy.
  void ExpectView();
  /// Gives up waiting for views that will not come (a failed parse asks for none).
  void SettleViews();
  /// True until the view of the newest request has reported back.
  bool ViewPending() const { return answered_ != requested_; }

 private:
  std::function<void()> busy_changed_;
  std::shared_ptr<WorkerRules> rules_ = std::make_shared<WorkerRules>();
  std::uint64_t requested_ = 0;  ///< serial of the newest view request
  std::uint64_t answered_ = 0;   ///< serial of the request whose view reported back last
  Worker worker_;                ///< last: joined before the members its jobs report to go
};

}  // namespace quorvel::ui
