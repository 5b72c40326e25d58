/*
 * One thread takes entries off a queue, runs each job with its own stop token and queues the
 * outcome to mailbox_, on whose thread done is called. mutex_ guards the queue, quit_ and the
 * running job's stop source and slot. latest_ and next_serial_ are touched without it, so posting,
 * dropping and stopping belong on mailbox_'s thread.
 */
#include "worker.h"

#include <exception>
#include <utility>

namespace quorvel::ui {

Worker::Worker() : thread_([this] { Run(); }) {}

Worker::~Worker() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
    running_stop_.request_stop();
    queue_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void Worker::Post(QObject* receiver, Job job, Done done) {
  ++outstanding_;
  Entry entry{std::move(job), std::move(done), receiver, -1, ++next_serial_, {}};
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(entry));
  }
  wake_.notify_one();
}

void Worker::PostLatest(int slot, QObject* receiver, Job job, Done done) {
  // If the slot's running entry has serial 2, Drop sets latest_ to 3 and the new entry gets 4;
  // when 2 is delivered, it no longer matches.
  Drop(slot);
  ++outstanding_;
  const std::uint64_t serial = ++next_serial_;
  latest_[slot] = serial;
  Entry entry{std::move(job), std::move(done), receiver, slot, serial, {}};
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(entry));
  }
  wake_.notify_one();
}

template <typename Match>
std::deque<Worker::Entry> Worker::TakeQueued(Match match) {
  std::deque<Entry> taken;
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (match(*it)) {
      taken.push_back(std::move(*it));
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

void Worker::Drop(int slot) {
  latest_[slot] = ++next_serial_;  // whatever of the slot is on its way is out of date
  // Declared outside the lock, so that what the dropped jobs hold is destroyed after the mutex is
  // released.
  std::deque<Entry> dropped;
  {
    const std::lock_guard lock(mutex_);
    if (running_slot_ == slot) running_stop_.request_stop();
    dropped = TakeQueued([slot](const Entry& entry) { return entry.slot == slot; });
  }
  // Dropped entries never reach Deliver, so they are counted off here; a running one still counts
  // itself off there.
  outstanding_ -= static_cast<int>(dropped.size());
}

void Worker::StopAll() {
  std::deque<Entry> dropped;
  {
    const std::lock_guard lock(mutex_);
    running_stop_.request_stop();
    dropped = TakeQueued([](const Entry&) { return true; });
  }
  for (Entry& entry : dropped) Deliver(std::move(entry), {JobOutcome::Kind::kStopped, {}});
}

void Worker::Run() {
  for (;;) {
    Entry entry;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (quit_) return;
      entry = std::move(queue_.front());
      queue_.pop_front();
      // Copies of a stop source share one state, so a request through running_stop_ reaches the
      // job's token.
      running_stop_ = entry.stop;
      running_slot_ = entry.slot;
    }
    JobOutcome outcome;
    try {
      entry.job(entry.stop.get_token());
    } catch (const std::exception& error) {
      outcome = {JobOutcome::Kind::kFailed, QString::fromUtf8(error.what())};
    } catch (...) {
      outcome = {JobOutcome::Kind::kFailed, QStringLiteral("Unknown error")};
    }
    // Checked after the catches, so a job that throws or completes after a stop request still
    // counts as stopped.
    if (entry.stop.stop_requested()) outcome = {JobOutcome::Kind::kStopped, {}};
    entry.job = nullptr;  // what the job holds goes here, on this thread
    {
      const std::lock_guard lock(mutex_);
      running_stop_ = std::stop_source(std::nostopstate);
      running_slot_ = -1;
    }
    Deliver(std::move(entry), std::move(outcome));
  }
}

// Runs on either thread. The call is queued to the mailbox, which lives as long as the worker,
// and looks at the receiver only there, on the receiver's own thread.
void Worker::Deliver(Entry entry, JobOutcome outcome) {
  QMetaObject::invokeMethod(
      &mailbox_,
      [this, entry = std::move(entry), outcome = std::move(outcome)] {
        // Counted down even when done is not called, or stale entries would keep outstanding_
        // above zero.
        --outstanding_;
        const bool current = entry.slot < 0 || latest_[entry.slot] == entry.serial;
        if (entry.receiver && current && entry.done) entry.done(outcome);
      },
      Qt::QueuedConnection);
}

}  // namespace quorvel::ui
