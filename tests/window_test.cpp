// GUI tests of the main window: the real window, driven offscreen with clicks and keys.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>

#include "about.h"
#include "char_frequency.h"
#include "engine_test_support.h"
#include "errors.h"
#include "item_filter.h"
#include "main_window.h"
#include "message_box_answerer.h"
#include "metadata.h"
#include "pane_view.h"
#include "stage_commands.h"
#include "support_ratio.h"

using quorvel::LineBuffer;
using quorvel::Workspace;
using quorvel::ui::MainWindow;
using quorvel::ui::PaneView;
using quorvel::ui::ToWidgetText;

namespace {

using quorvel::test_support::BoxAnswerer;

/// Answers the save dialog from a script; records what it proposed.
class ScriptedSaveDialog : public quorvel::ui::SaveDialog {
 public:
  explicit ScriptedSaveDialog(std::deque<std::optional<QString>>* answers, QStringList* proposals)
      : answers_(answers), proposals_(proposals) {}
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

/// A window whose responsiveness step fails once it has been taken a given number of times.
class FailingWindow : public MainWindow {
 public:
  void ProcessEvents() override {
    MainWindow::ProcessEvents();
    if (++steps_ != fail_at) return;
    timer_was_running = findChild<QTimer*>("timer_status")->isActive();
    throw quorvel::QuorvelError("Injected failure");
  }
  int fail_at = -1;
  bool timer_was_running = false;

 private:
  int steps_ = 0;
};

struct StageButton {
  const char* name;
  void (*run)(Workspace&);
};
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

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray Bytes(const LineBuffer& buffer) {
  return QByteArray::fromStdString(buffer.GetText());
}

}  // namespace

/// The panes a command writes hold the same bytes as those of a plain workspace.
void ComparePanes(const Workspace& ws, const Workspace& plain) {
  QCOMPARE(Bytes(ws.memo_result), Bytes(plain.memo_result));
  QCOMPARE(Bytes(ws.memo_sRules), Bytes(plain.memo_sRules));
  QCOMPARE(Bytes(ws.memo_temp), Bytes(plain.memo_temp));
  QCOMPARE(Bytes(ws.memo_buffer), Bytes(plain.memo_buffer));
  QCOMPARE(Bytes(ws.Memo_DELETEME), Bytes(plain.Memo_DELETEME));
  QCOMPARE(Bytes(ws.Memo_DELETEME2), Bytes(plain.Memo_DELETEME2));
}

class WindowTest : public QObject {
  Q_OBJECT

 private:
  template <typename T = QWidget>
  static T* Child(const QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control %s", name);
    return child;
  }
  static QPlainTextEdit* Pane(const QWidget& window, const char* name) {
    return Child<QPlainTextEdit>(window, name);
  }
  static void Show(QWidget& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
  static void Click(const QWidget& window, const char* name) {
    QTest::mouseClick(Child(window, name), Qt::LeftButton);
  }
  /// Pastes the log into the input pane and runs "Metadata".
  static void RunMetadata(MainWindow& window, const std::string& log) {
    Pane(window, "Memo_input")->setPlainText(QString::fromStdString(log));
    Click(window, "bnt_metadata");
  }
  static void ExpectQueryButtons(const QWidget& window, bool enabled) {
    for (const char* name : {"btn_charFreq", "btn_filterPreCon", "btn_filterConfidence"}) {
      QVERIFY2(Child(window, name)->isEnabled() == enabled, name);
    }
  }
  static void ExpectPanesShowBuffers(const MainWindow& window) {
    const Workspace& ws = window.workspace();
    QCOMPARE(Pane(window, "Memo_input")->toPlainText(), ToWidgetText(ws.Memo_input.GetText()));
    QCOMPARE(Pane(window, "memo_result")->toPlainText(), ToWidgetText(ws.memo_result.GetText()));
    QCOMPARE(Pane(window, "memo_sRules")->toPlainText(), ToWidgetText(ws.memo_sRules.GetText()));
  }
  static std::unique_ptr<Workspace> PlainRun(const std::string& log) {
    auto ws = std::make_unique<Workspace>();
    ws->Memo_input.SetText(log);
    quorvel::GenerateMetadata(*ws);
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
    const std::string log = quorvel::testing::ReadFixture(fixture.toStdString());
    MainWindow window;
    Show(window);
    RunMetadata(window, log);

    const auto plain = PlainRun(log);
    const Workspace& ws = window.workspace();
    QCOMPARE(Bytes(ws.Memo_input), Bytes(plain->Memo_input));
    ComparePanes(ws, *plain);
    if (QTest::currentTestFailed()) return;
    ExpectPanesShowBuffers(window);
    QVERIFY(Pane(window, "memo_result")->toPlainText().startsWith("=Most Frequently Premisses="));

    QCOMPARE(Child<QLabel>(window, "lbl_status")->text(), QStringLiteral("Done."));
    QVERIFY(Child(window, "lbl_status")->isVisible());
    QVERIFY(!Child<QTimer>(window, "timer_status")->isActive());
    ExpectQueryButtons(window, true);
  }

  void queriesMatchEngine() {
    MainWindow window;
    Show(window);
    RunMetadata(window, quorvel::testing::kTwoRules);
    Child<QLineEdit>(window, "edt_filter")->setText("a=x");
    Child<QCheckBox>(window, "cb_prem")->setChecked(false);
    Click(window, "btn_filterPreCon");
    Child<QLineEdit>(window, "edt_CF")->setText("1");
    Click(window, "btn_charFreq");
    Child<QLineEdit>(window, "edt_dsSize")->setText("4");
    Click(window, "btn_filterConfidence");

    const auto plain = PlainRun(quorvel::testing::kTwoRules);
    quorvel::FilterItem(*plain, "a=x", false, true);
    QVERIFY(quorvel::CharFrequency(*plain, "1"));
    quorvel::SupportRatio(*plain, "4", QLocale().decimalPoint().at(0).toLatin1());
    QCOMPARE(Bytes(window.workspace().memo_result), Bytes(plain->memo_result));
    QCOMPARE(Bytes(window.workspace().memo_sRules), Bytes(plain->memo_sRules));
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
    RunMetadata(window, quorvel::testing::kTwoRules);
    auto* push = Child<QPushButton>(window, button.toLatin1().constData());
    QVERIFY(push->isHidden());
    push->click();

    const auto plain = PlainRun(quorvel::testing::kTwoRules);
    if (push->isEnabled()) kStageButtons[command].run(*plain);  // btn_Distinct stays disabled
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
    QTest::newRow("threshold, at most 3") << "edt_CF"
                                          << "-x 4q56"
                                          << "- 4";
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
    RunMetadata(window, quorvel::testing::ReadFixture("weather_nominal_conf_10.rules"));
    const QString name = dir.filePath("result");  // no extension is added
    BoxAnswerer boxes;

    answers = {name};
    Click(window, "btn_save");
    QCOMPARE(ReadFile(name), Bytes(window.workspace().memo_result));
    QVERIFY(ReadFile(name).endsWith("=Most Frequently Consequences=\r\nplay=yes: 3\r\n\r\n"));

    // The other button proposes the same name and replaces the file without asking.
    answers = {name};
    Click(window, "btn_save2");
    QCOMPARE(proposals, QStringList({QString(), name}));
    QCOMPARE(ReadFile(name), QByteArray());  // memo_sRules is empty

    // Text typed into a pane is saved as typed.
    Pane(window, "memo_sRules")->setPlainText("typed\nlast line");
    answers = {name + ".txt"};
    Click(window, "btn_save2");
    QCOMPARE(ReadFile(name + ".txt"), QByteArray("typed\r\nlast line"));

    answers = {std::nullopt};
    Click(window, "btn_save");
    QCOMPARE(proposals.last(), name + ".txt");
    QCOMPARE(ReadFile(name + ".txt"), QByteArray("typed\r\nlast line"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    QVERIFY(boxes.boxes.empty());
  }

  void saveFailureIsReported_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");  // the system's reason ends the message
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
      if (QFileInfo(existing).isWritable()) QSKIP("file modes do not bind this user (root)");
      target = existing;
    }

    std::deque<std::optional<QString>> answers{target};
    QStringList proposals;
    MainWindow window;
    window.SetSaveDialog(std::make_unique<ScriptedSaveDialog>(&answers, &proposals));
    Show(window);
    Pane(window, "memo_result")->setPlainText("new content");
    BoxAnswerer boxes;
    Click(window, "btn_save");

    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    const BoxAnswerer::Box& box = boxes.boxes.front();
    QCOMPARE(box.title, QStringLiteral("Quorvel"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, "Cannot create file \"" + QFileInfo(target).absoluteFilePath() + "\". " +
                           QString::fromLocal8Bit(std::strerror(error)) + ".");
    QCOMPARE(ReadFile(existing), QByteArray("old content\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QVERIFY(!window.IsRunning());
  }

  void cleanEmptiesPanesOnly() {
    MainWindow window;
    Show(window);
    RunMetadata(window, quorvel::testing::ReadFixture("vote_car_100.rules"));
    Child<QLineEdit>(window, "edt_filter")->setText("crime=n");
    Click(window, "btn_filterPreCon");
    Child<QLineEdit>(window, "edt_dsSize")->setText("435");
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
    const std::string rule0 = " 1. bread and cake=t 9 ==> milk=t 8    conf:(0.89) < lift:(1.2)>";
    const std::string rule1 = " 2. milk=t 9 ==> bread and cake=t 8    conf:(0.89) < lift:(1.2)>";
    RunMetadata(window, rule0 + "\n" + rule1 + "\n");
    Child<QLineEdit>(window, "edt_filter")->setText("bread and cake=t");
    const QString expected =
        QString::fromStdString("=Premisses with \"bread and cake=t\"=\n" + rule0 +
                               "\n=Consequences with \"bread and " + "cake=t\"=\n" + rule1 + "\n");

    Pane(window, "Memo_input")->setPlainText(QString::fromStdString(rule1));
    Click(window, "btn_filterPreCon");
    QCOMPARE(Pane(window, "memo_sRules")->toPlainText(), expected);

    Click(window, "btn_clear");
    Click(window, "btn_filterPreCon");
    QCOMPARE(Pane(window, "memo_sRules")->toPlainText(), expected);
    QVERIFY(Pane(window, "memo_result")->toPlainText().endsWith("\"bread and cake=t\": 2\n"));
  }

  void queryErrorIsReported() {
    const std::string log = quorvel::testing::ReadFixture("weather_nominal_conf_10.rules");
    MainWindow window;
    Show(window);
    RunMetadata(window, log);
    const QByteArray result = Bytes(window.workspace().memo_result);

    std::string expected;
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
    RunMetadata(window, quorvel::testing::kTwoRules);
    Child<QLineEdit>(window, "edt_CF")->setText("-");
    BoxAnswerer boxes;
    Click(window, "btn_charFreq");
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].text, QString::fromUtf8(quorvel::kRunSomethingFirst));
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quorvel"));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::NoIcon);
    QVERIFY(Pane(window, "memo_result")->toPlainText().endsWith("\n=Char frequences=\n"));
  }

  void errorInRunStopsBusyIndicator() {
    const std::string log = quorvel::testing::ReadFixture("weather_nominal_conf_10.rules");
    FailingWindow window;
    window.fail_at = 40;
    Show(window);
    BoxAnswerer boxes;
    RunMetadata(window, log);

    QVERIFY(window.timer_was_running);
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Injected failure."));
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("Quorvel"));
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(!Child<QTimer>(window, "timer_status")->isActive());
    QVERIFY(!Child(window, "lbl_status")->isVisible());
    QVERIFY(!window.IsRunning());
    ExpectQueryButtons(window, false);
    ExpectPanesShowBuffers(window);  // what the run wrote before the failure is shown

    // The next run works and ends as usual.
    window.fail_at = -1;
    Click(window, "bnt_metadata");
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(Bytes(window.workspace().memo_result), Bytes(PlainRun(log)->memo_result));
    QCOMPARE(Child<QLabel>(window, "lbl_status")->text(), QStringLiteral("Done."));
    ExpectQueryButtons(window, true);
  }

  void inputDuringRunIsIgnored() {
    const std::string log = quorvel::testing::ReadFixture("vote_car_100.rules");
    MainWindow window;
    Show(window);
    bool ran_during_run = false;
    bool blinking = false;
    QTimer::singleShot(0, &window, [&] {
      ran_during_run = window.IsRunning();
      blinking =
          Child<QTimer>(window, "timer_status")->isActive() &&
          Child<QLabel>(window, "lbl_status")->text() == QString::fromUtf8(quorvel::kBusyText);
      Click(window, "btn_clear");
      Click(window, "bnt_metadata");
      QTest::keyClicks(Pane(window, "Memo_input"), "typed");
    });
    RunMetadata(window, log);

    QVERIFY(ran_during_run);
    QVERIFY(blinking);
    const auto plain = PlainRun(log);
    QCOMPARE(Bytes(window.workspace().Memo_input), Bytes(plain->Memo_input));
    QCOMPARE(Bytes(window.workspace().memo_result), Bytes(plain->memo_result));
    QCOMPARE(Bytes(window.workspace().Memo_DELETEME), Bytes(plain->Memo_DELETEME));  // one run
    ExpectPanesShowBuffers(window);
    QCOMPARE(Child<QLabel>(window, "lbl_status")->text(), QStringLiteral("Done."));
  }

  void closingDuringRunStopsIt() {
    MainWindow window;
    Show(window);
    QTimer::singleShot(0, &window, [&] { window.close(); });
    RunMetadata(window, quorvel::testing::ReadFixture("vote_car_100.rules"));
    QVERIFY(!window.isVisible());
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
    pane->Show(PaneView::Sync::kExact);
    QCOMPARE(widget->toPlainText(), QStringLiteral("one\ntwo\n"));
    buffer.Add("three");  // same generation: only the tail is appended
    pane->Show(PaneView::Sync::kPreview);
    QCOMPARE(widget->toPlainText(), QStringLiteral("one\ntwo\nthree\n"));
    buffer.SetText(std::string_view("new"));  // new generation: the whole text
    pane->Show(PaneView::Sync::kExact);
    QCOMPARE(widget->toPlainText(), QStringLiteral("new"));
    buffer.Add("x");  // appended to a text without a final line break
    pane->Show(PaneView::Sync::kExact);
    QCOMPARE(widget->toPlainText(), QStringLiteral("new\nx"));

    // Edits reach the buffer only through PullEdits, and only when there were any.
    widget->setPlainText(QString::fromUtf8("é\u00a0x\ny"));
    QCOMPARE(Bytes(buffer), QByteArray("new\r\nx"));
    pane->PullEdits([] {});
    QCOMPARE(Bytes(buffer), QByteArray("\xc3\xa9\xc2\xa0x\r\ny"));
    const auto generation = buffer.Generation();
    pane->PullEdits([] {});
    QCOMPARE(buffer.Generation(), generation);
  }

  void paneShowsPreviewOfHugeTextDuringRun() {
    QWidget window;
    auto* widget = new QPlainTextEdit(&window);
    LineBuffer buffer;
    auto* pane = new PaneView(widget, buffer);
    Show(window);

    const auto tail_of = [&](std::size_t lines) {
      QStringList all = ToWidgetText(buffer.GetText()).split('\n');
      all.removeLast();
      return all.mid(all.size() - static_cast<qsizetype>(lines)).join('\n') + '\n';
    };
    const std::size_t preview = PaneView::kPreviewLines;
    for (std::size_t i = 0; i < 3 * preview; ++i) buffer.Add("line " + std::to_string(i));
    pane->Show(PaneView::Sync::kPreview);
    QCOMPARE(widget->toPlainText(), tail_of(preview));
    for (std::size_t i = 0; i < 10; ++i) buffer.Add("more " + std::to_string(i));
    pane->Show(PaneView::Sync::kPreview);
    QCOMPARE(widget->toPlainText(), tail_of(preview));
    QCOMPARE(widget->document()->blockCount(), static_cast<int>(preview) + 1);

    pane->Show(PaneView::Sync::kExact);  // the command ended
    QCOMPARE(widget->toPlainText(), ToWidgetText(buffer.GetText()));
    buffer.Add("after");
    pane->Show(PaneView::Sync::kExact);
    QCOMPARE(widget->toPlainText(), ToWidgetText(buffer.GetText()));
  }

  void hiddenPaneIsUpdatedWhenShown() {
    QWidget window;
    auto* widget = new QPlainTextEdit(&window);
    widget->hide();
    LineBuffer buffer;
    auto* pane = new PaneView(widget, buffer);
    Show(window);
    buffer.Add("hidden");
    pane->Show(PaneView::Sync::kExact);
    QCOMPARE(widget->toPlainText(), QString());
    widget->show();
    QCOMPARE(widget->toPlainText(), QStringLiteral("hidden\n"));
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
