#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quorvel::ui {

/// How a job ended.
struct JobOutcome {
  enum class Kind { kCompleted, kFailed, kStopped };
  Kind kind = Kind::kCompleted;
  QString message;  ///< what ended a failed job
};

/// Runs jobs one after another on a thread of its own, so that long work (a metadata run,
/// parsing or sorting a million rules, reading a file) leaves a window free. Each job gets a stop
/// token; its done call runs on the thread that posted it, after the job, unless the receiver is
/// gone by then. A job that throws has failed (the exception's message is the outcome's); a job
/// whose stop was asked for has stopped, whatever it threw.
///
/// Post and the other members are called from the thread that made the worker. Destroying the
/// worker asks the running job to stop, drops the queued ones and joins the thread.
class Worker {
 public:
  using Job = std::function<void(std::stop_token)>;
  using Done = std::function<void(const JobOutcome&)>;

  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  /// Queues job after the jobs posted before it; done runs on this thread once it has ended.
  void Post(QObject* receiver, Job job, Done done = {});
  /// As Post, for requests of which only the newest counts: a job of the same slot still queued
  /// is dropped, a running one is asked to stop, and neither's done is called.
  void PostLatest(int slot, QObject* receiver, Job job, Done done = {});
  /// Drops the slot's queued job and stops its running one, without their done calls.
  void Drop(int slot);
  /// Asks the running job to stop and drops the queued ones; their done calls hear kStopped.
  void StopAll();
  /// True while a job is queued or running or its done call has not been made.
  bool HasWork() const { return outstanding_ > 0; }

 private:
  struct Entry {
    Job job;
    Done done;
    QPointer<QObject> receiver;
    int slot = -1;
    std::uint64_t serial = 0;
    std::stop_source stop;
  };

  void Run();
  /// Hands the outcome of entry to its done call on the posting thread.
  void Deliver(Entry entry, JobOutcome outcome);
  /// Removes the queued entries that match; call with mutex_ held.
  template <typename Match>
  std::deque<Entry> TakeQueued(Match match);

  QObject mailbox_;  ///< lives on the posting thread; done calls are queued to it
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  std::stop_source running_stop_;  ///< of the running job
  int running_slot_ = -1;
  bool quit_ = false;
  std::map<int, std::uint64_t> latest_;  ///< newest serial per slot; posting thread only
  std::uint64_t next_serial_ = 0;
  int outstanding_ = 0;  ///< posting thread only
  std::thread thread_;   ///< last: starts once the members above exist
};

}  // namespace quorvel::ui
