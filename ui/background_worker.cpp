/*
 * Jobs become queued calls on context_, an object living on thread_, so that thread's event loop
 * runs them in turn.
 */
#include "background_worker.h"

#include <QMetaObject>

namespace quorvel::ui {

BackgroundWorker::BackgroundWorker() : context_(new QObject) {
  thread_.setObjectName(QStringLiteral("BackgroundWorker"));
  context_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  thread_.start();
}

BackgroundWorker::~BackgroundWorker() {
  // The flag goes up before quit(), which takes effect only once the running job returns to the
  // event loop; later jobs are skipped.
  stopping_.store(true, std::memory_order_relaxed);
  thread_.quit();  // queued jobs that have not started are dropped with the context
  thread_.wait();
}

void BackgroundWorker::Post(std::function<void()> job) {
  QMetaObject::invokeMethod(
      context_,
      [this, job = std::move(job)] {
        if (!Stopping()) job();
      },
      Qt::QueuedConnection);
}

void BackgroundWorker::PostTo(QObject* receiver, std::function<void()> call) {
  QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

}  // namespace quorvel::ui
