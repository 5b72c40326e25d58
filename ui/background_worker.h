#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

namespace quorvel::ui {

/// Runs jobs one after another on a thread of its own, so that long work (reading a log,
/// filtering and sorting a million rules, writing a file) leaves the window free. A job hands
/// its result back with PostTo, which queues a call on the receiver's thread; the call is dropped
/// when the receiver is gone by then. Destroying the worker raises the stop flag, lets the
/// running job end (jobs check Stopping() between their steps), drops the queued ones and joins
/// the thread.
class BackgroundWorker {
 public:
  BackgroundWorker();
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  /// Queues job to run on the worker thread after the jobs queued before it.
  void Post(std::function<void()> job);
  /// True once the worker is being destroyed; a job should return early.
  bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }

  /// Queues call on receiver's thread (from a job, the window's thread).
  static void PostTo(QObject* receiver, std::function<void()> call);

 private:
  QThread thread_;
  QObject* context_;  ///< lives on thread_; jobs are queued calls on it
  std::atomic<bool> stopping_{false};
};

}  // namespace quorvel::ui
