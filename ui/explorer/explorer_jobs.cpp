#include "explorer_jobs.h"

namespace quorvel::ui {

namespace {
/// Worker slots: of the views, of the sorting ahead, of the item graph, of the grouped matrix
/// and of the data counted, only the newest request counts.
constexpr int kViewSlot = 0;
constexpr int kAheadSlot = 1;
constexpr int kGraphSlot = 2;
constexpr int kMatrixSlot = 3;
constexpr int kDataSlot = 4;
}  // namespace

ExplorerJobs::ExplorerJobs(std::function<void()> busy_changed)
    : busy_changed_(std::move(busy_changed)) {}

void ExplorerJobs::PostView(QObject* receiver, Worker::Job job, Worker::Done show) {
  worker_.Drop(kAheadSlot);
  // The graph follows the view it is of: a new view asks for its own.
  worker_.Drop(kGraphSlot);
  const std::uint64_t serial = ++requested_;
  worker_.PostLatest(kViewSlot, receiver, std::move(job),
                     [this, serial, show = std::move(show)](const JobOutcome& outcome) {
                       answered_ = serial;
                       busy_changed_();
                       show(outcome);
                     });
  busy_changed_();
}

void ExplorerJobs::PostAhead(QObject* receiver, Worker::Job job) {
  worker_.PostLatest(kAheadSlot, receiver, std::move(job));
}

void ExplorerJobs::PostGraph(QObject* receiver, Worker::Job job, Worker::Done done) {
  worker_.PostLatest(kGraphSlot, receiver, std::move(job), std::move(done));
}

void ExplorerJobs::DropAhead() {
  worker_.Drop(kAheadSlot);
}

void ExplorerJobs::PostMatrix(QObject* receiver, Worker::Job job, Worker::Done done) {
  worker_.PostLatest(kMatrixSlot, receiver, std::move(job), std::move(done));
}

void ExplorerJobs::DropMatrix() {
  worker_.Drop(kMatrixSlot);
}

void ExplorerJobs::PostData(QObject* receiver, Worker::Job job, Worker::Done done) {
  worker_.PostLatest(kDataSlot, receiver, std::move(job), std::move(done));
}

void ExplorerJobs::DropData() {
  worker_.Drop(kDataSlot);
}

void ExplorerJobs::ExpectView() {
  ++requested_;
  busy_changed_();
}

void ExplorerJobs::SettleViews() {
  answered_ = requested_;
  busy_changed_();
}

}  // namespace quorvel::ui
