// GUI tests of the rule explorer, offscreen: the filter bar, the header sort, the plots' link to
// the table, the export and the main window's button.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <tuple>

#include "cli_runner.h"
#include "explorer_test_support.h"
#include "explorer_window.h"
#include "item_bar_chart.h"
#include "main_window.h"
#include "measure_bar.h"
#include "message_box_answerer.h"
#include "rule_measures.h"
#include "rule_query.h"
#include "rule_table_model.h"
#include "rule_writers.h"
#include "scatter_plot.h"
#include "tool_writers.h"

using quorvel::ui::ExplorerWindow;
using quorvel::ui::RuleTableModel;
namespace rules = quorvel::rules;

namespace {

constexpr const char* kLiftLog = "credit_g_disc3_lift_slice300.rules";
constexpr int kWaitMs = 20000;

/// Answers the export dialog with a fixed target.
class FixedExportDialog : public quorvel::ui::ExportDialog {
 public:
  explicit FixedExportDialog(quorvel::ui::ExportTarget target) : target_(std::move(target)) {}
  std::optional<quorvel::ui::ExportTarget> Ask(QWidget*, quorvel::ui::Exported) override {
    return target_;
  }

 private:
  quorvel::ui::ExportTarget target_;
};

/// Waits until the window has shown the view of its newest request.
using quorvel::test_support::WaitIdle;

/// The rows the explorer shows, as table rows.
std::vector<rules::Row> ShownRows(const ExplorerWindow& window) {
  const auto* view = window.model()->view();
  return view ? view->rows : std::vector<rules::Row>{};
}

rules::ParsedLog Parse(const std::string& log) {
  return rules::ParseRuleLog(log);
}

using quorvel::test_support::Child;

void ClickHeader(QTableView* table, int column) {
  QHeaderView* header = table->horizontalHeader();
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

}  // namespace

class ExplorerTest : public QObject {
  Q_OBJECT

 private slots:
  // The measure columns a test chooses are remembered in settings of this test's own, neither
  // the user's nor those of another test running beside it.
  void initTestCase() {
    QVERIFY(settings_.isValid());
    qputenv("XDG_CONFIG_HOME", settings_.path().toLocal8Bit());
  }

  // Each setting of the filter bar shows the rows the rule library selects for the filter the
  // row states: the side and match boxes' entries are named here, not read from the window.
  void filterBarSelectsLikeTheLibrary_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("side_entry");
    QTest::addColumn<int>("match_entry");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("match");
    const int both = int(rules::Side::Both), premise = int(rules::Side::Premise),
              consequence = int(rules::Side::Consequence);
    const int any = int(rules::Match::Any), all = int(rules::Match::All),
              partial = int(rules::Match::Partial);
    QTest::newRow("have, either side") << "edt_have"
                                       << "job=skilled" << 0 << 0 << both << any;
    QTest::newRow("have, premise") << "edt_have"
                                   << "job=skilled" << 1 << 0 << premise << any;
    QTest::newRow("have, consequence") << "edt_have"
                                       << "job=skilled" << 2 << 0 << consequence << any;
    QTest::newRow("have two, all, consequence")
        << "edt_have"
        << "job=skilled, housing=own" << 2 << 1 << consequence << all;
    QTest::newRow("have, partial, premise") << "edt_have"
                                            << "credit_amount" << 1 << 3 << premise << partial;
    QTest::newRow("exclude") << "edt_exclude"
                             << "housing=own" << 0 << 0 << both << any;
    QTest::newRow("minimum conf") << "edt_min_conf"
                                  << "0.8" << 0 << 0 << both << any;
    QTest::newRow("maximum lift") << "edt_max_lift"
                                  << "1.19" << 0 << 0 << both << any;
    QTest::newRow("minimum support") << "edt_min_support"
                                     << "0.3" << 0 << 0 << both << any;
  }
  void filterBarSelectsLikeTheLibrary() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, side_entry);
    QFETCH(int, match_entry);
    QFETCH(int, side);
    QFETCH(int, match);
    const std::string log = quorvel::test_support::ReadFixture(kLiftLog);
    ExplorerWindow window;
    window.LoadText(log);
    QVERIFY(WaitIdle(window));
    Child<QLineEdit>(window, "edt_dataset")->setText("1000");
    Child<QComboBox>(window, "cmb_side")->setCurrentIndex(side_entry);
    Child<QComboBox>(window, "cmb_match")->setCurrentIndex(match_entry);
    QTest::keyClicks(Child<QLineEdit>(window, field.toLatin1().constData()), text);
    QVERIFY(window.IsBusy());  // no button press: the view follows after a short pause
    QVERIFY(WaitIdle(window));

    rules::ParsedLog parsed = Parse(log);
    rules::RuleFilter filter;
    filter.side = static_cast<rules::Side>(side);
    filter.match = static_cast<rules::Match>(match);
    const std::vector<std::string> items = quorvel::ui::SplitItemList(text.toStdString());
    const auto bound = [&](rules::Key key) {
      return std::vector<rules::Bound>{{key, text.toDouble()}};
    };
    if (field == "edt_have") filter.has = items;
    if (field == "edt_exclude") filter.exclude = items;
    if (field == "edt_min_conf") filter.min = bound(rules::Key::Conf);
    if (field == "edt_max_lift") filter.max = bound(rules::Key::Lift);
    if (field == "edt_min_support") filter.min = bound(rules::Key::Support);
    const std::vector<rules::Row> expected = rules::SelectRows(parsed.table, filter, 1000);
    QVERIFY(!expected.empty());
    QVERIFY(expected.size() < 300);
    QCOMPARE(ShownRows(window), expected);
    QCOMPARE(Child<QLabel>(window, "lbl_count")->text().section(QLatin1Char(' '), 0, 3),
             QStringLiteral("%1 of 300 rules").arg(expected.size()));
    // The plot draws the shown rules and the item chart counts them.
    QCOMPARE(window.model()->view()->x.size(), expected.size());
    const auto counts = rules::CountItems(parsed.table, expected);
    QCOMPARE(window.items()->items().front().toStdString(),
             std::string(parsed.table.ItemName(counts.front().item)));
  }

  void topAndRedundantAndDatasetSize() {
    const std::string log = quorvel::test_support::ReadFixture(kLiftLog);
    ExplorerWindow window;
    window.LoadText(log);
    QVERIFY(WaitIdle(window));
    // The log's counts and lifts imply N; without a dataset size the scatter plot's x is the
    // count, and support is blank.
    QCOMPARE(Child<QLineEdit>(window, "edt_dataset")->text(), QStringLiteral("1000"));
    Child<QLineEdit>(window, "edt_dataset")->clear();
    QVERIFY(WaitIdle(window));
    QVERIFY(!window.model()->view()->x_is_support);
    QVERIFY(!window.model()->data(window.model()->index(0, RuleTableModel::kSupport)).isValid());
    Child<QLineEdit>(window, "edt_dataset")->setText("1000");
    Child<QSpinBox>(window, "spin_top")->setValue(7);
    Child<QCheckBox>(window, "chk_redundant")->setChecked(true);
    QVERIFY(WaitIdle(window));
    rules::ParsedLog parsed = Parse(log);
    rules::RuleFilter filter;
    filter.prune_redundant = true;
    std::vector<rules::Row> expected = rules::SelectRows(parsed.table, filter);
    expected.resize(7);
    QCOMPARE(ShownRows(window), expected);
    QVERIFY(window.model()->view()->x_is_support);
    const rules::Row first = expected.front();
    QCOMPARE(window.model()->data(window.model()->index(0, RuleTableModel::kSupport)).toString(),
             QString::number(static_cast<double>(parsed.table.count[first]) / 1000, 'g', 4));
  }

  void instancesLinePrefillsDatasetSize() {
    ExplorerWindow window;
    window.LoadText(
        "=== Run information ===\nInstances:    14\n\n 1. outlook=overcast 4 ==> play=yes 4"
        "    conf:(1)\n 2. humidity=normal windy=FALSE 4 ==> play=yes 4    conf:(1)\n");
    QVERIFY(WaitIdle(window));
    QCOMPARE(Child<QLineEdit>(window, "edt_dataset")->text(), QStringLiteral("14"));
    QCOMPARE(window.model()->rowCount(), 2);
    QCOMPARE(window.model()->data(window.model()->index(0, RuleTableModel::kSupport)).toString(),
             QString::number(4.0 / 14, 'g', 4));
  }

  // The dataset size belongs to the log: a log without an "Instances:" line, whose counts imply
  // no size either, leaves the field empty, whatever the last log had.
  void datasetSizeBelongsToTheLog() {
    ExplorerWindow window;
    window.LoadText("Instances:    14\n 1. outlook=overcast 4 ==> play=yes 4    conf:(1)\n");
    QVERIFY(WaitIdle(window));
    QCOMPARE(Child<QLineEdit>(window, "edt_dataset")->text(), QStringLiteral("14"));
    window.LoadText(quorvel::test_support::ReadFixture("supermarket_conf_slice300.rules"));
    QVERIFY(WaitIdle(window));
    QCOMPARE(Child<QLineEdit>(window, "edt_dataset")->text(), QString());
    QVERIFY(!window.model()->view()->x_is_support);
  }

  // A dataset size below a rule's count is an error the user sees, naming the rule; no support
  // above 1 is shown.
  void datasetSizeBelowACountIsAnError() {
    ExplorerWindow window;
    window.LoadText(quorvel::test_support::ReadFixture("weather_nominal_conf_10.rules"));
    QVERIFY(WaitIdle(window));
    Child<QLineEdit>(window, "edt_dataset")->setText("3");
    QVERIFY(WaitIdle(window));
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("The dataset size 3 is smaller than the count 4 of rule 1"));
    QVERIFY(!window.model()->data(window.model()->index(0, RuleTableModel::kSupport)).isValid());
    Child<QLineEdit>(window, "edt_dataset")->setText("14");
    QVERIFY(WaitIdle(window));
    QCOMPARE(window.model()->data(window.model()->index(0, RuleTableModel::kSupport)).toString(),
             QString::number(4.0 / 14, 'g', 4));
  }

  // Filters that hide rules are named in the status bar, with a link that clears them.
  void statusBarSaysWhenFiltersHideRules() {
    ExplorerWindow window;
    window.show();
    window.LoadText(quorvel::test_support::ReadFixture(kLiftLog));
    QVERIFY(WaitIdle(window));
    auto* filters = Child<QLabel>(window, "lbl_filters");
    QVERIFY(!filters->isVisible());
    Child<QLineEdit>(window, "edt_min_conf")->setText("0.8");
    QVERIFY(WaitIdle(window));
    QVERIFY(window.model()->rowCount() < 300);
    QVERIFY(filters->isVisible());
    QVERIFY(filters->text().contains(QStringLiteral("filters on")));
    emit filters->linkActivated(QStringLiteral("clear"));
    QVERIFY(WaitIdle(window));
    QCOMPARE(Child<QLineEdit>(window, "edt_min_conf")->text(), QString());
    QCOMPARE(window.model()->rowCount(), 300);
    QVERIFY(!filters->isVisible());
  }

  // The count under the table names the lines that hold "==>" but are no rule, in the number
  // the count takes.
  void countNamesTheLinesNotReadAsRules_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("count");
    const QString rule = QStringLiteral(" 1. outlook=overcast 4 ==> play=yes 4    conf:(1)\n");
    const QString broken = QStringLiteral("outlook=sunny ==> play=no 3\n");
    QTest::newRow("none") << rule << "1 of 1 rule";
    QTest::newRow("one") << rule + broken << "1 of 1 rule (1 line not read as rules)";
    QTest::newRow("two") << broken + rule + broken << "1 of 1 rule (2 lines not read as rules)";
  }
  void countNamesTheLinesNotReadAsRules() {
    QFETCH(QString, log);
    QFETCH(QString, count);
    ExplorerWindow window;
    window.LoadText(log.toStdString());
    QVERIFY(WaitIdle(window));
    QCOMPARE(Child<QLabel>(window, "lbl_count")->text(), count);
  }

  // A text that holds no rule says so and leaves the rules shown as they were.
  void aLogWithoutRulesKeepsTheRulesShown() {
    ExplorerWindow window;
    window.LoadText(quorvel::test_support::ReadFixture(kLiftLog));
    QVERIFY(WaitIdle(window));
    const QString shown = Child<QLabel>(window, "lbl_count")->text();
    const std::string four_on_one_line =
        " 1. a=1 4 ==> b=1 4    conf:(1)  2. a=1 4 ==> b=1 4    conf:(1)\n";
    for (const std::string& log : {std::string(), std::string("\n\n"), four_on_one_line}) {
      quorvel::test_support::BoxAnswerer boxes;
      window.LoadText(log);
      QVERIFY(WaitIdle(window));
      QCOMPARE(boxes.boxes.size(), std::size_t{1});
      QVERIFY2(boxes.boxes.front().text.contains(QStringLiteral("holds no rule")),
               qPrintable(boxes.boxes.front().text));
      QCOMPARE(Child<QLabel>(window, "lbl_count")->text(), shown);
      QCOMPARE(window.model()->rowCount(), 300);
    }
  }

  // A file that holds no rule is refused as a file that is no text is, by its path and what it
  // holds, and the rules shown stay.
  void aFileWithoutRulesKeepsTheRulesShown_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("empty") << QByteArray() << "it is empty.";
    QTest::newRow("blank lines") << QByteArray("\n \r\n\t\n") << "it is empty.";
    QTest::newRow("no rule") << QByteArray("outlook=sunny ==> play=no 3\n")
                             << "it holds no rule: line 1 is not a rule: ";
  }
  void aFileWithoutRulesKeepsTheRulesShown() {
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath("nothing.rules");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    ExplorerWindow window;
    window.OpenFile(QString::fromStdString(quorvel::test_support::FixturePath(kLiftLog)));
    QVERIFY(WaitIdle(window));
    const QString title = window.windowTitle();
    const QString count = Child<QLabel>(window, "lbl_count")->text();

    quorvel::test_support::BoxAnswerer boxes;
    window.SetOpenDialog([path](QWidget*) { return path; });
    QTest::mouseClick(Child<QPushButton>(window, "btn_open"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, kWaitMs));
    QVERIFY(WaitIdle(window));
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes.front().icon, QMessageBox::Critical);
    const QString expected = "Cannot load \"" + QFileInfo(path).absoluteFilePath() + "\": " + why;
    QVERIFY2(boxes.boxes.front().text.startsWith(expected), qPrintable(boxes.boxes.front().text));
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(Child<QLabel>(window, "lbl_count")->text(), count);
    QCOMPARE(window.model()->rowCount(), 300);
  }

  // The lines not read as rules can be listed: line number, text and why.
  void linesNotReadAreListed() {
    ExplorerWindow window;
    window.show();
    window.LoadText(
        "outlook=sunny ==> play=no 3\r\n 1. outlook=overcast 4 ==> play=yes 4    conf:(1)\r"
        "x ==> y\n");
    QVERIFY(WaitIdle(window));
    auto* list = Child<QLabel>(window, "lbl_bad_lines");
    QVERIFY(list->isVisible());
    quorvel::test_support::BoxAnswerer boxes;
    emit list->linkActivated(QStringLiteral("list"));
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    const QStringList lines = boxes.boxes.front().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("line 1: outlook=sunny ==> play=no 3 (")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("line 3: x ==> y (")), qPrintable(lines[1]));
  }

  // "Open…" reads the rule file of any tool as `quorvel-cli rules` does: the title names the
  // file and its format, the table holds the rules the command line counts, and a file without
  // counts leaves their cells empty while its points are still plotted.
  void opensEveryRuleFormat_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("counts");
    QTest::newRow("miner") << kLiftLog << "miner" << true;
    QTest::newRow("spmf") << "formats/spmf_income.txt"
                          << "spmf" << true;
    QTest::newRow("arules blanks") << "formats/arules_income_space.txt"
                                   << "arules" << true;
    QTest::newRow("arules commas") << "formats/arules_mushroom.csv"
                                   << "arules" << true;
    QTest::newRow("mlxtend csv") << "formats/mlxtend_income.csv"
                                 << "mlxtend" << false;
    QTest::newRow("mlxtend json") << "formats/mlxtend_income.json"
                                  << "mlxtend" << false;
    QTest::newRow("spark") << "formats/spark_income.jsonl"
                           << "spark" << false;
    QTest::newRow("efficient-apriori") << "formats/efficient_apriori_income.txt"
                                       << "efficient-apriori" << false;
  }
  void opensEveryRuleFormat() {
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(bool, counts);
    const QString path =
        QString::fromStdString(quorvel::test_support::FixturePath(file.toStdString()));
    ExplorerWindow window;
    window.SetOpenDialog([path](QWidget*) { return path; });
    QTest::mouseClick(Child<QPushButton>(window, "btn_open"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return window.rule_table() && !window.IsBusy(); }, kWaitMs));
    QCOMPARE(window.windowTitle(),
             QFileInfo(path).fileName() + " — " + format + " — Rule explorer — Quorvel");

    QTemporaryDir dir;
    const quorvel::test_support::CliRun cli = quorvel::test_support::RunCli(
        dir.path().toStdString(), {"rules", path.toStdString(), "--info"}, "/dev/null");
    QCOMPARE(cli.exit_code, 0);
    const QStringList info = QString::fromStdString(cli.out).split(QLatin1Char('\n'));
    QVERIFY(info.contains("format: " + format));
    const int rules = window.model()->rowCount();
    QVERIFY2(info.contains(QStringLiteral("rules: %1").arg(rules)), qPrintable(info.join('|')));

    const RuleTableModel& model = *window.model();
    for (int row = 0; row < rules; ++row) {
      for (const int column : {int(RuleTableModel::kCount), int(RuleTableModel::kPremiseCount)}) {
        const QString cell = model.data(model.index(row, column)).toString();
        QVERIFY2(cell.isEmpty() != counts,
                 qPrintable(QStringLiteral("row %1: %2").arg(row).arg(cell)));
      }
    }
    const std::vector<float>& x = model.view()->x;
    QVERIFY(std::none_of(x.begin(), x.end(), [](float value) { return std::isnan(value); }));
  }

  // The input pane's text (its lines end in CR LF) reaches the explorer in its format too.
  void readsAnyFormatFromTheInputPane() {
    quorvel::ui::MainWindow main;
    main.show();
    auto* input = Child<QPlainTextEdit>(main, "Memo_input");
    for (const auto& [file, format, rules] :
         {std::tuple{"formats/arules_mushroom.csv", "arules", 273},
          std::tuple{"formats/spark_income.jsonl", "spark", 117}}) {
      input->setPlainText(QString::fromStdString(quorvel::test_support::ReadFixture(file)));
      QTest::mouseClick(Child<QPushButton>(main, "btn_explore"), Qt::LeftButton);
      ExplorerWindow* explorer = main.explorer();
      QVERIFY(explorer);
      QVERIFY(QTest::qWaitFor([&] { return explorer->windowTitle().startsWith(format); }, kWaitMs));
      QVERIFY(WaitIdle(*explorer));
      QCOMPARE(explorer->windowTitle(), QString(format) + " — Rule explorer — Quorvel");
      QCOMPARE(explorer->model()->rowCount(), rules);
    }
  }

  // A text in none of the formats gets the readers' message, and the rules shown stay.
  void textInNoFormatKeepsTheRulesShown() {
    ExplorerWindow window;
    window.show();
    window.LoadText(quorvel::test_support::ReadFixture("weather_nominal_conf_10.rules"));
    QVERIFY(WaitIdle(window));
    const QString title = window.windowTitle();
    QCOMPARE(title, QStringLiteral("miner — Rule explorer — Quorvel"));

    quorvel::test_support::BoxAnswerer boxes;
    window.LoadText("item,count\nbread,3\n");
    QVERIFY(WaitIdle(window));
    QVERIFY(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, kWaitMs));
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes.front().icon, QMessageBox::Critical);
    const QString& message = boxes.boxes.front().text;
    QVERIFY2(message.contains("none of the rule formats") &&
                 message.contains("arules: line 1 \"item,count\""),
             qPrintable(message));
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(window.model()->rowCount(), 10);
    Child<QLineEdit>(window, "edt_have")->setText("play=yes");
    QVERIFY(WaitIdle(window));
    QCOMPARE(window.model()->rowCount(), 5);
  }

  // Every control fits a screen 1280 pixels wide, with the rules and the status bar shown.
  void fitsAScreen1280Wide() {
    ExplorerWindow window;
    window.show();
    window.LoadText(quorvel::test_support::ReadFixture(kLiftLog));
    QVERIFY(WaitIdle(window));
    const int width = window.minimumSizeHint().width();
    QVERIFY2(width <= 1280, qPrintable(QStringLiteral("%1 pixels at least").arg(width)));
  }

  // The input pane's text as the keyboard and the clipboard fill it reaches the explorer: Return
  // ends a paragraph, Shift+Return a line within one, a paste brings CR LF and tabs, and the
  // last line has no line end. Every line is a rule.
  void readsTheInputPaneAsTypedAndPasted() {
    quorvel::ui::MainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto* pane = Child<QPlainTextEdit>(main, "Memo_input");
    pane->setFocus();
    QTest::keyClicks(pane, " 1. outlook=overcast 4 ==> play=yes 4    conf:(1)");
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, " 2. temperature=cool 4 ==> humidity=normal 4    conf:(1)");
    QTest::keyClick(pane, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(pane->document()->toRawText().contains(QChar::LineSeparator));
    QApplication::clipboard()->setText(
        " 3. humidity=normal windy=FALSE 4 ==> play=yes 4\tconf:(1)\r\n"
        " 4. outlook=sunny play=no 3 ==> humidity=high 3    conf:(1)");
    pane->paste();
    QCOMPARE(pane->document()->blockCount(), 3);

    QTest::mouseClick(Child<QPushButton>(main, "btn_explore"), Qt::LeftButton);
    ExplorerWindow* window = main.explorer();
    QVERIFY(WaitIdle(*window));
    QCOMPARE(Child<QLabel>(*window, "lbl_count")->text(), QStringLiteral("4 of 4 rules"));
    const rules::RuleTable& table = *window->rule_table();
    QCOMPARE(table.rule_number, (std::vector<std::int64_t>{1, 2, 3, 4}));
    QCOMPARE(std::string(table.ItemName(table.Consequence(3).front())), "humidity=high");

    // A pasted text that replaces the pane's whole text is handed on as it is.
    pane->selectAll();
    QApplication::clipboard()->setText(
        " 7. outlook=rainy windy=FALSE 3 ==> play=yes 3    conf:(1)");
    pane->paste();
    QTest::mouseClick(Child<QPushButton>(main, "btn_explore"), Qt::LeftButton);
    QVERIFY(WaitIdle(*window));
    QCOMPARE(Child<QLabel>(*window, "lbl_count")->text(), QStringLiteral("1 of 1 rule"));
    QCOMPARE(window->rule_table()->rule_number, std::vector<std::int64_t>{7});
  }

  // A click on a header sorts with the library's stable sort, largest first; a second click
  // turns the order round.
  void headerClickSorts() {
    const std::string log = quorvel::test_support::ReadFixture(kLiftLog);
    ExplorerWindow window;
    window.resize(1200, 700);
    window.show();
    window.LoadText(log);
    QVERIFY(WaitIdle(window));
    const rules::ParsedLog parsed = Parse(log);
    for (const bool ascending : {false, true}) {
      ClickHeader(window.table(), RuleTableModel::kLift);
      QVERIFY(WaitIdle(window));
      std::vector<rules::Row> expected = rules::AllRows(parsed.table);
      rules::SortRows(parsed.table, expected, rules::Key::Lift, ascending);
      QCOMPARE(ShownRows(window), expected);
      QCOMPARE(window.table()->horizontalHeader()->sortIndicatorOrder(),
               ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // Rule numbers: smallest first, then largest first.
    for (const bool ascending : {true, false}) {
      ClickHeader(window.table(), RuleTableModel::kRule);
      QVERIFY(WaitIdle(window));
      std::vector<rules::Row> expected = rules::AllRows(parsed.table);
      if (!ascending) std::reverse(expected.begin(), expected.end());
      QCOMPARE(ShownRows(window), expected);
    }
  }

  // Clicking a point selects its row; selecting rows rings their points; clicking a bar adds
  // its item to the items to have.
  void plotsFollowTheTable() {
    ExplorerWindow window;
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.LoadText(quorvel::test_support::ReadFixture(kLiftLog));
    QVERIFY(WaitIdle(window));
    quorvel::ui::ScatterPlot* plot = window.scatter();
    plot->replot();

    const std::size_t target = 123;
    const QPoint pixel = plot->PixelOf(target).toPoint();
    const std::optional<std::size_t> drawn = plot->PointAt(pixel);
    QVERIFY(drawn.has_value());
    QTest::mouseClick(plot, Qt::LeftButton, {}, pixel);
    const QModelIndexList selected = window.table()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(static_cast<std::size_t>(selected.front().row()), *drawn);
    // The selected point lies where the click was (points may overlap, so compare places).
    QVERIFY((plot->PixelOf(*drawn) - QPointF(pixel)).manhattanLength() <= 8);
    QCOMPARE(plot->Highlighted(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(*drawn)});

    window.table()->selectRow(5);
    QCOMPARE(plot->Highlighted(), std::vector<std::uint32_t>{5});

    quorvel::ui::ItemBarChart* bars = window.items();
    bars->replot();
    const QString top_item = bars->items().front();
    const QPoint bar(bars->axisRect()->left() + 5, static_cast<int>(bars->yAxis->coordToPixel(1)));
    QCOMPARE(bars->ItemAt(bar), std::optional<QString>(top_item));
    QTest::mouseClick(bars, Qt::LeftButton, {}, bar);
    QCOMPARE(Child<QLineEdit>(window, "edt_have")->text(), top_item);
    QVERIFY(WaitIdle(window));
    QVERIFY(window.model()->rowCount() < 300);
  }

  // Rules that all have one confidence get a narrow axis around it, not one that reaches to
  // confidences no rule can have.
  void scatterAxesFitTheirPoints() {
    ExplorerWindow window;
    window.LoadText(quorvel::test_support::ReadFixture("weather_nominal_conf_10.rules"));
    QVERIFY(WaitIdle(window));
    const QCPRange y = window.scatter()->yAxis->range();
    QVERIFY2(y.lower > 0.9 && y.lower < 1 && y.upper > 1 && y.upper < 1.1,
             qPrintable(QStringLiteral("%1 .. %2").arg(y.lower).arg(y.upper)));
    const QCPRange x = window.scatter()->xAxis->range();  // the rules' counts, 2 to 4
    QVERIFY2(x.lower > 1.9 && x.lower < 2 && x.upper > 4 && x.upper < 4.1,
             qPrintable(QStringLiteral("%1 .. %2").arg(x.lower).arg(x.upper)));
  }

  // However narrow or short the plots, neighbouring tick labels keep apart: counts in the tens
  // of thousands along a plot as narrow as the window lets it be, as well as confidences along a
  // tall one. Long numbers are written short.
  void tickLabelsNeverRunTogether() {
    auto view = std::make_shared<quorvel::ui::RuleView>();
    view->x_key = rules::Key::Count;
    for (int i = 0; i <= 100; ++i) {
      view->x.push_back(static_cast<float>(i * 800));
      view->y.push_back(0.9f + static_cast<float>(i) / 1000);
      view->colour.push_back(1.0f + static_cast<float>(i) / 100);
      view->x_range.Add(view->x.back());
      view->y_range.Add(view->y.back());
      view->colour_range.Add(view->colour.back());
    }
    view->has_colour = true;
    quorvel::ui::ScatterPlot plot;
    plot.SetView(view);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    for (const QSize size : {QSize(300, 150), QSize(300, 700), QSize(420, 300), QSize(900, 900)}) {
      plot.resize(size);
      // The ticks follow the axes' new length in a second layout pass.
      for (int pass = 0; pass < 3; ++pass) plot.replot(QCustomPlot::rpImmediateRefresh);
      for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        const QString where = QStringLiteral("%1x%2 %3")
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(axis == plot.xAxis ? "x" : "y");
        const QFontMetrics metrics(axis->tickLabelFont());
        const QVector<double> ticks = axis->tickVector();
        const QVector<QString> labels = axis->tickVectorLabels();
        QVERIFY2(std::count_if(labels.begin(), labels.end(),
                               [](const QString& label) { return !label.isEmpty(); }) >= 2,
                 qPrintable(where));
        std::optional<QRectF> last;
        for (qsizetype i = 0; i < ticks.size(); ++i) {
          if (labels[i].isEmpty()) continue;
          const double at = axis->coordToPixel(ticks[i]);
          const QSizeF extent(metrics.horizontalAdvance(labels[i]), metrics.height());
          const QRectF rect = axis == plot.xAxis
                                  ? QRectF(at - extent.width() / 2, 0, extent.width(), 1)
                                  : QRectF(0, at - extent.height() / 2, 1, extent.height());
          QVERIFY2(!last || !last->intersects(rect),
                   qPrintable(where + ": " + QStringList(labels).join(QLatin1Char('|'))));
          last = rect;
        }
        if (axis == plot.xAxis) {
          QVERIFY2(labels.back().isEmpty() || labels.back().endsWith(QLatin1Char('k')),
                   qPrintable(QStringList(labels).join(QLatin1Char('|'))));
        }
      }
    }
  }

  // The item chart shows as many items as its height holds without their names touching, all
  // thirty when it is tall; its legend stays inside the chart however narrow.
  void itemNamesNeverTouch() {
    std::vector<quorvel::ui::ItemBar> bars;
    for (int i = 0; i < 30; ++i) {
      bars.push_back({"attribute_" + std::to_string(i) + "=value", 100 - i, 50 + i, 150});
    }
    quorvel::ui::ItemBarChart chart;
    chart.SetItems(bars);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QCOMPARE(chart.items().size(), 30);
    for (const QSize size : {QSize(220, 200), QSize(600, 330), QSize(600, 1200)}) {
      chart.resize(size);
      for (int pass = 0; pass < 3; ++pass) chart.replot(QCustomPlot::rpImmediateRefresh);
      const int shown = chart.ShownRows();
      const int pitch = QFontMetrics(chart.yAxis->tickLabelFont()).height();
      QVERIFY2(
          shown >= 1 && shown * pitch <= chart.axisRect()->height(),
          qPrintable(
              QStringLiteral("%1 rows in %2 pixels").arg(shown).arg(chart.axisRect()->height())));
      QCOMPARE(chart.yAxis->tickVector().size(), shown);
      if (size.height() >= 1200) QCOMPARE(shown, 30);
      QVERIFY(chart.rect().contains(chart.legend->outerRect()));
    }
  }

  // The export writes what the table shows, in its order, as `quorvel-cli rules` prints it.
  void exportWritesTheShownRows_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << int(rules::Format::Csv) << "csv";
    QTest::newRow("json") << int(rules::Format::Json) << "json";
    QTest::newRow("tsv") << int(rules::Format::Tsv) << "tsv";
    QTest::newRow("text") << int(rules::Format::Text) << "text";
  }
  void exportWritesTheShownRows() {
    QFETCH(int, format);
    QFETCH(QString, name);
    const std::string log = quorvel::test_support::ReadFixture(kLiftLog);
    QTemporaryDir dir;
    const QString path = dir.filePath("rules.out");
    ExplorerWindow window;
    window.SetExportDialog(std::make_unique<FixedExportDialog>(
        quorvel::ui::ExportTarget{path, static_cast<rules::Format>(format)}));
    window.LoadText(log);
    QVERIFY(WaitIdle(window));
    Child<QLineEdit>(window, "edt_dataset")->setText("1000");
    Child<QLineEdit>(window, "edt_min_conf")->setText("0.7");
    window.model()->sort(RuleTableModel::kLift, Qt::DescendingOrder);
    QVERIFY(WaitIdle(window));
    QSignalSpy ended(&window, &ExplorerWindow::exportEnded);
    QTest::mouseClick(Child<QPushButton>(window, "btn_export"), Qt::LeftButton);
    QVERIFY(ended.wait(kWaitMs));
    QCOMPARE(ended.front().at(1).toString(), QString());

    const std::filesystem::path cli_dir = dir.path().toStdString();
    const quorvel::test_support::CliRun cli = quorvel::test_support::RunCli(
        cli_dir,
        {"rules", quorvel::test_support::FixturePath(kLiftLog), "--dataset-size", "1000", "--min",
         "conf=0.7", "--sort", "lift", "--format", name.toStdString()},
        "/dev/null");
    QCOMPARE(cli.exit_code, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), cli.out);
  }

  // With measures in play the table and the export hold the measures' conf, lift, lev and conv
  // (from the counts), not the two decimals the log printed, and the export holds the measure
  // columns shown: byte for byte what the command line writes for the same view.
  void exportWithMeasuresIsWhatTheCommandLineWrites() {
    const std::string log = quorvel::test_support::ReadFixture(kLiftLog);
    QTemporaryDir dir;
    const QString path = dir.filePath("rules.csv");
    ExplorerWindow window;
    window.SetExportDialog(
        std::make_unique<FixedExportDialog>(quorvel::ui::ExportTarget{path, rules::Format::Csv}));
    window.LoadText(log);
    QVERIFY(WaitIdle(window));
    Child<QLineEdit>(window, "edt_dataset")->setText("1000");
    window.measure_bar()->SetColumns({rules::Key::Phi, rules::Key::FisherPAdjusted});
    Child<QCheckBox>(window, "chk_significant")->setChecked(true);
    window.model()->sort(RuleTableModel::kConf, Qt::DescendingOrder);
    QVERIFY(WaitIdle(window));
    QSignalSpy ended(&window, &ExplorerWindow::exportEnded);
    QTest::mouseClick(Child<QPushButton>(window, "btn_export"), Qt::LeftButton);
    QVERIFY(ended.wait(kWaitMs));
    QCOMPARE(ended.front().at(1).toString(), QString());

    const quorvel::test_support::CliRun cli = quorvel::test_support::RunCli(
        dir.path().toStdString(),
        {"rules", quorvel::test_support::FixturePath(kLiftLog), "--dataset-size", "1000",
         "--measures", "phi,fisher_p_adjusted", "--significant", "0.05", "--sort", "conf",
         "--format", "csv"},
        "/dev/null");
    QCOMPARE(cli.exit_code, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::string exported = file.readAll().toStdString();
    QVERIFY2(exported == cli.out, quorvel::test_support::LineDiff(cli.out, exported).c_str());

    // The table's cells are the export's: the conf of the first rule, to the last digit.
    // The item sets may hold commas; the numbers after them do not, so count from the right.
    const QStringList lines = QString::fromStdString(cli.out).split(QStringLiteral("\r\n"));
    const QStringList header = lines[0].split(',');
    const QStringList first = lines[1].split(',');
    const qsizetype from_right = header.size() - header.indexOf(QStringLiteral("conf"));
    QVERIFY(from_right <= header.size());
    const QString shown =
        window.model()
            ->data(window.model()->index(0, RuleTableModel::kConf), Qt::ToolTipRole)
            .toString();
    QCOMPARE(shown, first[first.size() - from_right]);
    QVERIFY(shown.size() > 4);  // more than the log's two decimals
    window.measure_bar()->SetColumns({});
  }

  // A tool's rule file holds the rows shown, in their order, byte for byte as the writer of
  // rules/output writes them under the view's dataset size; `quorvel-cli rules --format TOOL`
  // writes the same.
  void exportWritesAToolsRuleFile_data() {
    QTest::addColumn<QString>("name");
    for (const rules::ToolFormat format : rules::ToolFormats()) {
      const std::string name(rules::ToolFormatName(format));
      QTest::newRow(name.c_str()) << QString::fromStdString(name);
    }
  }
  void exportWritesAToolsRuleFile() {
    QFETCH(QString, name);
    const rules::ToolFormat format = *rules::ToolFormatFromName(name.toStdString());
    QTemporaryDir dir;
    const QString path = dir.filePath("rules.out");
    ExplorerWindow window;
    window.SetExportDialog(
        std::make_unique<FixedExportDialog>(quorvel::ui::ExportTarget{path, {}, format}));
    window.LoadText(quorvel::test_support::ReadFixture(kLiftLog));
    QVERIFY(WaitIdle(window));
    Child<QLineEdit>(window, "edt_dataset")->setText("1000");
    Child<QLineEdit>(window, "edt_min_support")->setText("0.3");
    window.model()->sort(RuleTableModel::kCount, Qt::AscendingOrder);
    QVERIFY(WaitIdle(window));
    QSignalSpy ended(&window, &ExplorerWindow::exportEnded);
    QTest::mouseClick(Child<QPushButton>(window, "btn_export"), Qt::LeftButton);
    QVERIFY(ended.wait(kWaitMs));
    QCOMPARE(ended.front().at(1).toString(), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::string written = file.readAll().toStdString();

    const rules::RuleTable& table = *window.rule_table();
    const std::vector<rules::Row>& rows = window.model()->view()->rows;
    QVERIFY(rows.size() > 1 && rows.size() < table.size());
    const rules::RuleMeasures measures(table, 1000, rules::SizeFrom::Given, rules::Adjust::Bh);
    std::string expected;
    rules::WriteToolFile(
        table, rows, format, [&](std::string_view piece) { expected.append(piece); },
        rules::RuleColumns{1000, &measures, {}});
    QCOMPARE(written, expected);

    const quorvel::test_support::CliRun cli = quorvel::test_support::RunCli(
        dir.path().toStdString(),
        {"rules", quorvel::test_support::FixturePath(kLiftLog), "--dataset-size", "1000", "--min",
         "support=0.3", "--sort", "count", "--ascending", "--format", name.toStdString()},
        "/dev/null");
    QCOMPARE(cli.exit_code, 0);
    QCOMPARE(written, cli.out);
  }

  // Rules without counts cannot make an SPMF file: the user is told why, and a file of that
  // name stays as it was.
  void exportRefusesSpmfWithoutCounts() {
    QTemporaryDir dir;
    const QString path = dir.filePath("rules.txt");
    {
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("an older file\n");
    }
    ExplorerWindow window;
    window.SetExportDialog(std::make_unique<FixedExportDialog>(
        quorvel::ui::ExportTarget{path, {}, rules::ToolFormat::Spmf}));
    window.OpenFile(
        QString::fromStdString(quorvel::test_support::FixturePath("formats/spark_income.jsonl")));
    QVERIFY(QTest::qWaitFor([&] { return window.rule_table() && !window.IsBusy(); }, kWaitMs));
    QSignalSpy ended(&window, &ExplorerWindow::exportEnded);
    quorvel::test_support::BoxAnswerer answerer;
    Child<QPushButton>(window, "btn_export")->click();
    QVERIFY(ended.wait(kWaitMs));
    QVERIFY(ended.front().at(1).toString().contains("count"));
    QCOMPARE(answerer.boxes.size(), std::size_t{1});
    QCOMPARE(answerer.boxes.front().icon, QMessageBox::Critical);
    QVERIFY2(answerer.boxes.front().text.contains("SPMF rule file needs every rule's count"),
             qPrintable(answerer.boxes.front().text));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("an older file\n"));
  }

  void exportReportsAnUnwritableFile() {
    ExplorerWindow window;
    window.SetExportDialog(std::make_unique<FixedExportDialog>(
        quorvel::ui::ExportTarget{"/nonexistent-dir/rules.csv", rules::Format::Csv}));
    window.LoadText(quorvel::test_support::ReadFixture(kLiftLog));
    QVERIFY(WaitIdle(window));
    QSignalSpy ended(&window, &ExplorerWindow::exportEnded);
    quorvel::test_support::BoxAnswerer answerer;
    Child<QPushButton>(window, "btn_export")->click();
    QVERIFY(ended.wait(kWaitMs));
    QVERIFY(!ended.front().at(1).toString().isEmpty());
    QCOMPARE(answerer.boxes.size(), std::size_t{1});
    QCOMPARE(answerer.boxes.front().icon, QMessageBox::Critical);
    QVERIFY(answerer.boxes.front().text.contains("/nonexistent-dir/rules.csv"));
  }

  // "Explore rules…" is enabled by text in the input pane, opens one window, and reads the pane
  // again only when it changed.
  void mainWindowButtonOpensOneExplorer() {
    quorvel::ui::MainWindow main;
    main.show();
    auto* button = Child<QPushButton>(main, "btn_explore");
    auto* input = Child<QPlainTextEdit>(main, "Memo_input");
    QVERIFY(!button->isEnabled());
    input->setPlainText(QString::fromStdString(quorvel::test_support::ReadFixture(kLiftLog)));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    ExplorerWindow* explorer = main.explorer();
    QVERIFY(explorer);
    QVERIFY(explorer->isVisible());
    QVERIFY(WaitIdle(*explorer));
    QCOMPARE(explorer->model()->rowCount(), 300);

    QSignalSpy shown(explorer, &ExplorerWindow::viewShown);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(main.explorer(), explorer);
    QVERIFY(!explorer->IsBusy());  // unchanged pane: nothing to read again

    input->setPlainText(
        QString::fromStdString(quorvel::test_support::ReadFixture("vote_car_100.rules")));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(WaitIdle(*explorer));
    QCOMPARE(explorer->model()->rowCount(), 100);
    QCOMPARE(shown.size(), 1);

    input->clear();
    QVERIFY(!button->isEnabled());
    // Emptied by "Clean", which holds the controls while it runs: still off afterwards.
    input->setPlainText(QStringLiteral("x"));
    QVERIFY(button->isEnabled());
    QTest::mouseClick(Child<QPushButton>(main, "btn_clear"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !main.IsRunning(); }, kWaitMs));
    QVERIFY(input->toPlainText().isEmpty());
    QVERIFY(!button->isEnabled());
  }

 private:
  QTemporaryDir settings_;
};

QTEST_MAIN(ExplorerTest)
#include "explorer_test.moc"
