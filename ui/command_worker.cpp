#include "command_worker.h"

#include <exception>

#include "workspace.h"

namespace quorvel::ui {

CommandWorker::CommandWorker(QObject* parent) : QObject(parent), on_thread_(new QObject) {
  thread_.setObjectName(QStringLiteral("command worker"));
  on_thread_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, on_thread_, &QObject::deleteLater);
  thread_.start();
}

CommandWorker::~CommandWorker() {
  RequestStop();
  thread_.quit();
  thread_.wait();
}

bool CommandWorker::Start(Command command) {
  if (running_) return false;
  running_ = true;
  stop_.store(false, std::memory_order_relaxed);
  QMetaObject::invokeMethod(
      on_thread_, [this, command = std::move(command)] { Run(command); }, Qt::QueuedConnection);
  return true;
}

// Runs on the worker thread. Whatever ends the command, the owner hears of it through one queued
// call, which the owner's event loop delivers after every signal the command emitted before.
void CommandWorker::Run(const Command& command) {
  CommandOutcome outcome;
  try {
    command();
  } catch (const CommandStopped&) {
    outcome.kind = CommandOutcome::Kind::kStopped;
  } catch (const std::exception& error) {
    outcome.kind = CommandOutcome::Kind::kFailed;
    outcome.error = QString::fromUtf8(error.what());
  }
  if (outcome.kind == CommandOutcome::Kind::kCompleted && stop_.load(std::memory_order_relaxed))
    outcome.kind = CommandOutcome::Kind::kStopped;
  QMetaObject::invokeMethod(
      this,
      [this, outcome] {
        running_ = false;
        emit Finished(outcome);
      },
      Qt::QueuedConnection);
}

}  // namespace quorvel::ui
