// GUI tests of the main window: the real window, driven offscreen with clicks and keys.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>

#include "about.h"
#include "char_frequency.h"
#include "errors.h"
#include "host_signals.h"
#include "item_filter.h"
#include "main_window.h"
#include "message_box_answerer.h"
#include "metadata.h"
#include "pane_view.h"
#include "plain_text_pane.h"
#include "stage_commands.h"
#include "support_ratio.h"
#include "test_support.h"
#include "text_bytes.h"

using quorvel::LineBuffer;
using quorvel::Workspace;
using quorvel::ui::HostSignals;
using quorvel::ui::MainWindow;
using quorvel::ui::PaneView;
using quorvel::ui::ToBufferBytes;
using quorvel::ui::ToWidgetText;

namespace {

using quorvel::test_support::BoxAnswerer;

/// Answers the save dialog from a script; records what it proposed.
class ScriptedSaveDialog : public quorvel::ui::SaveDialog {
 public:
  // The window takes ownership of the dialog, so the script and the record stay with the test. It
  // can then queue new answers between clicks and read the proposals afterwards. Both must outlive
  // the last save.
  explicit ScriptedSaveDialog(std::deque<std::optional<QString>>* answers, QStringList* proposals)
      : answers_(answers), proposals_(proposals) {}
  // Takes one answer per call from the front of the queue. The queue must not be empty here, so a
  // test queues an answer before every click on a save button. An answer of std::nullopt stands
  // for a cancelled dialog.
  std::optional<QString> AskFileName(QWidget*, const QString& proposed) override {
    proposals_->append(proposed);
    std::optional<QString> answer = answers_->front();
    answers_->pop_front();
    return answer;
  }

 private:
  std::deque<std::optional<QString>>* answers_;
  QStringList* proposals_;
};

/// The controls of the window that take input, hidden ones included.
constexpr const char* kInputControls[] = {"SpeedButton1",
                                          "memo_result",
                                          "Memo_input",
                                          "memo_temp",
                                          "memo_buffer",
                                          "btn_about",
                                          "btn_save",
                                          "Memo_DELETEME",
                                          "memo_sRules",
                                          "btn_save2",
                                          "btn_copy_buffer",
                                          "btn_split",
                                          "btn_contalinhas",
                                          "btn_collect",
                                          "btn_premissas_brt",
                                          "btn_premissasss",
                                          "Premisses",
                                          "btn_implications_brt",
                                          "btn_implications",
                                          "btn_split_implication",
                                          "implications",
                                          "btn_correlacoes",
                                          "btn_SRules",
                                          "Memo_DELETEME2",
                                          "btn_Distinct",
                                          "bnt_metadata",
                                          "btn_charFreq",
                                          "edt_CF",
                                          "edt_filter",
                                          "cb_prem",
                                          "CB_cons",
                                          "btn_filterPreCon",
                                          "btn_clear",
                                          "edt_dsSize",
                                          "btn_filterConfidence"};

// Ties the object name of a hidden button to the engine function that its click is expected to
// run. The test applies that function to a plain workspace and compares the panes.
struct StageButton {
  const char* name;
  void (*run)(Workspace&);
};
// The position in this array is the "command" column of hiddenButtonsRunTheirStages, so name and
// function must stay together in one entry. The order of the entries does not matter.
constexpr StageButton kStageButtons[] = {
    {"btn_copy_buffer", &quorvel::stage::CopyBuffer},
    {"btn_contalinhas", &quorvel::stage::MarkRulesAppend},
    {"btn_split", &quorvel::stage::SplitLines},
    {"btn_split_implication", &quorvel::stage::SplitImplication},
    {"btn_collect", &quorvel::stage::Collect},
    {"btn_premissas_brt", &quorvel::stage::SelectPremises},
    {"btn_implications_brt", &quorvel::stage::SelectConsequences},
    {"btn_premissasss", &quorvel::stage::CountPremises},
    {"btn_implications", &quorvel::stage::CountConsequences},
    {"Premisses", &quorvel::stage::PremisePass},
    {"implications", &quorvel::stage::ConsequencePass},
    {"btn_correlacoes", &quorvel::stage::Correlations},
    {"btn_SRules", &quorvel::stage::SimilarRules},
    {"btn_Distinct", &quorvel::stage::DistinctItems},
};

// Gives the marker "<missing>" for a file that cannot be opened. A comparison with empty bytes
// therefore passes only if the file exists and is empty, which saveWritesPaneBytes needs for an
// empty pane.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

// A failed QVERIFY leaves this helper only. The test is marked as failed, but its caller runs on.
// The bytes are flushed when the QFile goes out of scope, before the caller reads the file.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Compares the raw buffer bytes, so a CR LF and a lone LF count as different here, unlike in a
// comparison of widget texts.
QByteArray Bytes(const LineBuffer& buffer) {
  return QByteArray::fromStdString(buffer.GetText());
}

}  // namespace

/// The panes a command writes hold the same bytes as those of a plain workspace.
void ComparePanes(const Workspace& ws, const Workspace& plain) {
  // The first difference returns from this function and not from the test, so callers with more to
  // check ask QTest::currentTestFailed() next. Memo_input is not compared here; a test that cares
  // about it does so itself.
  QCOMPARE(Bytes(ws.memo_result), Bytes(plain.memo_result));
  QCOMPARE(Bytes(ws.memo_sRules), Bytes(plain.memo_sRules));
  QCOMPARE(Bytes(ws.memo_temp), Bytes(plain.memo_temp));
  QCOMPARE(Bytes(ws.memo_buffer), Bytes(plain.memo_buffer));
  QCOMPARE(Bytes(ws.Memo_DELETEME), Bytes(plain.Memo_DELETEME));
  QCOMPARE(Bytes(ws.Memo_DELETEME2), Bytes(plain.Memo_DELETEME2));
}

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the test of
// the same name then runs once for every row. The helpers are in a plain private section because
// as slots they would be run as tests too. A test builds its own window, so no state passes from
// one to the next except the application's, such as the clipboard.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // The lookup needs both the object name and the type T to match. A renamed or retyped control
  // stops the whole program with its name, instead of handing a null pointer to the test.
  template <typename T = QWidget>
  static T* Child(const QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control %s", name);
    return child;
  }
  static QPlainTextEdit* Pane(const QWidget& window, const char* name) {
    return Child<QPlainTextEdit>(window, name);
  }
  // Waits for the window system to expose the window, since clicks, focus and visibility checks
  // depend on it. A timeout is recorded as a failure, but the calling test goes on.
  static void Show(QWidget& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
  /// Clicks a control as the user would and waits until the command it started has ended.
  static void Click(const MainWindow& window, const char* name) {
    // The click returns while the command may still be working, so reading a pane or a buffer
    // right after it would race with the command. The wait that follows makes the results ready to
    // compare.
    QTest::mouseClick(Child(window, name), Qt::LeftButton);
    WaitForCommand(window);
  }
  static void WaitForCommand(const MainWindow& window) {
    // Turns the event loop while it polls, which the command needs to deliver its results to the
    // window. It gives up after 60 seconds. If no command is running, it passes at once.
    QTRY_VERIFY_WITH_TIMEOUT(!window.IsRunning(), 60000);
  }
  /// Pastes the log into the input pane and runs "Metadata".
  static void RunMetadata(MainWindow& window, const std::string& log) {
    // Sets the widget's text, not the buffer's: the command must first take the edit over into the
    // workspace. The log is read as UTF-8, and whatever the pane held before is replaced.
    Pane(window, "Memo_input")->setPlainText(QString::fromStdString(log));
    Click(window, "bnt_metadata");
  }
  static void ExpectQueryButtons(const QWidget& window, bool enabled) {
    // These three work on the tables of a run, so they are expected to be disabled until a run has
    // succeeded. The name is passed on as the failure message to tell which one differs.
    for (const char* name : {"btn_charFreq", "btn_filterPreCon", "btn_filterConfidence"}) {
      QVERIFY2(Child(window, name)->isEnabled() == enabled, name);
    }
  }
  static void ExpectPanesShowBuffers(const MainWindow& window) {
    // Checks the three panes the user can see. The buffers hold bytes with CR LF and the widgets
    // hold QString text with LF, so the buffer side goes through ToWidgetText first.
    const Workspace& ws = window.workspace();
    QCOMPARE(Pane(window, "Memo_input")->toPlainText(), ToWidgetText(ws.Memo_input.GetText()));
    QCOMPARE(Pane(window, "memo_result")->toPlainText(), ToWidgetText(ws.memo_result.GetText()));
    QCOMPARE(Pane(window, "memo_sRules")->toPlainText(), ToWidgetText(ws.memo_sRules.GetText()));
  }
  // Builds the reference result by calling the engine directly, without window or worker thread.
  // With the default outputs it is a full run; pass kShownOutputs to get what the window's own run
  // builds.
  static std::unique_ptr<Workspace> PlainRun(const std::string& log,
                                             const quorvel::RunOutputs& outputs = {}) {
    auto ws = std::make_unique<Workspace>();
    ws->Memo_input.SetText(log);
    quorvel::GenerateMetadata(*ws, outputs);
    return ws;
  }

 private slots:
  void initTestCase() {
    // Closing a window in a test must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
  }

  void startState() {
    MainWindow window;
    Show(window);
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvel"));
    QCOMPARE(window.size(), QSize(693, 776));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window.pos(), QPoint(287, 88));

    QVERIFY(!Child<QLabel>(window, "lbl_status")->isVisible());
    QVERIFY(!Child<QTimer>(window, "timer_status")->isActive());
    QCOMPARE(Child<QLineEdit>(window, "edt_CF")->text(), QStringLiteral("299"));
    QCOMPARE(Child<QLineEdit>(window, "edt_CF")->maxLength(), 3);
    QCOMPARE(Child<QLineEdit>(window, "edt_dsSize")->text(), QStringLiteral("999"));
    QCOMPARE(Child<QLineEdit>(window, "edt_filter")->text(), QString());
    QVERIFY(Child<QCheckBox>(window, "cb_prem")->isChecked());
    QVERIFY(Child<QCheckBox>(window, "CB_cons")->isChecked());
    ExpectQueryButtons(window, false);
    QCOMPARE(Child(window, "Label1")->toolTip(),
             QStringLiteral("Put your APRIORI log here. (Just the rules)."));

    for (const char* name :
         {"btn_copy_buffer", "btn_split", "btn_contalinhas", "btn_collect", "btn_premissas_brt",
          "btn_premissasss", "Premisses", "btn_implications_brt", "btn_implications",
          "btn_split_implication", "implications", "btn_correlacoes", "btn_SRules", "btn_Distinct",
          "memo_temp", "memo_buffer", "Memo_DELETEME", "Memo_DELETEME2"}) {
      QVERIFY2(!Child(window, name)->isVisible(), name);
    }
    // "Distinct" is disabled as well as hidden, and no run enables it. hiddenButtonsRunTheirStages
    // and inputDuringCommandIsHeldBack both make an exception for it.
    QVERIFY(!Child(window, "btn_Distinct")->isEnabled());
    for (const char* name : {"Memo_input", "memo_result", "memo_sRules"}) {
      QVERIFY2(Pane(window, name)->toPlainText().isEmpty(), name);
    }

    // Positions inside the panel and the group boxes are relative to them.
    QCOMPARE(Child(window, "bnt_metadata")->mapTo(&window, QPoint()), QPoint(304, 24));
    QCOMPARE(Child(window, "edt_CF")->mapTo(&window, QPoint()), QPoint(313, 103));
    QCOMPARE(Child(window, "btn_filterConfidence")->geometry(), QRect(109, 22, 40, 25));

    // The keyboard walks the visible controls in the designed order.
    QStringList order;
    QWidget* widget = Pane(window, "Memo_input");
    // The focus chain is a ring, so the walk ends when it is back at Memo_input. The test comes at
    // the end of the loop because the start would already meet it. Names starting with "qt_"
    // belong to Qt's own inner widgets, such as the viewport of a scroll area, and are left out of
    // the order.
    do {
      if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) &&
          !widget->objectName().startsWith(QStringLiteral("qt_")))
        order << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != Pane(window, "Memo_input"));
    QCOMPARE(order, QStringList({"Memo_input", "memo_result", "bnt_metadata", "btn_charFreq",
                                 "edt_CF", "edt_filter", "cb_prem", "CB_cons", "btn_filterPreCon",
                                 "btn_clear", "edt_dsSize", "btn_filterConfidence", "btn_about",
                                 "btn_save", "memo_sRules", "btn_save2"}));
  }

  void metadataRunMatchesEngine_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("weather, 10 rules") << "weather_nominal_conf_10.rules";
    QTest::newRow("vote, 100 rules") << "vote_car_100.rules";
  }
  void metadataRunMatchesEngine() {
    QFETCH(QString, fixture);
    const std::string log = quorvel::test_support::ReadFixture(fixture.toStdString());
    MainWindow window;
    Show(window);
    RunMetadata(window, log);

    // The window's run builds what it shows; the rest waits for a command that reads it (the
    // engine's tests show that it is then what a full run builds).
    const auto plain = PlainRun(log, quorvel::kShownOutputs);
    const Workspace& ws = window.workspace();
    // Memo_input is compared too, because the log went through the widget on its way to the
    // buffer: the round trip must give back the very bytes that the plain run was given.
    QCOMPARE(Bytes(ws.Memo_input), Bytes(plain->Memo_input));
    ComparePanes(ws, *plain);
    if (QTest::currentTestFailed()) return;
    ExpectPanesShowBuffers(window);
    QVERIFY(Pane(window, "memo_result")->toPlainText().startsWith("=Most Frequently Premisses="));

    QCOMPARE(Child<QLabel>(window, "lbl_status")->text(), QStringLiteral("Done."));
    QVERIFY(Child(window, "lbl_status")->isVisible());
    // A stopped timer alone is not enough, as a blink could stop while the label is hidden. Hence
    // the label has to be visible, the timer idle and the text final, all three together.
    QVERIFY(!Child<QTimer>(window, "timer_status")->isActive());
    ExpectQueryButtons(window, true);
  }

  void queriesMatchEngine() {
    MainWindow window;
    Show(window);
    RunMetadata(window, quorvel::test_support::kTwoRules);
    Child<QLineEdit>(window, "edt_filter")->setText("a=x");
    Child<QCheckBox>(window, "cb_prem")->setChecked(false);
    Click(window, "btn_filterPreCon");
    Child<QLineEdit>(window, "edt_CF")->setText("1");
    Click(window, "btn_charFreq");
    Child<QLineEdit>(window, "edt_dsSize")->setText("4");
    Click(window, "btn_filterConfidence");

    // The plain workspace gets the same three queries in the same order as the clicks. They write
    // into panes that already hold earlier results, so another order would give other bytes. The
    // unchecked cb_prem is the false passed to FilterItem.
    const auto plain = PlainRun(quorvel::test_support::kTwoRules);
    quorvel::FilterItem(*plain, "a=x", false, true);
    QVERIFY(quorvel::CharFrequency(*plain, "1"));
    // The window formats with the decimal point of the user's locale, so the expected text must
    // use it as well. With a fixed '.' the test would fail where the locale writes a comma.
    quorvel::SupportRatio(*plain, "4", QLocale().decimalPoint().at(0).toLatin1());
    QCOMPARE(Bytes(window.workspace().memo_result), Bytes(plain->memo_result));
    QCOMPARE(Bytes(window.workspace().memo_sRules), Bytes(plain->memo_sRules));
    // Guards against two results that agree but lack the rule. With premises switched off, a=x can
    // match only as a consequence, as it does in rule 2.
    QVERIFY(window.workspace().memo_sRules.GetText().find("2. b=y 5 => a=x 4") !=
            std::string::npos);
    ExpectPanesShowBuffers(window);
  }

  void hiddenButtonsRunTheirStages_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("command");
    for (int i = 0; i < static_cast<int>(std::size(kStageButtons)); ++i) {
      QTest::newRow(kStageButtons[i].name) << kStageButtons[i].name << i;
    }
  }
  void hiddenButtonsRunTheirStages() {
    QFETCH(QString, button);
    QFETCH(int, command);
    MainWindow window;
    Show(window);
    RunMetadata(window, quorvel::test_support::kTwoRules);
    auto* push = Child<QPushButton>(window, button.toLatin1().constData());
    QVERIFY(push->isHidden());
    // click() works on a hidden button, where a simulated mouse click has nothing to hit. On a
    // disabled button it does nothing, so for btn_Distinct no command starts and the wait returns
    // at once.
    push->click();
    WaitForCommand(window);

    // A stage command finds every table and pane as a full run leaves them. btn_Distinct stays
    // disabled, and the window's run has built only what it shows.
    const auto plain = PlainRun(quorvel::test_support::kTwoRules,
                                push->isEnabled() ? quorvel::RunOutputs{} : quorvel::kShownOutputs);
    // The enabled state chooses the expectation: an enabled button is compared with a full run
    // followed by its stage, and the disabled one with the window's run alone.
    if (push->isEnabled()) kStageButtons[command].run(*plain);
    const Workspace& ws = window.workspace();
    ComparePanes(ws, *plain);
    if (QTest::currentTestFailed()) return;
    ExpectPanesShowBuffers(window);
  }

  void keyFiltersDropTypedLetters_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("threshold") << "edt_CF"
                               << "a1Z"
                               << "1";
    // Traced: '-' stays, 'x' is dropped, ' ' and '4' stay, 'q' is dropped. The field then holds
    // three characters, its maximum length, so '5' and '6' are refused and "- 4" remains.
    QTest::newRow("threshold, at most 3") << "edt_CF"
                                          << "-x 4q56"
                                          << "- 4";
    // The letters a, b and z are dropped, while digits, the point, the space and the minus sign
    // stay: "1a2b.3z -" becomes "12.3 -". This field takes more than three characters, unlike
    // edt_CF.
    QTest::newRow("dataset size") << "edt_dsSize"
                                  << "1a2b.3z -"
                                  << "12.3 -";
  }
  void keyFiltersDropTypedLetters() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    MainWindow window;
    Show(window);
    auto* edit = Child<QLineEdit>(window, field.toLatin1().constData());
    edit->clear();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), expected);
    // Backspace also arrives as a key press, so the filter has to let it through. It takes off the
    // last character: "12.3 -" becomes "12.3 ", and "1" becomes an empty text.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), expected.chopped(1));

    // Pasted text is not filtered.
    edit->clear();
    QGuiApplication::clipboard()->setText("x7");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("x7"));
  }

  void saveWritesPaneBytes() {
    QTemporaryDir dir;
    std::deque<std::optional<QString>> answers;
    QStringList proposals;
    MainWindow window;
    window.SetSaveDialog(std::make_unique<ScriptedSaveDialog>(&answers, &proposals));
    Show(window);
    RunMetadata(window, quorvel::test_support::ReadFixture("weather_nominal_conf_10.rules"));
    const QString name = dir.filePath("result");  // no extension is added
    // No test step here should raise a message box. The answerer keeps an unexpected one from
    // blocking the test, and its record is checked to be empty at the end.
    BoxAnswerer boxes;

    answers = {name};
    Click(window, "btn_save");
    QCOMPARE(ReadFile(name), Bytes(window.workspace().memo_result));
    QVERIFY(ReadFile(name).endsWith("=Most Frequently Consequences=\r\nplay=yes: 3\r\n\r\n"));

    // The other button proposes the same name; the dialog asked before it returned it.
    answers = {name};
    Click(window, "btn_save2");
    // The first save proposes no name. The second proposes the name chosen at the first, although
    // it comes from the other button: the two share the remembered name.
    QCOMPARE(proposals, QStringList({QString(), name}));
    // Saving an empty pane still writes the file. The name is the one of the first save, so the
    // earlier content must be gone and zero bytes left, not the "<missing>" marker.
    QCOMPARE(ReadFile(name), QByteArray());  // memo_sRules is empty

    // Text typed into a pane is saved as typed.
    Pane(window, "memo_sRules")->setPlainText("typed\nlast line");
    answers = {name + ".txt"};
    Click(window, "btn_save2");
    // Line breaks typed into the pane become CR LF in the file, and no break is added after a last
    // line that has none.
    QCOMPARE(ReadFile(name + ".txt"), QByteArray("typed\r\nlast line"));

    // A cancelled dialog writes nothing and reports nothing. The proposal shows that the last
    // name, now ending in ".txt", was remembered, and the count of two files shows that no other
    // one appeared.
    answers = {std::nullopt};
    Click(window, "btn_save");
    QCOMPARE(proposals.last(), name + ".txt");
    QCOMPARE(ReadFile(name + ".txt"), QByteArray("typed\r\nlast line"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    QVERIFY(boxes.boxes.empty());
  }

  void saveDialogAsksBeforeReplacingAFile() {
    QTemporaryDir dir;
    const QString existing = dir.filePath("precious.txt");
    WriteFile(existing, "precious text\r\n");
    // The user picks the existing file, keeps it at the question, picks it again and replaces it.
    QStringList questions;
    // Set while the Save press is on its way, so that later ticks do not press it again. The
    // question clears it, and once "No" returns to the file dialog the next tick picks the file a
    // second time.
    bool save_pressed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      // Gives the modal window in front, which changes as the dialogs open and close. While the
      // question is up it is the message box; otherwise it is the file dialog, or null before that
      // has opened.
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        questions << box->text();
        save_pressed = false;
        // The text was added just above, so the size counts this question too: 1 at the first,
        // answered "No", and 2 at the second, answered "Yes".
        box->button(questions.size() == 1 ? QMessageBox::No : QMessageBox::Yes)->click();
      } else if (auto* files = qobject_cast<QFileDialog*>(modal); files && !save_pressed) {
        save_pressed = true;
        files->selectFile(existing);
        // The dialog's Save button, pressed from the event loop: the question it asks runs a
        // loop of its own, in which this timer must fire again.
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
      }
    });
    // Must start before AskFileName, which does not return until the dialog is closed. From then
    // on the dialog's own event loop drives this timer.
    user.start(10);
    quorvel::ui::FileSaveDialog dialog;
    const std::optional<QString> chosen = dialog.AskFileName(nullptr, QString());
    user.stop();
    QCOMPARE(questions.size(), 2);
    QVERIFY2(questions[0].contains("precious.txt"), qPrintable(questions[0]));
    QCOMPARE(chosen, std::optional<QString>(existing));
    QCOMPARE(ReadFile(existing), QByteArray("precious text\r\n"));  // the dialog writes nothing
  }

  void saveFailureIsReported_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");  // the system's reason ends the message
    // In these rows the target is a directory, lies in a directory that does not exist, uses a
    // file as if it were a directory, or is a file without write permission. The error number is
    // the one the system gives for that case.
    QTest::newRow("a folder") << "folder" << EISDIR;
    QTest::newRow("a missing folder") << "missing" << ENOENT;
    QTest::newRow("under a file") << "under file" << ENOTDIR;
    QTest::newRow("a read-only file") << "read-only" << EACCES;
  }
  void saveFailureIsReported() {
    QFETCH(QString, kind);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString existing = dir.filePath("existing.txt");
    // Made for every kind of failure, not just the read-only one, so that the checks at the end
    // can show that an unrelated or refused file keeps its old content.
    WriteFile(existing, "old content\r\n");
    QString target;
    if (kind == "folder") {
      target = dir.path();
    } else if (kind == "missing") {
      target = dir.filePath("no/such/folder.txt");
    } else if (kind == "under file") {
      target = existing + "/inner.txt";
    } else {
      QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
      // Root may write to a file whatever its mode says. The save would then succeed and there
      // would be no failure to report, so this row is skipped.
      if (QFileInfo(existing).isWritable()) QSKIP("file modes do not bind this user (root)");
      target = existing;
    }

    std::deque<std::optional<QString>> answers{target};
    QStringList proposals;
    MainWindow window;
    window.SetSaveDialog(std::make_unique<ScriptedSaveDialog>(&answers, &proposals));
    Show(window);
    // Gives the pane something to save without a run. The save takes the text from the widget's
    // edit.
    Pane(window, "memo_result")->setPlainText("new content");
    BoxAnswerer boxes;
    Click(window, "btn_save");

    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    const BoxAnswerer::Box& box = boxes.boxes.front();
    QCOMPARE(box.title, QStringLiteral("Quorvel"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    // The message has the absolute path in quotes, then the system's reason and a full stop. For
    // ENOENT it ends like this: folder.txt". No such file or directory.
    QCOMPARE(box.text, "Cannot create file \"" + QFileInfo(target).absoluteFilePath() + "\". " +
                           QString::fromLocal8Bit(std::strerror(error)) + ".");
    QCOMPARE(ReadFile(existing), QByteArray("old content\r\n"));
    // Hidden files are counted as well, so a temporary file left behind by the failed save would
    // make the count 2.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QVERIFY(!window.IsRunning());
  }

  void cleanEmptiesPanesOnly() {
    MainWindow window;
    Show(window);
    RunMetadata(window, quorvel::test_support::ReadFixture("vote_car_100.rules"));
    Child<QLineEdit>(window, "edt_filter")->setText("crime=n");
    Click(window, "btn_filterPreCon");
    Child<QLineEdit>(window, "edt_dsSize")->setText("435");
    // A reference, not a copy: the same ws shows the panes before and after "Clean". The number of
    // index entries is copied, because it has to be compared across the click.
    const Workspace& ws = window.workspace();
    const std::size_t index_entries = ws.tables.prem_index.ListLength();
    QVERIFY(index_entries > 0);
    QVERIFY(!ws.memo_sRules.GetText().empty());

    Click(window, "btn_clear");
    for (const LineBuffer* pane : {&ws.Memo_input, &ws.memo_result, &ws.memo_sRules, &ws.memo_temp,
                                   &ws.memo_buffer, &ws.Memo_DELETEME, &ws.Memo_DELETEME2}) {
      QVERIFY(pane->GetText().empty());
    }
    ExpectPanesShowBuffers(window);
    // "Clean" empties the panes but leaves the tables of the run. That is why the query buttons
    // stay enabled: a filter can still find its rules.
    QCOMPARE(ws.tables.prem_index.ListLength(), index_entries);
    ExpectQueryButtons(window, true);
    QCOMPARE(Child<QLabel>(window, "lbl_status")->text(), QStringLiteral("Done."));
    QVERIFY(Child(window, "lbl_status")->isVisible());
    QCOMPARE(Child<QLineEdit>(window, "edt_dsSize")->text(), QStringLiteral("435"));
    QCOMPARE(Child<QLineEdit>(window, "edt_filter")->text(), QStringLiteral("crime=n"));
  }

  // The filter copies the rule lines the run analysed, after the user edits the input pane and
  // after "Clean".
  void filterAfterAnEditAndAfterCleanCopiesTheAnalysedLines() {
    MainWindow window;
    Show(window);
    // The item is the premise of the first rule and the consequence of the second, so one filter
    // with both boxes checked fills both sections. Its spaces also check that an item is not cut
    // at a blank.
    const std::string rule0 = " 1. bread and cake=t 9 ==> milk=t 8    conf:(0.89) < lift:(1.2)>";
    const std::string rule1 = " 2. milk=t 9 ==> bread and cake=t 8    conf:(0.89) < lift:(1.2)>";
    RunMetadata(window, rule0 + "\n" + rule1 + "\n");
    Child<QLineEdit>(window, "edt_filter")->setText("bread and cake=t");
    const QString expected =
        QString::fromStdString("=Premisses with \"bread and cake=t\"=\n" + rule0 +
                               "\n=Consequences with \"bread and " + "cake=t\"=\n" + rule1 + "\n");

    // From here the input pane holds the second rule only. A filter that read the pane instead of
    // the analysed lines would lose the first rule or copy the wrong one.
    Pane(window, "Memo_input")->setPlainText(QString::fromStdString(rule1));
    Click(window, "btn_filterPreCon");
    QCOMPARE(Pane(window, "memo_sRules")->toPlainText(), expected);

    Click(window, "btn_clear");
    Click(window, "btn_filterPreCon");
    QCOMPARE(Pane(window, "memo_sRules")->toPlainText(), expected);
    QVERIFY(Pane(window, "memo_result")->toPlainText().endsWith("\"bread and cake=t\": 2\n"));
  }

  // A filter result of a large log goes into its pane a slice at a time: the event loop turns
  // while it goes in, the controls stay held and "Done." hidden until it is all in, and the pane
  // ends with the text the whole result would have given it.
  void largeFilterResultGoesInWhileTheWindowAnswers() {
    // From rule 10000 on, a line takes 60 bytes, so the log comes to nearly 1.2 million bytes. All
    // the rules contain milk=t, so the filter copies every one and its result is large too. The
    // two-byte character makes byte and character counts differ.
    std::string log;
    for (int i = 1; i <= 20000; ++i)
      log += " " + std::to_string(i) + ". bread=\xc3\xa9" + std::to_string(i) +
             " milk=t 9 ==> cake=t 8    conf:(0.89)\r\n";
    MainWindow window;
    Show(window);
    RunMetadata(window, log);
    QPlainTextEdit* rules = Pane(window, "memo_sRules");
    QTest::keyClicks(rules, "typed");  // a step to undo, which the command's text drops
    QVERIFY(rules->document()->isUndoAvailable());
    Child<QLineEdit>(window, "edt_filter")->setText("milk=t");

    int turns_in_fill = 0;
    bool held_in_fill = true;
    bool status_hidden_in_fill = true;
    QTimer ticker;
    // A timer with interval 0 fires whenever the event loop turns, so its ticks during the fill
    // show that the loop was not blocked.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      // The pane holds more than the typed text once the command's result goes in; the
      // command ends for the window once it is all in.
      if (!window.IsRunning() || rules->document()->characterCount() <= 16) return;
      // Reached only after the result has begun to arrive: "typed" is 5 characters, 6 with the end
      // of the document that characterCount includes, which is below the limit of 16.
      ++turns_in_fill;
      // Once false, the flag stays false, so a single turn with the button enabled fails the test.
      // With no turn at all it would stay true, which is why turns_in_fill is checked first.
      held_in_fill = held_in_fill && !Child(window, "btn_filterPreCon")->isEnabled();
      status_hidden_in_fill = status_hidden_in_fill && !Child(window, "lbl_status")->isVisible();
    });
    ticker.start();
    Click(window, "btn_filterPreCon");
    ticker.stop();

    // Makes sure that the result is large enough to go in by slices. Below kSlicedText the checks
    // on the fill would have nothing to observe.
    QVERIFY(window.workspace().memo_sRules.GetText().size() >= PaneView::kSlicedText);
    QVERIFY2(turns_in_fill > 1, "the event loop stood still while the result went in");
    QVERIFY(held_in_fill);
    QVERIFY(status_hidden_in_fill);
    const auto plain = PlainRun(log);
    // The window takes the typed text into the buffer before the command runs, so the plain
    // workspace has to start its filter from the same text.
    plain->memo_sRules.SetText(std::string_view("typed"));
    quorvel::FilterItem(*plain, "milk=t", true, true);
    QCOMPARE(Bytes(window.workspace().memo_sRules), Bytes(plain->memo_sRules));
    ExpectPanesShowBuffers(window);
    QVERIFY(!rules->document()->isUndoAvailable());
    QCOMPARE(Child<QLabel>(window, "lbl_status")->text(), QStringLiteral("Done."));
    QVERIFY(Child(window, "lbl_status")->isVisible());
    ExpectQueryButtons(window, true);
  }

  void queryErrorIsReported() {
    const std::string log = quorvel::test_support::ReadFixture("weather_nominal_conf_10.rules");
    MainWindow window;
    Show(window);
    RunMetadata(window, log);
    const QByteArray result = Bytes(window.workspace().memo_result);

    std::string expected;
    // The expected message comes from the engine itself, which throws for a dataset size of 0. If
    // it did not throw, expected would stay empty and the check below would fail.
    try {
      quorvel::SupportRatio(*PlainRun(log), "0", '.');
    } catch (const quorvel::QuorvelError& e) {
      expected = quorvel::ErrorReportText(e.what());
    }
    QVERIFY(!expected.empty());

    Child<QLineEdit>(window, "edt_dsSize")->setText("0");
    BoxAnswerer boxes;
    Click(window, "btn_filterConfidence");
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].text, QString::fromStdString(expected));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    // The failed query must leave the result pane's bytes as they were; they were copied before
    // the click.
    QCOMPARE(Bytes(window.workspace().memo_result), result);
    // A query's error leaves the end text of the run alone.
    QCOMPARE(Child<QLabel>(window, "lbl_status")->text(), QStringLiteral("Done."));
    QVERIFY(Child(window, "lbl_status")->isVisible());

    // The window goes on working.
    Child<QLineEdit>(window, "edt_dsSize")->setText("14");
    Click(window, "btn_filterConfidence");
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QVERIFY(window.workspace().memo_result.GetText().find(" RC: ") != std::string::npos);
    ExpectPanesShowBuffers(window);
  }

  void thresholdFailureShowsRunSomethingFirst() {
    MainWindow window;
    Show(window);
    RunMetadata(window, quorvel::test_support::kTwoRules);
    // A lone "-" is something the key filter lets a user type, but it is not a number, so the
    // query cannot use it as a threshold.
    Child<QLineEdit>(window, "edt_CF")->setText("-");
    BoxAnswerer boxes;
    Click(window, "btn_charFreq");
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].text, QString::fromUtf8(quorvel::kRunSomethingFirst));
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quorvel"));
    // This is a plain notice and not an error report, which would carry the Critical icon. The
    // heading was written before the failure and stays in the pane with nothing below it.
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::NoIcon);
    QVERIFY(Pane(window, "memo_result")->toPlainText().endsWith("\n=Char frequences=\n"));
  }

  void errorInRunStopsBusyIndicator() {
    const std::string log = quorvel::test_support::ReadFixture("weather_nominal_conf_10.rules");
    MainWindow window;
    Show(window);
    // The run fails on the worker thread right after it has started the blink.
    bool fail = true;
    auto* host = window.findChild<HostSignals*>();
    QVERIFY(host);
    // The direct connection runs the lambda on the thread that emits the signal, so the exception
    // rises inside the run. A queued one would run it on the window's thread, outside the run.
    QObject::connect(
        host, &HostSignals::TimerEnabledSet, host,
        [&fail](bool enabled) {
          // Throws only when the timer is switched on. Switching it off, which belongs to ending
          // the blink, must not throw again. The flag lets the later run pass through the same
          // connection.
          if (enabled && fail) throw quorvel::QuorvelError("Injected failure");
        },
        Qt::DirectConnection);
    BoxAnswerer boxes;
    RunMetadata(window, log);

    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Injected failure."));
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quorvel"));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(!Child<QTimer>(window, "timer_status")->isActive());
    QVERIFY(!Child(window, "lbl_status")->isVisible());
    QVERIFY(!window.IsRunning());
    // No run has succeeded yet in this window, so there are no finished tables to query and the
    // buttons stay disabled.
    ExpectQueryButtons(window, false);
    ExpectPanesShowBuffers(window);  // what the run wrote before the failure is shown

    // The next run works and ends as usual.
    fail = false;
    Click(window, "bnt_metadata");
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    // Equality with a fresh run shows that the failed one left nothing behind that the next one
    // adds to.
    QCOMPARE(Bytes(window.workspace().memo_result), Bytes(PlainRun(log)->memo_result));
    QCOMPARE(Child<QLabel>(window, "lbl_status")->text(), QStringLiteral("Done."));
    ExpectQueryButtons(window, true);
  }

  void inputDuringCommandIsHeldBack() {
    const std::string log = quorvel::test_support::ReadFixture("vote_car_100.rules");
    MainWindow window;
    Show(window);
    // Puts the focus on a field that the command disables. The last check can then tell that the
    // focus ended on the button that was clicked.
    Child(window, "edt_filter")->setFocus();
    bool ran_during_command = false;
    QStringList enabled_during_command;
    // Queued before the run is started, because RunMetadata does not return until the command has
    // ended. The lambda fires inside that wait, and ran_during_command proves that it did not fire
    // too early.
    QTimer::singleShot(0, &window, [&] {
      ran_during_command = window.IsRunning();
      for (const char* name : kInputControls)
        if (Child(window, name)->isEnabled()) enabled_during_command << name;
      // A user clicks and types meanwhile; none of it may arrive.
      QTest::mouseClick(Child(window, "btn_clear"), Qt::LeftButton);
      // If this click got through, a second run would follow the first, which the comparison of
      // Memo_DELETEME would show. The click on "Clean" would leave empty panes instead.
      QTest::mouseClick(Child(window, "bnt_metadata"), Qt::LeftButton);
      QTest::mouseClick(Child(window, "cb_prem"), Qt::LeftButton);
      QTest::keyClicks(Pane(window, "Memo_input"), "typed");
      QTest::keyClicks(Child(window, "edt_filter"), "typed");
    });
    RunMetadata(window, log);

    QVERIFY(ran_during_command);
    // Compared as a list, so that a failure prints the names of the controls that were left
    // enabled.
    QCOMPARE(enabled_during_command, QStringList());
    const auto plain = PlainRun(log, quorvel::kShownOutputs);
    QCOMPARE(Bytes(window.workspace().Memo_input), Bytes(plain->Memo_input));
    QCOMPARE(Bytes(window.workspace().memo_result), Bytes(plain->memo_result));
    // One run: a second one would have added the first one's index lines.
    QCOMPARE(Bytes(window.workspace().Memo_DELETEME), Bytes(plain->Memo_DELETEME));
    ExpectPanesShowBuffers(window);
    QCOMPARE(Child<QLabel>(window, "lbl_status")->text(), QStringLiteral("Done."));
    QVERIFY(Child<QCheckBox>(window, "cb_prem")->isChecked());
    QCOMPARE(Child<QLineEdit>(window, "edt_filter")->text(), QString());

    // Afterwards every control is as the run leaves it: all enabled but "Distinct", the query
    // buttons included, and the focus back on the button that started the run.
    for (const char* name : kInputControls)
      QVERIFY2(Child(window, name)->isEnabled() == (std::string_view(name) != "btn_Distinct"),
               name);
    QCOMPARE(QApplication::focusWidget(), Child(window, "bnt_metadata"));
  }

  void closingDuringRunStopsIt() {
    MainWindow window;
    Show(window);
    // The close arrives while the run works: the worker waits at the start of the blink until
    // the window has taken it.
    auto* host = window.findChild<HostSignals*>();
    QVERIFY(host);
    // The lambda runs on the worker, and the blocking call then makes it wait for the window's
    // thread to close the window. That thread is turning its event loop in WaitForCommand. The two
    // must be different threads, or the call would wait for itself.
    QObject::connect(
        host, &HostSignals::TimerEnabledSet, host,
        [&window](bool enabled) {
          if (enabled)
            QMetaObject::invokeMethod(
                &window, [&window] { window.close(); }, Qt::BlockingQueuedConnection);
        },
        Qt::DirectConnection);
    RunMetadata(window, quorvel::test_support::ReadFixture("vote_car_100.rules"));
    QVERIFY(!window.isVisible());
    // The wait inside RunMetadata has already seen the command end. Together with the empty index
    // pane this shows that the run was stopped early and not merely hidden.
    QVERIFY(!window.IsRunning());
    QVERIFY(window.workspace().Memo_DELETEME.GetText().empty());  // the index stage never ran
  }

  void aboutShowsCreditAndAddress() {
    MainWindow window;
    Show(window);
    BoxAnswerer boxes;
    Click(window, "btn_about");
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quorvel"));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::NoIcon);
    // The text must have exactly two lines. Only the second, with the address, is compared word
    // for word.
    const QStringList lines = boxes.boxes[0].text.split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1], "For more information visit " + QString::fromUtf8(quorvel::ui::kWebAddress));
  }

  // --- Pane binding -------------------------------------------------------------------------

  void paneFollowsBuffer() {
    QWidget window;
    auto* widget = new QPlainTextEdit(&window);
    LineBuffer buffer;
    auto* pane = new PaneView(widget, buffer);
    Show(window);

    buffer.Add("one");
    buffer.Add("two");
    pane->Show();
    QCOMPARE(widget->toPlainText(), QStringLiteral("one\ntwo\n"));
    buffer.Add("three");  // same generation: only the tail is appended
    pane->Show();
    QCOMPARE(widget->toPlainText(), QStringLiteral("one\ntwo\nthree\n"));
    buffer.SetText(std::string_view("new"));  // new generation: the whole text
    pane->Show();
    QCOMPARE(widget->toPlainText(), QStringLiteral("new"));
    // Here the break goes in before the added line and none after it, so "new" becomes "new\nx".
    // The appended tail has to bring that break along.
    buffer.Add("x");  // appended to a text without a final line break
    pane->Show();
    QCOMPARE(widget->toPlainText(), QStringLiteral("new\nx"));

    // A frozen pane leaves the widget alone until it thaws.
    pane->Freeze();
    buffer.Add("while frozen");
    pane->Show();
    QCOMPARE(widget->toPlainText(), QStringLiteral("new\nx"));
    // Thaw brings the widget up to date by itself; no further Show is needed for the line added in
    // the meantime.
    pane->Thaw();
    QCOMPARE(widget->toPlainText(), QStringLiteral("new\nx\nwhile frozen"));

    // Edits reach the buffer only through PullEdits and AdoptEdits, and only when there were
    // any; a pull may take several slices.
    QString lines;
    for (int i = 0; i < 5000; ++i) lines += QStringLiteral("line %1\n").arg(i);
    // A line separator (Shift+Enter) within a block is a line break too.
    widget->setPlainText(lines + QString::fromUtf8("é\u00a0x\u2028z\ny"));
    const QByteArray before = Bytes(buffer);
    // Starts at 1 because the last call, the one that returns true, does not reach the increment.
    // A deadline of 0 has already expired, so a call does a small piece of the work and returns
    // false while more remains.
    int slices = 1;
    while (!pane->PullEdits(QDeadlineTimer(0))) ++slices;
    QVERIFY(slices > 1);
    // Pulling only gathers the text. The buffer keeps its old bytes until AdoptEdits puts the new
    // ones in as a whole.
    QCOMPARE(Bytes(buffer), before);
    pane->AdoptEdits();
    // The no-break space must arrive as its own two bytes c2 a0, although toPlainText would turn
    // it into a plain space. The line separator becomes CR LF, and the last line gets no break.
    QCOMPARE(Bytes(buffer), QByteArray::fromStdString(ToBufferBytes(lines)).replace("\n", "\r\n") +
                                "\xc3\xa9\xc2\xa0x\r\nz\r\ny");
    // A pull without new edits is done at once, and adopting it must not start a new generation,
    // since that would make the pane put in its whole text again.
    const auto generation = buffer.Generation();
    QVERIFY(pane->PullEdits(QDeadlineTimer(0)));
    pane->AdoptEdits();
    QCOMPARE(buffer.Generation(), generation);
  }

  // A paste that replaces a pane's whole text hands the text on, and the buffer then gets what
  // reading the document back gives. Text the document may not keep as it is, a paste into other
  // text and an edit after the paste are read back.
  void pasteIsTakenAsTheDocumentHoldsIt_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("select_all");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("handed_on");
    QTest::newRow("CR LF, empty pane") << "" << false << "1. a=1 ==> b=2\r\n2. c=3\r\n" << true;
    QTest::newRow("lone CR and LF") << "old" << true << "x\ry\n\nz" << true;
    QTest::newRow("separators") << "" << false << QString::fromUtf8("p\u2029l\u2028e") << true;
    QTest::newRow("tab, nbsp, UTF-8")
        << "" << false << QString::fromUtf8("t\tx\u00a0y \u00e9\u4e2d") << true;
    // This row and the next hold characters that the document may not keep as they came, so the
    // pasted text is not handed on. The last row is not handed on because "kept" remains in front
    // of it.
    QTest::newRow("control") << "" << false << QString::fromUtf8("bell\u0007!") << false;
    QTest::newRow("frame mark") << "" << false << QString::fromUtf8("f\ufdd0x\ny") << false;
    QTest::newRow("into other text") << "kept\n" << false << "added\n" << false;
  }
  void pasteIsTakenAsTheDocumentHoldsIt() {
    QFETCH(QString, before);
    QFETCH(bool, select_all);
    QFETCH(QString, pasted);
    QFETCH(bool, handed_on);
    QWidget window;
    auto* pane = new quorvel::ui::PlainTextPane(&window);
    auto* reference = new QPlainTextEdit(&window);  // always read back
    LineBuffer buffer;
    LineBuffer reference_buffer;
    auto* view = new PaneView(pane, buffer);
    auto* reference_view = new PaneView(reference, reference_buffer);
    Show(window);
    QSignalSpy handed(pane, &quorvel::ui::PlainTextPane::WholeTextPasted);
    QApplication::clipboard()->setText(pasted);
    // Both widgets get the same steps, so the two buffers can differ only by the way the text
    // reaches them. The cast gives the list a single element type.
    for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(pane), reference}) {
      edit->setPlainText(before);
      edit->moveCursor(QTextCursor::End);
      if (select_all) edit->selectAll();
      edit->paste();
    }
    // The signal marks the short way, in which the text is handed on. The comparison below must
    // hold with it and without it.
    QCOMPARE(handed.count(), handed_on ? 1 : 0);
    for (PaneView* v : {view, reference_view}) {
      // Without a time limit one call takes over everything, so a single true result is enough
      // here.
      QVERIFY(v->PullEdits(QDeadlineTimer(QDeadlineTimer::Forever)));
      v->AdoptEdits();
    }
    QCOMPARE(Bytes(buffer), Bytes(reference_buffer));
    QVERIFY(!buffer.GetText().empty());

    // The paste is one step to undo.
    pane->undo();
    QCOMPARE(pane->toPlainText(), before);
    // Puts the paste back, so that the typing below follows a text that was handed on. If the
    // handed-on text were still used then, the "q" would be missing.
    pane->redo();

    // Typing after the paste: the document is read back.
    pane->moveCursor(QTextCursor::End);
    QTest::keyClicks(pane, "q");
    QVERIFY(view->PullEdits(QDeadlineTimer(QDeadlineTimer::Forever)));
    view->AdoptEdits();
    QVERIFY(buffer.GetText().ends_with("q"));
  }

  // A large text or tail goes in a slice at a time and ends as the widget text of the whole;
  // the widget's changes meanwhile are no edits, and there is no step to undo after.
  void largeTextGoesInASliceAtATime_data() {
    QTest::addColumn<bool>("new_generation");
    QTest::newRow("whole text") << true;
    QTest::newRow("tail") << false;
  }
  void largeTextGoesInASliceAtATime() {
    QFETCH(bool, new_generation);
    QWidget window;
    auto* widget = new QPlainTextEdit(&window);
    LineBuffer buffer;
    buffer.Add("first");
    auto* pane = new PaneView(widget, buffer);
    Show(window);
    QTest::keyClicks(widget, "x");
    // Takes the typed letter into the buffer, so that no edit is pending when the large text
    // arrives. The undo step stays in the widget, and the end of the test checks that it is gone.
    QVERIFY(pane->PullEdits(QDeadlineTimer(QDeadlineTimer::Forever)));
    pane->AdoptEdits();
    QVERIFY(widget->document()->isUndoAvailable());

    // Multibyte characters and CR LF pairs fall on the loader's piece boundaries.
    std::string text;
    // Grows to twice kSlicedText, so the text is above the limit both as a whole and as a tail.
    for (int i = 0; text.size() < PaneView::kSlicedText * 2; ++i)
      text += "r\xc3\xa9gle " + std::to_string(i) + " \xf0\x9f\x8d\x9e=t\r\n";
    // SetText starts a new generation, and the pane replaces its whole text. Add keeps the
    // generation, so only the added part goes in after what is already shown.
    if (new_generation) {
      buffer.SetText(text);
    } else {
      buffer.Add(text);
    }
    const QString expected = ToWidgetText(buffer.GetText());
    // Must be in place before Show, so that the signal at the end of the fill cannot be missed.
    QSignalSpy filled(pane, &PaneView::Filled);
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { turns += pane->IsFilling() ? 1 : 0; });
    ticker.start();
    pane->Show();
    // Show returns with the fill still going on. The rest goes in from the event loop, which first
    // turns again in the wait below.
    QVERIFY(pane->IsFilling());
    pane->Show();  // a second Show, as a show event would send, changes nothing meanwhile
    QVERIFY(filled.wait(30000));
    QVERIFY(turns > 1);
    QCOMPARE(widget->toPlainText(), expected);
    QVERIFY(!pane->HasEdits());
    QVERIFY(!widget->document()->isUndoAvailable());
    // characterCount includes the end of the last paragraph, so the last cursor position is one
    // less. The cursor has to stand at the end of the text.
    QCOMPARE(widget->textCursor().position(), widget->document()->characterCount() - 1);
    // The pane has to notice edits again after the fill, during which it ignored the widget's
    // changes.
    QTest::keyClicks(widget, "y");
    QVERIFY(pane->HasEdits());
  }

  void hiddenPaneIsUpdatedWhenShown() {
    QWidget window;
    auto* widget = new QPlainTextEdit(&window);
    widget->hide();
    LineBuffer buffer;
    auto* pane = new PaneView(widget, buffer);
    Show(window);
    buffer.Add("hidden");
    pane->Show();
    QCOMPARE(widget->toPlainText(), QString());
    // There is no second call of pane->Show(): becoming visible is enough to bring in the text
    // that was held back.
    widget->show();
    QCOMPARE(widget->toPlainText(), QStringLiteral("hidden\n"));
  }
};

// Supplies main with a QApplication and runs the tests of the class. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
