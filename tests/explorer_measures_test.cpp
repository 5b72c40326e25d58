// GUI tests of the explorer's measures, offscreen: bounds on any measure, "Significant only",
// the measure columns, the scatter's choice of axes and colour, a region dragged on the scatter
// and the dataset size in the status bar.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <cmath>

#include "explorer_test_support.h"
#include "explorer_window.h"
#include "measure_bar.h"
#include "rule_measures.h"
#include "rule_query.h"
#include "rule_table_model.h"
#include "rule_writers.h"
#include "scatter_plot.h"
#include "test_support.h"

using quorvel::ui::ExplorerWindow;
using quorvel::ui::MeasureBar;
using quorvel::ui::RuleTableModel;
namespace rules = quorvel::rules;

namespace {

constexpr const char* kLiftLog = "credit_g_disc3_lift_slice300.rules";
constexpr int kWaitMs = 20000;

using quorvel::test_support::WaitIdle;

using quorvel::test_support::Child;

void Choose(const QWidget& window, const char* combo, const char* text) {
  auto* box = Child<QComboBox>(window, combo);
  box->setCurrentIndex(box->findText(QString::fromLatin1(text)));
  if (box->currentIndex() < 0) qFatal("no entry %s in %s", text, combo);
}

/// The lift-ranked credit-g slice, loaded and shown.
struct Loaded {
  std::string log = quorvel::test_support::ReadFixture(kLiftLog);
  rules::ParsedLog parsed = rules::ParseRuleLog(log);
  ExplorerWindow window;
  Loaded() {
    window.resize(1200, 800);
    window.LoadText(log);
  }
};

}  // namespace

class ExplorerMeasuresTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // The measure bound and "Significant only" select what the rule library selects for the
  // request the window states, and that request holds them.
  void measureBoundsAndSignificanceSelectLikeTheLibrary() {
    Loaded loaded;
    ExplorerWindow& window = loaded.window;
    QVERIFY(WaitIdle(window));
    Choose(window, "cmb_bound_key", "phi");
    Child<QLineEdit>(window, "edt_bound_min")->setText("0.18");
    Child<QCheckBox>(window, "chk_significant")->setChecked(true);
    // α shows its digits, not the ten decimals it takes, and takes what is typed.
    auto* alpha = Child<QDoubleSpinBox>(window, "spin_alpha");
    QCOMPARE(alpha->text(), QStringLiteral("0.05"));
    alpha->selectAll();
    QTest::keyClicks(alpha, "0.001");
    QCOMPARE(alpha->value(), 0.001);
    alpha->setValue(1e-9);
    QCOMPARE(alpha->text(), QStringLiteral("0.000000001"));
    Choose(window, "cmb_adjust", "holm");
    QVERIFY(WaitIdle(window));
    const rules::RuleQuery request = window.CurrentRequest();
    QCOMPARE(request.adjust, rules::Adjust::Holm);
    QVERIFY((request.filter.min == std::vector<rules::Bound>{{rules::Key::Phi, 0.18}}));
    QVERIFY((request.filter.max == std::vector<rules::Bound>{{rules::Key::FisherPAdjusted, 1e-9}}));
    const std::vector<rules::Row> expected = rules::RunQuery(loaded.parsed.table, request);
    QVERIFY(!expected.empty());
    QVERIFY(expected.size() < loaded.parsed.table.size());
    QCOMPARE(window.model()->view()->rows, expected);
  }

  // "Significant only" is a filter like the others: the status bar's Clear turns it off, with
  // the measure bound, and every rule is shown again; the level and the adjustment stay.
  void clearTurnsSignificantOnlyOff() {
    Loaded loaded;
    ExplorerWindow& window = loaded.window;
    window.show();
    QVERIFY(WaitIdle(window));
    auto* significant = Child<QCheckBox>(window, "chk_significant");
    significant->setChecked(true);
    Child<QDoubleSpinBox>(window, "spin_alpha")->setValue(1e-6);
    Choose(window, "cmb_adjust", "holm");
    QVERIFY(WaitIdle(window));
    const std::size_t significant_rules = window.model()->view()->rows.size();
    QVERIFY(significant_rules > 0);
    QVERIFY(significant_rules < loaded.parsed.table.size());
    auto* filters = Child<QLabel>(window, "lbl_filters");
    QVERIFY(filters->isVisible());

    emit filters->linkActivated(QStringLiteral("clear"));
    QVERIFY(WaitIdle(window));
    QVERIFY(!significant->isChecked());
    QCOMPARE(window.model()->view()->rows.size(), loaded.parsed.table.size());
    QVERIFY(!filters->isVisible());
    const rules::RuleQuery request = window.CurrentRequest();
    QVERIFY(request.filter == rules::RuleFilter{});
    QCOMPARE(request.adjust, rules::Adjust::Holm);
    QCOMPARE(Child<QDoubleSpinBox>(window, "spin_alpha")->value(), 1e-6);

    // Checked again, it filters as before.
    significant->setChecked(true);
    QVERIFY(WaitIdle(window));
    QCOMPARE(window.model()->view()->rows.size(), significant_rules);
  }

  // Chosen measures become columns with the library's values, sort on a header click and are
  // remembered for the next window.
  void columnsShowSortAndAreRemembered() {
    Loaded loaded;
    ExplorerWindow& window = loaded.window;
    QVERIFY(WaitIdle(window));
    window.measure_bar()->SetColumns({rules::Key::Phi, rules::Key::FisherP});
    QVERIFY(WaitIdle(window));
    RuleTableModel* model = window.model();
    QCOMPARE(model->columnCount(), RuleTableModel::kColumnCount + 2);
    QCOMPARE(model->headerData(RuleTableModel::kColumnCount, Qt::Horizontal).toString(),
             QStringLiteral("phi"));
    rules::RuleMeasures measures(loaded.parsed.table, 1000, rules::SizeFrom::Given,
                                 rules::Adjust::Bh);
    for (int position : {0, 17, 299}) {
      const rules::Row row = model->view()->rows[static_cast<std::size_t>(position)];
      for (int c = 0; c < 2; ++c) {
        const auto measure = c == 0 ? rules::CountMeasure::Phi : rules::CountMeasure::FisherP;
        // Every digit in the tooltip; the cell shows it short.
        const QModelIndex cell = model->index(position, RuleTableModel::kColumnCount + c);
        QCOMPARE(model->data(cell, Qt::ToolTipRole).toString(),
                 QString::fromStdString(rules::FormatNumber(measures.Value(row, measure))));
      }
    }
    model->sort(RuleTableModel::kColumnCount, Qt::DescendingOrder);
    QVERIFY(WaitIdle(window));
    rules::RuleQuery by_phi;
    by_phi.sort = rules::Key::Phi;
    by_phi.dataset_size = 1000;
    QCOMPARE(model->view()->rows, rules::RunQuery(loaded.parsed.table, by_phi));

    MeasureBar next;
    QVERIFY((next.Columns() == std::vector<rules::Key>{rules::Key::Phi, rules::Key::FisherP}));
    next.SetColumns({});
  }

  // The scatter draws the chosen measures; a Shift-drag keeps the rules inside the rectangle
  // until its chip is clicked.
  void scatterAxesAndRegion() {
    Loaded loaded;
    ExplorerWindow& window = loaded.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(WaitIdle(window));
    const auto* default_view = window.model()->view();
    QCOMPARE(default_view->x_key, rules::Key::Support);
    QCOMPARE(default_view->colour_key, rules::Key::Lift);
    Choose(window, "cmb_x", "lift");
    Choose(window, "cmb_y", "phi");
    Choose(window, "cmb_colour", "jaccard");
    QVERIFY(WaitIdle(window));
    const auto* view = window.model()->view();
    QCOMPARE(view->y_key, rules::Key::Phi);
    rules::RuleMeasures measures(loaded.parsed.table, 1000, rules::SizeFrom::Given,
                                 rules::Adjust::Bh);
    // With measures in play, lift is the one of the counts, as the bounds read it.
    QCOMPARE(view->x[5],
             static_cast<float>(measures.Value(view->rows[5], rules::CountMeasure::Lift)));
    QCOMPARE(view->y[5],
             static_cast<float>(measures.Value(view->rows[5], rules::CountMeasure::Phi)));

    quorvel::ui::ScatterPlot* plot = window.scatter();
    const QRect axes = plot->axisRect()->rect();
    const QPoint from = axes.center() - QPoint(axes.width() / 4, axes.height() / 4);
    const QPoint to = axes.center() + QPoint(axes.width() / 5, axes.height() / 5);
    QTest::mousePress(plot, Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(plot, to);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::ShiftModifier, to);
    const auto region = window.measure_bar()->Region();
    QVERIFY(region.has_value());
    QCOMPARE(region->x, rules::Key::Lift);
    QCOMPARE(region->y, rules::Key::Phi);
    QVERIFY(WaitIdle(window));
    const auto* inside = window.model()->view();
    QVERIFY(!inside->rows.empty());
    QVERIFY(inside->rows.size() < loaded.parsed.table.size());
    for (std::size_t i = 0; i < inside->rows.size(); ++i) {
      QVERIFY(inside->x[i] >= static_cast<float>(region->x_min) - 1e-6f);
      QVERIFY(inside->x[i] <= static_cast<float>(region->x_max) + 1e-6f);
      QVERIFY(inside->y[i] >= static_cast<float>(region->y_min) - 1e-6f);
      QVERIFY(inside->y[i] <= static_cast<float>(region->y_max) + 1e-6f);
    }
    auto* chip = Child<QPushButton>(window, "btn_region");
    QVERIFY(chip->isVisible());
    QVERIFY(chip->text().startsWith(QStringLiteral("lift ")));
    QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(WaitIdle(window));
    QVERIFY(!chip->isVisible());
    QCOMPARE(window.model()->view()->rows.size(), loaded.parsed.table.size());
  }

  // The status bar says what N is and where it came from.
  void statusBarNamesTheDatasetSize() {
    Loaded loaded;
    ExplorerWindow& window = loaded.window;
    QVERIFY(WaitIdle(window));
    auto* size = Child<QLabel>(window, "lbl_size");
    QVERIFY2(size->text().startsWith(QStringLiteral("N = 1,000, implied by ")),
             qPrintable(size->text()));
    Child<QLineEdit>(window, "edt_dataset")->setText("1200");
    QVERIFY(WaitIdle(window));
    QCOMPARE(size->text(), QStringLiteral("N = 1,200, given"));
    Child<QLineEdit>(window, "edt_dataset")->clear();
    QVERIFY(WaitIdle(window));
    QCOMPARE(size->text(), QStringLiteral("N unknown"));

    ExplorerWindow weather;
    weather.LoadText("Instances:    14\n 1. outlook=overcast 4 ==> play=yes 4    conf:(1)\n");
    QVERIFY(WaitIdle(weather));
    QCOMPARE(Child<QLabel>(weather, "lbl_size")->text(),
             QStringLiteral("N = 14, from the log's Instances line"));
  }
};

QTEST_MAIN(ExplorerMeasuresTest)
#include "explorer_measures_test.moc"
