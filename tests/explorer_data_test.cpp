// GUI tests of "Data…" and "Holdout…", offscreen: the rules counted again in the transactions
// they came from or in held-out ones, as the command line's --data and --holdout count them, and
// removed again.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <set>

#include "data_recount.h"
#include "explorer_test_support.h"
#include "explorer_window.h"
#include "measure_bar.h"
#include "message_box_answerer.h"
#include "rule_query.h"
#include "rule_table_model.h"
#include "test_support.h"

using quorvel::test_support::Child;
using quorvel::test_support::WaitIdle;
using quorvel::ui::DataRole;
using quorvel::ui::ExplorerWindow;
using quorvel::ui::RuleTableModel;
namespace rules = quorvel::rules;

namespace {

constexpr const char* kRules = "weather_nominal_conf_10.rules";
constexpr const char* kData = "data/weather_nominal.table.csv";

/// The weather rules, shown, and a folder for data files.
struct Shown {
  std::string log = quorvel::test_support::ReadFixture(kRules);
  rules::ParsedLog parsed = rules::ParseRuleLog(log);
  QTemporaryDir dir;
  ExplorerWindow window;
  Shown() {
    window.resize(1280, 800);
    window.LoadText(log);
  }
  QString Write(const char* name, const std::string& text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    quorvel::test_support::WriteFile(path.toStdString(), text);
    return path;
  }
  QString SizeText() const { return Child<QLabel>(window, "lbl_size")->text(); }
  /// The rule numbers the table shows.
  std::set<std::int64_t> ShownRules() const {
    std::set<std::int64_t> numbers;
    const RuleTableModel* model = window.model();
    for (int r = 0; r < model->rowCount(); ++r) {
      numbers.insert(model->table()->rule_number[model->view()->rows[r]]);
    }
    return numbers;
  }
};

void Choose(const QWidget& window, const char* combo, const char* text) {
  auto* box = Child<QComboBox>(window, combo);
  box->setCurrentIndex(box->findText(QString::fromLatin1(text)));
  if (box->currentIndex() < 0) qFatal("no entry %s in %s", text, combo);
}

/// The weather data with a hot, humid, overcast day turned sunny: rules 1, 5 and 9 count
/// otherwise in it (as the command line's test of --data finds).
std::string ChangedWeather() {
  std::string changed = quorvel::test_support::ReadFixture(kData);
  changed.replace(changed.find("overcast"), 8, "sunny");
  return changed;
}

}  // namespace

class ExplorerDataTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // The data's counts replace the file's, as --data counts them, the filters stay, and the
  // status bar says where N comes from; removing the data shows the file's counts again.
  void dataCountsReplaceTheFilesAndGoAgain() {
    Shown shown;
    QVERIFY(WaitIdle(shown.window));
    const QString file_size = shown.SizeText();
    Child<QLineEdit>(shown.window, "edt_min_conf")->setText("0.5");
    const std::string data = ChangedWeather();
    shown.window.CountInData(shown.Write("changed.csv", data), DataRole::Data);
    QVERIFY(shown.window.IsBusy());
    QVERIFY(WaitIdle(shown.window));

    const rules::DataCounts expected = rules::CountRulesInData(shown.parsed.table, data, {});
    QCOMPARE(rules::RulesDifferingFrom(shown.parsed.table, expected.counts), std::size_t{3});
    const rules::RuleTable* table = shown.window.rule_table();
    QCOMPARE(table->premise_count, expected.counts.premise_count);
    QCOMPARE(table->count, expected.counts.count);
    QCOMPARE(table->data_consequence_count, expected.counts.consequence_count);
    QCOMPARE(shown.SizeText(), QStringLiteral("N = 14, from the data (changed.csv)"));
    QCOMPARE(Child<QLineEdit>(shown.window, "edt_min_conf")->text(), QStringLiteral("0.5"));
    QCOMPARE(shown.window.CurrentRequest().filter.min.size(), std::size_t{1});
    // Rule 1's premise outlook=overcast now holds in 3 transactions, its consequence in 3.
    const auto row_of_rule_1 = std::find(table->rule_number.begin(), table->rule_number.end(), 1) -
                               table->rule_number.begin();
    QCOMPARE(table->premise_count[row_of_rule_1], std::int64_t{3});
    // conf follows from the data's counts, in the table as on the command line.
    const QModelIndex conf = shown.window.model()->index(0, RuleTableModel::kConf);
    QVERIFY(!shown.window.model()->data(conf).toString().isEmpty());

    shown.window.RemoveData(DataRole::Data);
    QVERIFY(WaitIdle(shown.window));
    QCOMPARE(shown.window.rule_table()->premise_count, shown.parsed.table.premise_count);
    QCOMPARE(shown.window.rule_table()->count, shown.parsed.table.count);
    QVERIFY(shown.window.rule_table()->data_consequence_count.empty());
    QCOMPARE(shown.SizeText(), file_size);
  }

  // A holdout adds its keys to the measure bar and its columns, and "on the holdout" keeps the
  // rules --holdout-significant keeps; removing it takes them away.
  void holdoutAddsItsMeasuresAndItsTest() {
    Shown shown;
    QVERIFY(WaitIdle(shown.window));
    auto* bound_key = Child<QComboBox>(shown.window, "cmb_bound_key");
    auto* on_holdout = Child<QCheckBox>(shown.window, "chk_on_holdout");
    QCOMPARE(bound_key->findText("holdout_lift"), -1);
    QVERIFY(!on_holdout->isEnabled());

    const std::string held_out = quorvel::test_support::ReadFixture(kData);
    shown.window.CountInData(shown.Write("held_out.csv", held_out), DataRole::Holdout);
    QVERIFY(WaitIdle(shown.window));
    QVERIFY(bound_key->findText("holdout_fisher_p_adjusted") >= 0);
    QVERIFY(Child<QComboBox>(shown.window, "cmb_x")->findText("holdout_lift") >= 0);
    QVERIFY(on_holdout->isEnabled());
    // The file's counts stay without --data.
    QCOMPARE(shown.window.rule_table()->count, shown.parsed.table.count);

    // What --holdout-significant keeps: the rules' adjusted p-values on the held-out counts.
    rules::RuleTable expected = rules::CopyOf(shown.parsed.table);
    rules::SetHoldout(expected, rules::CountRulesInData(shown.parsed.table, held_out, {}).counts,
                      rules::Adjust::Bh);
    std::vector<double> p = expected.holdout->fisher_p_adjusted;
    QCOMPARE(shown.window.rule_table()->holdout->fisher_p_adjusted, p);
    std::sort(p.begin(), p.end());
    // α between two p-values, as the spin box holds it.
    auto* spin_alpha = Child<QDoubleSpinBox>(shown.window, "spin_alpha");
    spin_alpha->setValue((p[p.size() / 2] + p.back()) / 2);
    const double alpha = spin_alpha->value();
    std::set<std::int64_t> kept;
    for (rules::Row row = 0; row < expected.size(); ++row) {
      if (expected.holdout->fisher_p_adjusted[row] <= alpha) kept.insert(expected.rule_number[row]);
    }
    QVERIFY(!kept.empty() && kept.size() < expected.size());
    Child<QCheckBox>(shown.window, "chk_significant")->setChecked(true);
    on_holdout->setChecked(true);
    QVERIFY(WaitIdle(shown.window));
    QCOMPARE(shown.window.CurrentRequest().filter.max.back().key,
             rules::Key::HoldoutFisherPAdjusted);
    QCOMPARE(shown.ShownRules(), kept);

    // Another adjustment adjusts the held-out p-values anew.
    Choose(shown.window, "cmb_adjust", "bonferroni");
    QVERIFY(WaitIdle(shown.window));
    rules::SetHoldout(expected, rules::CountRulesInData(shown.parsed.table, held_out, {}).counts,
                      rules::Adjust::Bonferroni);
    QCOMPARE(shown.window.rule_table()->holdout->fisher_p_adjusted,
             expected.holdout->fisher_p_adjusted);

    shown.window.measure_bar()->SetColumns({rules::Key::HoldoutLift});
    QVERIFY(WaitIdle(shown.window));
    const int last = shown.window.model()->columnCount() - 1;
    QCOMPARE(shown.window.model()->headerData(last, Qt::Horizontal).toString(),
             QStringLiteral("holdout_lift"));

    shown.window.RemoveData(DataRole::Holdout);
    QVERIFY(WaitIdle(shown.window));
    QVERIFY(!on_holdout->isEnabled());
    QCOMPARE(bound_key->findText("holdout_lift"), -1);
    QVERIFY(!shown.window.rule_table()->holdout);
    QCOMPARE(shown.window.model()->columnCount(), static_cast<int>(RuleTableModel::kColumnCount));
    shown.window.measure_bar()->SetColumns({});
  }

  // Data that shares no item with the rules, or that fits no layout, is reported and the
  // rules shown keep their counts.
  void unrelatedDataIsReportedAndTheRulesStay() {
    Shown shown;
    QVERIFY(WaitIdle(shown.window));
    const QString file_size = shown.SizeText();
    quorvel::test_support::BoxAnswerer answerer;
    shown.window.CountInData(
        QString::fromStdString(quorvel::test_support::FixturePath("data/iris_disc3.table.csv")),
        DataRole::Data);
    QVERIFY(WaitIdle(shown.window));
    QVERIFY(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, 5000));
    QVERIFY2(
        answerer.boxes.front().text.contains("no item of the rules occurs in iris_disc3.table.csv"),
        qPrintable(answerer.boxes.front().text));
    QCOMPARE(shown.window.rule_table()->count, shown.parsed.table.count);
    QCOMPARE(shown.SizeText(), file_size);
    QCOMPARE(shown.window.model()->rowCount(), 10);

    shown.window.CountInData(shown.Write("empty.csv", ""), DataRole::Holdout);
    QVERIFY(WaitIdle(shown.window));
    QVERIFY(QTest::qWaitFor([&] { return answerer.boxes.size() == 2; }, 5000));
    QVERIFY(!shown.window.rule_table()->holdout);
    QVERIFY(!Child<QCheckBox>(shown.window, "chk_on_holdout")->isEnabled());
  }
};

QTEST_MAIN(ExplorerDataTest)
#include "explorer_data_test.moc"
