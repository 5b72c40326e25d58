// The worker both windows run their jobs on: order, failure, stop, a receiver that is gone, and
// requests of which only the newest counts.

#include "worker.h"

#include <QTest>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

using quorvel::ui::JobOutcome;
using quorvel::ui::Worker;

namespace {

constexpr int kWaitMs = 10000;

bool WaitDone(const Worker& worker) {
  return QTest::qWaitFor([&] { return !worker.HasWork(); }, kWaitMs);
}

/// A job that waits until it is released or asked to stop.
struct Gate {
  std::atomic<bool> entered{false};
  std::atomic<bool> open{false};
  void Pass(const std::stop_token& stop) {
    entered = true;
    while (!open && !stop.stop_requested()) QThread::msleep(1);
  }
};

}  // namespace

class WorkerTest : public QObject {
  Q_OBJECT

 private slots:
  // Jobs run one after another in the order they were posted; each done call follows its job,
  // on the posting thread, in the same order.
  void jobsRunInOrderAndReportOnThePostingThread() {
    QObject receiver;
    Worker worker;
    std::vector<int> ran;  // written by the jobs only, one at a time
    std::vector<int> reported;
    for (int i = 0; i < 20; ++i) {
      worker.Post(
          &receiver, [&ran, i](std::stop_token) { ran.push_back(i); },
          [&reported, i](const JobOutcome& outcome) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            QCOMPARE(outcome.kind, JobOutcome::Kind::kCompleted);
            reported.push_back(i);
          });
    }
    QVERIFY(WaitDone(worker));
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[static_cast<std::size_t>(i)] = i;
    QCOMPARE(ran, expected);
    QCOMPARE(reported, expected);
  }

  // An exception ends the job as failed with its message; the next job runs as usual.
  void anExceptionIsAFailedOutcome() {
    QObject receiver;
    Worker worker;
    std::vector<JobOutcome> outcomes;
    const auto record = [&](const JobOutcome& outcome) { outcomes.push_back(outcome); };
    worker.Post(
        &receiver, [](std::stop_token) { throw std::runtime_error("disk full"); }, record);
    worker.Post(
        &receiver, [](std::stop_token) { throw 42; }, record);
    worker.Post(
        &receiver, [](std::stop_token) {}, record);
    QVERIFY(WaitDone(worker));
    QCOMPARE(outcomes.size(), std::size_t{3});
    QCOMPARE(outcomes[0].kind, JobOutcome::Kind::kFailed);
    QCOMPARE(outcomes[0].message, QStringLiteral("disk full"));
    QCOMPARE(outcomes[1].kind, JobOutcome::Kind::kFailed);
    QCOMPARE(outcomes[2].kind, JobOutcome::Kind::kCompleted);
  }

  // StopAll stops the running job through its token and drops the queued ones; all hear that
  // they stopped, whatever the running job threw on its way out.
  void stopAllStopsTheRunningJobAndDropsTheQueued() {
    QObject receiver;
    Worker worker;
    Gate gate;
    bool queued_ran = false;
    std::vector<JobOutcome::Kind> kinds;
    const auto record = [&](const JobOutcome& outcome) { kinds.push_back(outcome.kind); };
    worker.Post(
        &receiver,
        [&gate](std::stop_token stop) {
          gate.Pass(stop);
          throw std::runtime_error("stopped half way");
        },
        record);
    worker.Post(
        &receiver, [&](std::stop_token) { queued_ran = true; }, record);
    QVERIFY(QTest::qWaitFor([&] { return gate.entered.load(); }, kWaitMs));
    worker.StopAll();
    QVERIFY(WaitDone(worker));
    QVERIFY(!queued_ran);
    QCOMPARE(kinds, (std::vector{JobOutcome::Kind::kStopped, JobOutcome::Kind::kStopped}));
  }

  // A receiver destroyed before its job ends gets no call.
  void aReceiverThatIsGoneHearsNothing() {
    Worker worker;
    Gate gate;
    bool called = false;
    auto receiver = std::make_unique<QObject>();
    worker.Post(
        receiver.get(), [&gate](std::stop_token stop) { gate.Pass(stop); },
        [&called](const JobOutcome&) { called = true; });
    QVERIFY(QTest::qWaitFor([&] { return gate.entered.load(); }, kWaitMs));
    receiver.reset();
    gate.open = true;
    QVERIFY(WaitDone(worker));
    QVERIFY(!called);
  }

  // A newer request of a slot drops a queued older one and stops a running one; only the
  // newest reports. Jobs of other slots and plain jobs are left alone.
  void onlyTheNewestOfASlotReports() {
    QObject receiver;
    Worker worker;
    Gate gate;
    std::vector<int> reported;
    std::atomic<bool> older_stopped{false};
    worker.PostLatest(
        0, &receiver,
        [&](std::stop_token stop) {
          gate.Pass(stop);
          older_stopped = stop.stop_requested();
        },
        [&](const JobOutcome&) { reported.push_back(1); });
    QVERIFY(QTest::qWaitFor([&] { return gate.entered.load(); }, kWaitMs));
    worker.PostLatest(
        0, &receiver, [](std::stop_token) {}, [&](const JobOutcome&) { reported.push_back(2); });
    worker.Post(
        &receiver, [](std::stop_token) {}, [&](const JobOutcome&) { reported.push_back(3); });
    worker.PostLatest(
        1, &receiver, [](std::stop_token) {}, [&](const JobOutcome&) { reported.push_back(4); });
    worker.PostLatest(
        0, &receiver, [](std::stop_token) {}, [&](const JobOutcome&) { reported.push_back(5); });
    QVERIFY(WaitDone(worker));
    QVERIFY(older_stopped);
    QCOMPARE(reported, (std::vector{3, 4, 5}));
  }

  // Destroying the worker stops the running job and returns.
  void destroyingTheWorkerStopsTheRunningJob() {
    QObject receiver;
    Gate gate;
    bool queued_ran = false;
    {
      Worker worker;
      worker.Post(&receiver, [&gate](std::stop_token stop) { gate.Pass(stop); });
      worker.Post(&receiver, [&](std::stop_token) { queued_ran = true; });
      QVERIFY(QTest::qWaitFor([&] { return gate.entered.load(); }, kWaitMs));
    }
    QVERIFY(!queued_ran);
  }
};

QTEST_MAIN(WorkerTest)
#include "worker_test.moc"
