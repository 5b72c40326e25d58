// quorvel-screenshots: renders the main window and the rule explorer on a rule log into PNG
// files, for the README. Run it offscreen (QT_QPA_PLATFORM=offscreen); scripts/screenshots.sh
// does.
//
//   quorvel-screenshots LOG OUTDIR [DATASET_SIZE]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <cstdio>

#include "explorer_window.h"
#include "main_window.h"
#include "scatter_plot.h"

// Drives the real windows through their widgets: it fills in the log, clicks the metadata button,
// waits for the run, then opens the explorer and waits for its table before grabbing both windows.
// Widgets are found by object name, so these strings must match the names the windows set. Exit
// code 2 means bad usage, 1 a failed step.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvel-screenshots LOG OUTDIR [DATASET_SIZE]\n");
    return 2;
  }
  QFile log(QString::fromLocal8Bit(argv[1]));
  if (!log.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const QDir out(QString::fromLocal8Bit(argv[2]));
  const QString text = QString::fromUtf8(log.readAll());

  quorvel::ui::MainWindow main;
  main.show();
  main.findChild<QPlainTextEdit*>(QStringLiteral("Memo_input"))->setPlainText(text);
  main.findChild<QPushButton*>(QStringLiteral("bnt_metadata"))->click();
  // "Explore rules…" pressed while the run works does nothing.
  if (!QTest::qWaitFor([&] { return !main.IsRunning(); }, 60000)) {
    std::fprintf(stderr, "the metadata run did not finish\n");
    return 1;
  }
  main.findChild<QPushButton*>(QStringLiteral("btn_explore"))->click();

  // Fetched only after the click, since a null here is how a click that opened nothing shows up.
  quorvel::ui::ExplorerWindow* explorer = main.explorer();
  if (!explorer) {
    std::fprintf(stderr, "\"Explore rules…\" opened no explorer\n");
    return 1;
  }
  explorer->resize(1280, 800);
  if (argc > 3) {
    explorer->findChild<QLineEdit*>(QStringLiteral("edt_dataset"))
        ->setText(QString::fromLocal8Bit(argv[3]));
  }
  // Being idle is not enough; a rule table must exist too, or there would be no rows to select.
  if (!QTest::qWaitFor([&] { return !explorer->IsBusy() && explorer->rule_table(); }, 60000)) {
    std::fprintf(stderr, "the explorer did not finish\n");
    return 1;
  }
  // Rows count from zero, so this selects the fourth.
  explorer->table()->selectRow(3);
  // Keeps the event loop running so that pending events are handled before the grab.
  QTest::qWait(200);
  explorer->scatter()->replot();

  bool ok = main.grab().save(out.filePath(QStringLiteral("main_window.png")));
  // The save stands left of && so that it still runs when the first one failed.
  ok = explorer->grab().save(out.filePath(QStringLiteral("explorer.png"))) && ok;
  return ok ? 0 : 1;
}
