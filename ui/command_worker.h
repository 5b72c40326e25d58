#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

namespace quorvel::ui {

/// How a command ended.
struct CommandOutcome {
  enum class Kind { kCompleted, kFailed, kStopped };
  Kind kind = Kind::kCompleted;
  QString error;  ///< the message of the error that ended a failed command
};

/// Runs commands one at a time on a thread of its own, so that the window keeps answering while
/// one works. A command checks stop_flag() at its loop points and returns (or throws
/// CommandStopped) once it is set. Signals that a command emits towards the owner's thread
/// through queued connections arrive before Finished, in the order they were emitted.
class CommandWorker : public QObject {
  Q_OBJECT

 public:
  using Command = std::function<void()>;

  explicit CommandWorker(QObject* parent = nullptr);
  /// Asks a running command to stop and waits for it.
  ~CommandWorker() override;
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  /// Starts command on the worker thread; does nothing and returns false while one runs.
  bool Start(Command command);
  /// From Start until Finished has been emitted.
  bool IsRunning() const { return running_; }
  /// Sets the stop flag; the running command sees it at its next check.
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  const std::atomic<bool>& stop_flag() const { return stop_; }

 signals:
  /// Emitted on the owner's thread once the command has returned.
  void Finished(const quorvel::ui::CommandOutcome& outcome);

 private:
  void Run(const Command& command);

  QThread thread_;
  QObject* on_thread_;  ///< lives on thread_; commands are queued to it
  std::atomic<bool> stop_{false};
  bool running_ = false;
};

}  // namespace quorvel::ui
