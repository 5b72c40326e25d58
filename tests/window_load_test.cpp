// GUI tests of the ways a log gets into the windows besides a small paste: a large paste put in
// a slice at a time, a log file given to the main window (a drop, the command line's LOG) and
// to the explorer ("Open…"), with the messages for files that cannot be loaded.

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <string>
#include <vector>

#include "explorer_window.h"
#include "main_window.h"
#include "message_box_answerer.h"
#include "metadata.h"
#include "plain_text_pane.h"
#include "rule_table_model.h"
#include "test_support.h"
#include "text_bytes.h"

using quorvel::LineBuffer;
using quorvel::Workspace;
using quorvel::ui::MainWindow;
using quorvel::ui::PlainTextPane;

namespace {

constexpr int kWaitMs = 60000;

template <typename T = QWidget>
T* Child(const QWidget& window, const char* name) {
  T* child = window.findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no control %s", name);
  return child;
}

QPlainTextEdit* Input(const MainWindow& window) {
  return Child<QPlainTextEdit>(window, "Memo_input");
}

/// A log of n rules, well over the size of a large paste for n of a few thousand.
std::string ManyRules(int n) {
  std::string log;
  for (int i = 0; i < n; ++i) {
    log += " " + std::to_string(i + 1) + ". outlook=sunny temperature=hot item" +
           std::to_string(i % 97) + "=x 3 ==> play=no 3    conf:(1)\r\n";
  }
  return log;
}

bool WaitLoaded(const MainWindow& window) {
  return QTest::qWaitFor([&] { return !window.IsLoading(); }, kWaitMs);
}

void RunMetadata(MainWindow& window) {
  QTest::mouseClick(Child(window, "bnt_metadata"), Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return !window.IsRunning(); }, kWaitMs));
}

/// What a metadata run makes of log in a plain workspace.
std::string PlainResult(const std::string& log) {
  Workspace ws;
  ws.Memo_input.SetText(log);
  quorvel::GenerateMetadata(ws, quorvel::kShownOutputs);
  return ws.memo_result.GetText();
}

/// The lines of a buffer.
std::vector<std::string> Lines(const quorvel::LineBuffer& buffer) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < buffer.Count(); ++i)
    lines.emplace_back(buffer.Line(static_cast<std::int64_t>(i)));
  return lines;
}

std::vector<std::string> Lines(const std::string& bytes) {
  quorvel::LineBuffer buffer;
  buffer.SetText(bytes);
  return Lines(buffer);
}

/// Puts before into the input pane, its cursor at the end and all of it selected if asked: where
/// a paste then goes.
void PrepareInput(QPlainTextEdit* input, const QString& before, bool select_all) {
  input->setPlainText(before);
  input->moveCursor(QTextCursor::End);
  if (select_all) input->selectAll();
}

/// After a load that left expected in the input pane: the run reads the text's lines (a line
/// break may stay as it came) and ranks them as a plain run does.
void ExpectRunReads(MainWindow& window, const QString& expected) {
  RunMetadata(window);
  QCOMPARE(Lines(window.workspace().Memo_input), Lines(quorvel::ui::ToBufferBytes(expected)));
  QCOMPARE(window.workspace().memo_result.GetText(),
           PlainResult(quorvel::ui::ToBufferBytes(expected)));
}

/// What a paste of bytes (as UTF-8) puts into an empty pane.
QString PastedText(const QByteArray& bytes) {
  QPlainTextEdit pane;
  pane.insertPlainText(QString::fromUtf8(bytes));
  return pane.toPlainText();
}

/// A large log whose lines end in every way and hold two-, three- and four-byte characters, so
/// that the pieces a load decodes end next to all of them.
QByteArray MixedLargeLog() {
  const char* const kEnds[] = {"\r\n", "\n", "\r"};
  QByteArray log;
  for (int i = 0; i < 9000; ++i) {
    log += " " + QByteArray::number(i + 1) +
           ". caf\xc3\xa9=\xe2\x82\xac \xf0\x9d\x84\x9e=" + QByteArray::number(i % 7) +
           " 3 ==> play=no 3    conf:(1)" + kEnds[i % 3];
  }
  return log;
}

QString WriteTemp(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return path;
}

}  // namespace

class WindowLoadTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  // A large paste goes in over many turns of the event loop, with the progress bar and
  // "Cancel" in the status label's place; it is one step to undo, and the run reads what the
  // pane holds.
  void largePasteGoesInAsOneStep_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("select_all");
    QTest::newRow("empty pane") << "" << false;
    QTest::newRow("replacing the whole text") << "old text\nof two lines" << true;
    QTest::newRow("at the cursor") << "kept\n" << false;
  }
  void largePasteGoesInAsOneStep() {
    QFETCH(QString, before);
    QFETCH(bool, select_all);
    const std::string log = ManyRules(20000);
    QVERIFY(static_cast<qsizetype>(log.size()) > PlainTextPane::kLargePaste);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit* input = Input(window);
    PrepareInput(input, before, select_all);
    QApplication::clipboard()->setText(QString::fromStdString(log));
    QSignalSpy slices(Child<QProgressBar>(window, "progress_load"), &QProgressBar::valueChanged);
    input->paste();

    QVERIFY(window.IsLoading());
    QVERIFY(Child(window, "progress_load")->isVisible());
    QVERIFY(Child(window, "btn_cancel")->isEnabled());
    QVERIFY(!Child(window, "bnt_metadata")->isEnabled());
    QVERIFY(WaitLoaded(window));
    QVERIFY2(slices.size() > 3, "the paste went in at one go");
    QVERIFY(!Child(window, "progress_load")->isVisible());
    QVERIFY(Child(window, "bnt_metadata")->isEnabled());

    const QString pasted = quorvel::ui::ToWidgetText(log);
    const QString expected = select_all ? pasted : before + pasted;
    QCOMPARE(input->toPlainText(), expected);
    RunMetadata(window);
    QCOMPARE(window.workspace().memo_result.GetText(),
             PlainResult(quorvel::ui::ToBufferBytes(expected)));

    input->undo();
    QCOMPARE(input->toPlainText(), before);
  }

  // A large pasted text goes in as it came, whether it goes by way of its UTF-8 bytes or, where
  // those cannot stand for it as they are (separators, a form feed, a byte order mark, a lone
  // surrogate), as text; the run reads the text's lines.
  void largeTextPasteKeepsEveryCharacter_data() {
    QTest::addColumn<QString>("text");
    const QString log = QString::fromUtf8(MixedLargeLog());
    QTest::newRow("every line end, multi-byte characters") << log;
    QTest::newRow("a byte order mark") << QChar(0xfeff) + log;
    QTest::newRow("a line separator and a form feed")
        << log + QStringLiteral("1. a=1 2 ==> b=2 2 \u2028\f\n");
    QTest::newRow("a lone surrogate")
        << log + QStringLiteral("1. a=1 2 ==> b=") + QChar(0xd800) + QStringLiteral(" 2\n");
  }
  void largeTextPasteKeepsEveryCharacter() {
    QFETCH(QString, text);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit* input = Input(window);
    QApplication::clipboard()->setText(text);
    input->paste();
    QVERIFY(window.IsLoading());
    QVERIFY(WaitLoaded(window));
    QPlainTextEdit plain;
    plain.insertPlainText(text);
    QCOMPARE(input->toPlainText(), plain.toPlainText());
    ExpectRunReads(window, plain.toPlainText());
    if (QTest::currentTestFailed()) return;
    input->undo();
    QCOMPARE(input->toPlainText(), QString());
  }

  // A source that offers its text as UTF-8 (a text editor, a browser, a terminal) hands the
  // bytes over: they go in as the text that it offers would, over many turns of the event loop,
  // as one step to undo, at the cursor or over the selection.
  void largeUtf8PasteIsItsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("select_all");
    const QByteArray mixed = MixedLargeLog();
    QTest::newRow("every line end, multi-byte characters") << mixed << "" << false;
    QTest::newRow("replacing the whole text") << mixed << "old text\nof two lines" << true;
    QTest::newRow("at the cursor") << mixed << "kept\n" << false;
    QTest::newRow("a line separator and a form feed")
        << mixed + "1. a=1 2 ==> b=2 2 \xe2\x80\xa8\f\n"
        << "" << false;
    QTest::newRow("not UTF-8") << mixed + "1. caf\xe9=1 2 ==> b=2 2\n"
                               << "" << false;
    QTest::newRow("a byte order mark") << "\xef\xbb\xbf" + mixed << "" << false;
  }
  void largeUtf8PasteIsItsText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, before);
    QFETCH(bool, select_all);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit* input = Input(window);
    PrepareInput(input, before, select_all);
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
    QApplication::clipboard()->setMimeData(mime);
    input->paste();

    QVERIFY(window.IsLoading());
    QVERIFY(WaitLoaded(window));
    const QString pasted = PastedText(bytes);
    const QString expected = select_all ? pasted : before + pasted;
    QCOMPARE(input->toPlainText(), expected);
    ExpectRunReads(window, expected);
    if (QTest::currentTestFailed()) return;
    input->undo();
    QCOMPARE(input->toPlainText(), before);
  }

  // "Cancel" (or Esc) puts the pane back as it was: every character of its earlier text (also
  // those a plain-text reading changes), its cursor and selection. Its undo history starts
  // afresh: nothing of the paste comes back, and the next edit is one step to undo.
  void cancelLeavesThePaneAsItWas_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    const QString odd = QStringLiteral("kept\u00a0nbsp\u2028line sep \U0001d11e\nlines");
    const int end = static_cast<int>(odd.size());
    QTest::newRow("Cancel, all selected") << false << odd << 0 << end;
    QTest::newRow("Esc, all selected") << true << odd << 0 << end;
    QTest::newRow("empty pane") << false << QString() << 0 << 0;
    QTest::newRow("at the cursor, mid-text") << false << odd << 5 << 5;
    QTest::newRow("over a selection, backwards") << true << odd << 12 << 3;
    // position -1: the end of the text
    QTest::newRow("over a large text, all selected")
        << false << QString::fromStdString(ManyRules(9000)) << 0 << -1;
  }
  void cancelLeavesThePaneAsItWas() {
    QFETCH(bool, escape);
    QFETCH(QString, before);
    QFETCH(int, anchor);
    QFETCH(int, position);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit* input = Input(window);
    input->setPlainText(before);
    if (position < 0) position = input->document()->characterCount() - 1;
    QTextCursor cursor = input->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    input->setTextCursor(cursor);
    const QString raw_before = input->document()->toRawText();
    QApplication::clipboard()->setText(QString::fromStdString(ManyRules(30000)));
    input->paste();
    QVERIFY(window.IsLoading());
    auto* progress = Child<QProgressBar>(window, "progress_load");
    QVERIFY(QTest::qWaitFor([&] { return progress->value() > 0; }, kWaitMs));
    if (escape) {
      QTest::keyClick(&window, Qt::Key_Escape);
    } else {
      QTest::mouseClick(Child(window, "btn_cancel"), Qt::LeftButton);
    }
    QVERIFY(WaitLoaded(window));
    QCOMPARE(input->document()->toRawText(), raw_before);
    QCOMPARE(input->textCursor().anchor(), anchor);
    QCOMPARE(input->textCursor().position(), position);
    QVERIFY(Child(window, "bnt_metadata")->isEnabled());

    QVERIFY(!input->document()->isUndoAvailable());
    QVERIFY(!input->document()->isRedoAvailable());
    input->undo();
    QCOMPARE(input->document()->toRawText(), raw_before);
    input->moveCursor(QTextCursor::End);
    input->insertPlainText(QStringLiteral(" typed"));
    QCOMPARE(input->document()->toRawText(), raw_before + QStringLiteral(" typed"));
    input->undo();
    QCOMPARE(input->document()->toRawText(), raw_before);
    input->redo();
    QCOMPARE(input->document()->toRawText(), raw_before + QStringLiteral(" typed"));
  }

  // A log file goes into the input pane as a paste of its text would; a UTF-8 file as UTF-8,
  // any other as Latin-1.
  void logFileGoesIntoTheInputPane_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    const std::string fixture = quorvel::test_support::ReadFixture("vote_car_100.rules");
    QTest::newRow("fixture") << QByteArray::fromStdString(fixture)
                             << quorvel::ui::ToWidgetText(fixture);
    QTest::newRow("large") << QByteArray::fromStdString(ManyRules(6000))
                           << quorvel::ui::ToWidgetText(ManyRules(6000));
    QTest::newRow("UTF-8") << QByteArray("1. caf\xc3\xa9=1 2 ==> b=2 2    conf:(1)\n")
                           << QString::fromUtf8("1. caf\u00e9=1 2 ==> b=2 2    conf:(1)\n");
    QTest::newRow("Latin-1") << QByteArray("1. caf\xe9=1 2 ==> b=2 2    conf:(1)\n")
                             << QString::fromUtf8("1. caf\u00e9=1 2 ==> b=2 2    conf:(1)\n");
    QTest::newRow("large, every line end, multi-byte characters")
        << MixedLargeLog() << PastedText(MixedLargeLog());
    const QByteArray separated = MixedLargeLog() + "1. a=1 2 ==> b=2 2 \xe2\x80\xa8\f\n";
    QTest::newRow("large, with a line separator and a form feed")
        << separated << PastedText(separated);
  }
  void logFileGoesIntoTheInputPane() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QTemporaryDir dir;
    MainWindow window;
    window.show();
    window.LoadFile(WriteTemp(dir, "log.rules", file));
    QVERIFY(WaitLoaded(window));
    QCOMPARE(Input(window)->toPlainText(), text);
    RunMetadata(window);
    QCOMPARE(window.workspace().memo_result.GetText(),
             PlainResult(quorvel::ui::ToBufferBytes(text)));
    Input(window)->undo();
    QCOMPARE(Input(window)->toPlainText(), QString());
  }

  // A file dropped on the input pane is loaded.
  void droppedFileIsLoaded() {
    QTemporaryDir dir;
    const QString path = WriteTemp(dir, "dropped.rules", "1. a=1 2 ==> b=2 2    conf:(1)\n");
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QWidget* viewport = Input(window)->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(WaitLoaded(window));
    QCOMPARE(Input(window)->toPlainText(), QStringLiteral("1. a=1 2 ==> b=2 2    conf:(1)\n"));
  }

  // A file that cannot be loaded is reported; nothing in the pane is lost.
  void unloadableFileIsReported_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "" << QByteArray() << "Cannot read";
    QTest::newRow("folder") << "." << QByteArray() << "it is a folder";
    QTest::newRow("binary") << "image.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                            << "it is not a text file";
  }
  void unloadableFileIsReported() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("missing.rules"));
    if (name == ".") path = dir.path();
    if (!bytes.isEmpty()) path = WriteTemp(dir, name.toLatin1().constData(), bytes);
    MainWindow window;
    window.show();
    Input(window)->setPlainText("kept");
    quorvel::test_support::BoxAnswerer boxes;
    window.LoadFile(path);
    QVERIFY(WaitLoaded(window));
    QVERIFY(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, kWaitMs));
    QCOMPARE(boxes.boxes.front().icon, QMessageBox::Critical);
    QVERIFY2(boxes.boxes.front().text.contains(message), qPrintable(boxes.boxes.front().text));
    QCOMPARE(Input(window)->toPlainText(), QStringLiteral("kept"));
    QVERIFY(Child(window, "bnt_metadata")->isEnabled());

    // The explorer reports it the same way and keeps the rules it shows.
    quorvel::ui::ExplorerWindow explorer;
    explorer.LoadText(quorvel::test_support::ReadFixture("weather_nominal_conf_10.rules"));
    QVERIFY(QTest::qWaitFor([&] { return !explorer.IsBusy(); }, kWaitMs));
    QSignalSpy failed(&explorer, &quorvel::ui::ExplorerWindow::openFailed);
    explorer.OpenFile(path);
    QVERIFY(failed.wait(kWaitMs));
    QVERIFY(failed.front().front().toString().contains(message));
    QCOMPARE(explorer.model()->rowCount(), 10);
  }

  // "Open…" (Ctrl+O) reads a log file into the explorer.
  void explorerOpensALogFile() {
    quorvel::ui::ExplorerWindow explorer;
    explorer.show();
    const QString path =
        QString::fromStdString(quorvel::test_support::FixturePath("vote_car_100.rules"));
    explorer.SetOpenDialog([path](QWidget*) { return path; });
    auto* open = Child<QPushButton>(explorer, "btn_open");
    QCOMPARE(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return explorer.rule_table() != nullptr && !explorer.IsBusy(); },
                            kWaitMs));
    QCOMPARE(explorer.model()->rowCount(), 100);
  }
};

QTEST_MAIN(WindowLoadTest)
#include "window_load_test.moc"
