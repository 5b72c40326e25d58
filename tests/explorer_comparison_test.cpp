// GUI tests of the rule explorer's comparison, offscreen: "Compare with…" on the rule files of
// two tools mined from one dataset, the status boxes and the item filter on the records, the
// header's order, the export against the command line's diff, and the way back to the rules.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "cli_runner.h"
#include "diff_table_model.h"
#include "diff_writers.h"
#include "explorer_test_support.h"
#include "explorer_window.h"
#include "item_bar_chart.h"
#include "message_box_answerer.h"
#include "point_raster.h"
#include "rule_table_model.h"
#include "scatter_plot.h"

using quorvel::ui::DiffTableModel;
using quorvel::ui::ExplorerWindow;
namespace rules = quorvel::rules;
namespace ui = quorvel::ui;

namespace {

constexpr const char* kArules = "formats/arules_income_space.txt";
constexpr const char* kSpmf = "formats/spmf_income.txt";
/// The first 30 rules of kArules without rules 2 and 3, with another count for rule 8 and one
/// rule more: every status occurs against kArules.
constexpr const char* kEdited = "income_edited.txt";
// An upper limit, not a delay: the waits return as soon as their condition holds.
constexpr int kWaitMs = 20000;

QString Fixture(const char* name) {
  return QString::fromStdString(quorvel::test_support::FixturePath(name));
}

// Answers the export question with a target chosen beforehand, so that a click on the export
// button runs through without a real dialog.
class FixedExportDialog : public ui::ExportDialog {
 public:
  explicit FixedExportDialog(ui::ExportTarget target) : target_(std::move(target)) {}
  std::optional<ui::ExportTarget> Ask(QWidget*, ui::Exported) override { return target_; }

 private:
  ui::ExportTarget target_;
};

using quorvel::test_support::WaitIdle;

using quorvel::test_support::Child;

/// Opens old in the window and compares it with new, both through the buttons.
bool OpenAndCompare(ExplorerWindow& window, const char* old_file, const char* new_file) {
  // The dialog's answer has to be in place before the click that asks for it. It stays installed,
  // so a later click that asks again gets the path set last.
  window.SetOpenDialog([path = Fixture(old_file)](QWidget*) { return path; });
  QTest::mouseClick(Child<QPushButton>(window, "btn_open"), Qt::LeftButton);
  // Loading goes on after the click returns. The comparison needs the old rules, so the second
  // click waits until a rule table is there and the window is no longer busy.
  if (!QTest::qWaitFor([&] { return window.rule_table() && !window.IsBusy(); }, kWaitMs))
    return false;
  window.SetOpenDialog([path = Fixture(new_file)](QWidget*) { return path; });
  QTest::mouseClick(Child<QPushButton>(window, "btn_compare"), Qt::LeftButton);
  // IsComparing is asked only once the window is idle, so a comparison that could not be made
  // gives false here as well.
  return WaitIdle(window) && window.IsComparing();
}

/// A cell's text in the comparison table.
QString Cell(const DiffTableModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString();
}

/// "premise ==> consequence" of every shown row, by status.
std::map<QString, std::multiset<QString>> RulesByStatus(const DiffTableModel& model) {
  // A multiset keeps a rule text that occurs twice as two entries, so comparing two of these maps
  // also compares how often each rule occurs.
  std::map<QString, std::multiset<QString>> rules;
  for (int row = 0; row < model.rowCount(); ++row) {
    rules[Cell(model, row, ui::kStatusColumn)].insert(
        Cell(model, row, ui::kPremiseColumn) + " ==> " + Cell(model, row, ui::kConsequenceColumn));
  }
  return rules;
}

/// Whether the record's rule (the new one, or the lost one) holds the item on either side.
bool HoldsItem(const ui::Comparison& comparison, const rules::DiffRecord& record,
               std::string_view item) {
  // Item ids and row numbers have a meaning only within their own table, so both the table and the
  // row are taken for the same record. The item is compared by name for that reason.
  const rules::RuleTable& table = comparison.Tables().TableOf(record);
  const rules::Row row = comparison.Tables().RowOf(record);
  const auto has = [&](std::span<const rules::ItemId> side) {
    return std::any_of(side.begin(), side.end(),
                       [&](rules::ItemId id) { return table.ItemName(id) == item; });
  };
  return has(table.Premise(row)) || has(table.Consequence(row));
}

// Indices into the comparison's diff.records, in the order of the table's rows. The vector is
// returned by value, so it keeps its content when a filter or a sort replaces the view.
std::vector<std::size_t> ShownRecords(const ExplorerWindow& window) {
  return window.diff_model()->view()->records;
}

}  // namespace

// Each test slot builds its own window, so no filter, sort or comparison carries over to the next
// one. A slot whose name ends in _data supplies the rows for the slot of the same name without
// that ending, which then runs once per row.
class ExplorerComparisonTest : public QObject {
  Q_OBJECT

 private slots:
  // The records come in the diff's order, one per rule of either file; the other order swaps
  // gained and lost rules, rule for rule, and keeps the changed ones.
  void comparesInBothOrders() {
    ExplorerWindow forward, backward;
    QVERIFY(OpenAndCompare(forward, kArules, kSpmf));
    QVERIFY(OpenAndCompare(backward, kSpmf, kArules));

    const rules::RuleDiff& diff = forward.diff_model()->comparison()->diff;
    QCOMPARE(forward.diff_model()->rowCount(), static_cast<int>(diff.records.size()));
    // Without a sort or a filter the view must be the plain sequence 0, 1, 2 and so on over the
    // diff's records.
    std::vector<std::size_t> record_order(diff.records.size());
    for (std::size_t i = 0; i < record_order.size(); ++i) record_order[i] = i;
    QCOMPARE(ShownRecords(forward), record_order);

    auto there = RulesByStatus(*forward.diff_model());
    auto back = RulesByStatus(*backward.diff_model());
    // Makes sure that the comparisons below do not just match empty sets: the map's [] gives an
    // empty set for a status that never occurred.
    QVERIFY(!there["gained"].empty() && !there["lost"].empty() && !there["changed"].empty());
    QCOMPARE(there["gained"], back["lost"]);
    QCOMPARE(there["lost"], back["gained"]);
    QCOMPARE(there["changed"].size(), back["changed"].size());
    QCOMPARE(there["same"], back["same"]);

    const QString caption = Child<QLabel>(forward, "lbl_comparison")->text();
    QVERIFY2(caption.contains(QString::fromStdString(rules::DiffSummaryText(diff.summary))),
             qPrintable(caption));
    QVERIFY(caption.contains("arules_income_space.txt") && caption.contains("spmf_income.txt"));
    QVERIFY(forward.windowTitle().startsWith("arules_income_space.txt → spmf_income.txt"));
  }

  // Gained and lost rules lack a side and stay out of the plot; the others are drawn at their
  // old and new confidence, or lift.
  void scatterShowsOldAgainstNew() {
    ExplorerWindow window;
    QVERIFY(OpenAndCompare(window, kArules, kSpmf));
    // Entry 0 of the axes box plots confidence and entry 1 lift. The view is read again after each
    // change, because the points are computed anew for the chosen quantity.
    for (const auto& [entry, quantity] :
         {std::pair{0, rules::Quantity::Conf}, std::pair{1, rules::Quantity::Lift}}) {
      Child<QComboBox>(window, "cmb_axes")->setCurrentIndex(entry);
      QVERIFY(WaitIdle(window));
      const ui::Comparison& comparison = *window.diff_model()->comparison();
      const ui::RuleView& points = *window.diff_model()->view()->points;
      const std::vector<std::size_t> records = ShownRecords(window);
      // The points run parallel to the shown records: point i belongs to records[i], and a record
      // that cannot be drawn still has its place.
      QCOMPARE(points.x.size(), records.size());
      for (std::size_t i = 0; i < records.size(); ++i) {
        const rules::DiffRecord& record = comparison.diff.records[records[i]];
        const rules::QuantityValues values = rules::ValuesOf(comparison.Tables(), record, quantity);
        const bool one_side =
            record.status == rules::DiffStatus::Gained || record.status == rules::DiffStatus::Lost;
        // A missing side is marked by a NaN coordinate. The check goes both ways: a gained or lost
        // record must have one, and a record found in both files must not.
        QCOMPARE(std::isnan(points.x[i]) || std::isnan(points.y[i]), one_side);
        if (one_side) continue;
        // The view holds its coordinates as float, so the double from the diff is narrowed the
        // same way before comparing.
        QCOMPARE(points.x[i], static_cast<float>(*values.old_value));
        QCOMPARE(points.y[i], static_cast<float>(*values.new_value));
      }
    }
  }

  // Confidences printed with two decimals put many rules on one point: the point stands for
  // them all, its size grows with their number and its tooltip says how many. When the statuses
  // shown have no point to draw, the plot says why.
  void scatterCountsTheRulesOnAPoint() {
    QTemporaryDir dir;
    // 60 rules of confidence 0.9, 0.95 or 1; the new file lowers every tenth count by one, drops
    // rule 7 and adds one rule.
    const auto write = [&](const QString& name, bool is_new) {
      QFile file(dir.filePath(name));
      if (!file.open(QIODevice::WriteOnly)) return QString();
      int number = 0;
      for (int i = 0; i < 60; ++i) {
        // Skipping before ++number keeps the numbering without gaps, so a=8 is rule 9 in the old
        // file and rule 8 in the new one. The diff has to match the rules by their items, not by
        // their numbers.
        if (is_new && i == 7) continue;
        // Counts of 18, 19 and 20 out of 20 give the confidences 0.9, 0.95 and 1. In the new file
        // i = 0, 10, 20, 30, 40 and 50 lose one: i = 10 goes from 19 to 18, from 0.95 to 0.9.
        const int count = 18 + i % 3 - (is_new && i % 10 == 0 ? 1 : 0);
        file.write(QStringLiteral(" %1. a=%2 20 ==> b=%3 %4    conf:(%5)\n")
                       .arg(++number)
                       .arg(i)
                       .arg(i % 4)
                       .arg(count)
                       .arg(count / 20.0)
                       .toUtf8());
      }
      if (is_new)
        file.write(QStringLiteral(" %1. a=99 20 ==> b=0 20    conf:(1)\n").arg(++number).toUtf8());
      return file.fileName();
    };
    const QString old_path = write("old.rules", false);
    const QString new_path = write("new.rules", true);
    ExplorerWindow window;
    window.resize(1280, 800);
    window.show();
    // The hover test further down needs a window that is really on screen with its final layout,
    // so the window is sized and shown before the files are loaded.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.OpenFile(old_path);
    QVERIFY(WaitIdle(window));
    window.CompareWith(new_path);
    QVERIFY(WaitIdle(window) && window.IsComparing());

    const ui::RuleView& points = *window.diff_model()->view()->points;
    // Counts the rules on each exact pair of coordinates, independently of the plot. NaN has to be
    // kept out of the keys, because it has no place in the map's ordering.
    std::map<std::pair<float, float>, std::uint32_t> rules_at;
    for (std::size_t i = 0; i < points.x.size(); ++i) {
      if (!std::isnan(points.x[i]) && !std::isnan(points.y[i]))
        ++rules_at[{points.x[i], points.y[i]}];
    }
    // The same rules at (0.9 | 0.95 | 1) against itself, the changed ones 0.05 lower.
    QCOMPARE(rules_at.size(), std::size_t{6});
    std::map<std::pair<float, float>, std::uint32_t> drawn;
    ui::ScatterPlot* plot = window.scatter();
    std::size_t biggest = 0;
    for (std::size_t i = 0; i < points.x.size(); ++i) {
      // One record stands for all the rules on its point and reports their number; the others on
      // that point report 0.
      if (plot->RulesAt(i) == 0) continue;
      if (std::isnan(points.x[i]) || std::isnan(points.y[i])) continue;
      // The emplace fails if a second record claims the same point, so each point can have just
      // one representative.
      QVERIFY(drawn.emplace(std::pair{points.x[i], points.y[i]}, plot->RulesAt(i)).second);
      // Two points share the highest number: of the 20 rules at 0.9 and the 20 at 1, two each were
      // changed, which leaves 18. At 0.95 it is 17, as rule a=7 is gone too. The strict comparison
      // keeps the first of equals.
      if (plot->RulesAt(i) > plot->RulesAt(biggest)) biggest = i;
    }
    QCOMPARE(drawn, rules_at);
    QCOMPARE(points.most_stacked, plot->RulesAt(biggest));
    // The values follow from the file above: 18 is the fullest point, and 2 is the number of
    // changed rules on each of the three lowered points.
    QCOMPARE(ui::StackSamples(18), (std::vector<std::uint32_t>{1, 4, 18}));
    QVERIFY(ui::StackRadius(18, 18, 60) > ui::StackRadius(2, 18, 60));
    QVERIFY(plot->NoPointText().isEmpty());

    // Hovering the point shows its rule and how many rules it stands for.
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QPoint pixel = plot->PixelOf(biggest).toPoint();
    // The pointer need not hit the centre: three pixels off in both directions still finds the
    // point.
    QCOMPARE(plot->PointAt(pixel + QPoint(3, 3)), std::optional<std::size_t>(biggest));
    QTest::mouseMove(plot, pixel);
    // The tooltip does not have to be up when mouseMove returns, so the test waits for it before
    // reading its text.
    QVERIFY(QTest::qWaitFor([] { return QToolTip::isVisible(); }, kWaitMs));
    QVERIFY2(QToolTip::text().endsWith(
                 QStringLiteral("%1 rules on this point").arg(plot->RulesAt(biggest))),
             qPrintable(QToolTip::text()));

    // Each pair names the boxes left on and the reason expected in the empty plot. With gained and
    // lost both on, the text has one line for each; with no box on, there is no record at all.
    for (const auto& [boxes, text] :
         {std::pair{QStringList{"chk_gained"}, QStringLiteral("Gained rules have no old value")},
          std::pair{
              QStringList{"chk_gained", "chk_lost"},
              QStringLiteral("Gained rules have no old value,\nlost rules have no new value")},
          std::pair{QStringList{}, QStringLiteral("No record passes the filters")}}) {
      // All four boxes are set each time, so a case does not depend on what the one before it left
      // checked.
      for (const char* box : {"chk_gained", "chk_lost", "chk_changed", "chk_same"}) {
        Child<QCheckBox>(window, box)->setChecked(boxes.contains(box));
      }
      QVERIFY(WaitIdle(window));
      QCOMPARE(plot->NoPointText(), text);
    }
    // Unchanged rules have both values, so points come back and the reason must disappear.
    Child<QCheckBox>(window, "chk_same")->setChecked(true);
    QVERIFY(WaitIdle(window));
    QVERIFY(plot->NoPointText().isEmpty());
  }

  // One box left on keeps exactly the records of its status; the item filter then narrows them
  // to the records whose rule holds the item.
  void statusBoxesKeepTheirRecords_data() {
    QTest::addColumn<QString>("status");
    for (const char* status : {"gained", "lost", "changed", "same"})
      QTest::newRow(status) << status;
  }
  void statusBoxesKeepTheirRecords() {
    QFETCH(QString, status);
    ExplorerWindow window;
    // The edited file is used here because each of the four statuses has to occur; with an empty
    // status the checks below would compare nothing.
    QVERIFY(OpenAndCompare(window, kArules, kEdited));
    for (const char* box : {"chk_gained", "chk_lost", "chk_changed", "chk_same"}) {
      // The status names double as the endings of the boxes' object names, so "gained" leaves just
      // chk_gained on.
      Child<QCheckBox>(window, box)->setChecked(QString(box) == "chk_" + status);
    }
    QVERIFY(WaitIdle(window));
    const DiffTableModel& model = *window.diff_model();
    const rules::RuleDiff& diff = model.comparison()->diff;
    const auto wanted = *rules::DiffStatusFromName(status.toStdString());
    // The expected records are picked from the whole diff in its own order, so the comparison also
    // shows that filtering does not reorder them.
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < diff.records.size(); ++i) {
      if (diff.records[i].status == wanted) expected.push_back(i);
    }
    QVERIFY(!expected.empty());
    QCOMPARE(ShownRecords(window), expected);
    for (int row = 0; row < model.rowCount(); ++row) {
      QCOMPARE(Cell(model, row, ui::kStatusColumn), status);
    }

    // The item chart counts each item over the records' rules of both files, by name.
    const ui::Comparison& comparison = *model.comparison();
    const std::vector<ui::ItemBar>& bars = model.view()->top_items;
    QVERIFY(!bars.empty());
    QVERIFY(bars.size() <= ui::RuleView::kTopItems);
    QStringList names;
    for (const ui::ItemBar& bar : bars) {
      names << QString::fromStdString(bar.name);
      // A record counts once for an item, whichever side of the rule holds it, and a record in
      // both files counts as one rule.
      const auto holding = std::count_if(expected.begin(), expected.end(), [&](std::size_t i) {
        return HoldsItem(comparison, comparison.diff.records[i], bar.name);
      });
      QCOMPARE(bar.rules, static_cast<std::int64_t>(holding));
    }
    // The chart must show the bars' names in the same order as the view lists them.
    QCOMPARE(window.items()->items(), names);

    Child<QLineEdit>(window, "edt_have")->setText("sex=male");
    QVERIFY(WaitIdle(window));
    std::vector<std::size_t> with_item;
    // Both filters must apply together, so the expected list is narrowed from the one for the
    // status. comparison and diff are references taken before the item was entered, which relies
    // on the comparison outliving a change of the view.
    std::copy_if(expected.begin(), expected.end(), std::back_inserter(with_item),
                 [&](std::size_t i) { return HoldsItem(comparison, diff.records[i], "sex=male"); });
    QCOMPARE(ShownRecords(window), with_item);
  }

  // A header click orders the records by its column; equal values keep the diff's order, and
  // rules without a value go last.
  void headerSortKeepsRecordOrderAmongEquals_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("status") << int(ui::kStatusColumn);
    QTest::newRow("old_rule") << int(ui::kOldRuleColumn);
    // Each quantity takes three columns, for the old value, the new value and the difference.
    // Offset 2 from the start of the confidence group is therefore its difference, and offset 1
    // would be the new value.
    QTest::newRow("delta_conf") << int(ui::kFirstQuantityColumn + 3 * int(rules::Quantity::Conf) +
                                       2);
    QTest::newRow("change_p") << int(ui::kChangePColumn);
  }
  void headerSortKeepsRecordOrderAmongEquals() {
    QFETCH(int, column);
    ExplorerWindow window;
    QVERIFY(OpenAndCompare(window, kArules, kSpmf));
    QTableView* table = window.table();
    // The second click on the same header turns the order round, so both directions are checked in
    // one window.
    for (const bool second_click : {false, true}) {
      QHeaderView* header = table->horizontalHeader();
      // The column may lie outside the visible part of the table. It is scrolled into view first,
      // because the click needs a position inside the header's viewport; the middle of the section
      // keeps away from the edges, where a drag resizes it.
      table->scrollTo(window.diff_model()->index(0, column));
      const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
      QVERIFY(WaitIdle(window));
      const Qt::SortOrder order = header->sortIndicatorOrder();
      QCOMPARE(header->sortIndicatorSection(), column);
      const DiffTableModel& model = *window.diff_model();
      const ui::Comparison& comparison = *model.comparison();
      const std::vector<std::size_t> records = ShownRecords(window);
      QCOMPARE(records.size(), comparison.diff.records.size());
      // Turns each column into a number that can be compared: the status by its enum value, the
      // others through the diff's own field. An absent value becomes NaN.
      const auto value = [&](std::size_t i) {
        const rules::DiffRecord& record = comparison.diff.records[records[i]];
        if (column == ui::kStatusColumn) return static_cast<double>(record.status);
        return rules::DiffValue(comparison.Tables(), record, *ui::FieldOfColumn(column))
            .value_or(std::nan(""));
      };
      for (std::size_t i = 1; i < records.size(); ++i) {
        const double a = value(i - 1), b = value(i);
        // Once a value is absent, all that follow must be absent too. This holds for both
        // directions, so turning the order round must not bring the empty cells to the top.
        if (std::isnan(a)) QVERIFY(std::isnan(b));
        if (std::isnan(b)) continue;
        QVERIFY(order == Qt::AscendingOrder ? a <= b : a >= b);
        // Ties stay in the diff's order even when sorting downwards, so a descending sort cannot
        // be the ascending one reversed.
        if (a == b || std::isnan(a)) QVERIFY(records[i - 1] < records[i]);
      }
      // After the second click status and old_rule must be descending and delta_conf and change_p
      // ascending. The first click thus starts with the smallest status or rule number, but with
      // the largest measure.
      if (second_click)
        QCOMPARE(order == Qt::AscendingOrder,
                 column != ui::kStatusColumn && column != ui::kOldRuleColumn);
    }
  }

  // A header sort shows the records in the order `quorvel-cli diff --sort` prints them: ties,
  // absent values and the direction alike, and a top N keeps the same first records.
  void headerSortIsTheDiffCommandsOrder_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("key");
    // The third column of the confidence group, and below it the second of the lift group: the
    // difference of the confidences and the new lift.
    const int delta_conf = ui::kFirstQuantityColumn + 3 * int(rules::Quantity::Conf) + 2;
    const int new_lift = ui::kFirstQuantityColumn + 3 * int(rules::Quantity::Lift) + 1;
    QTest::newRow("old_rule") << int(ui::kOldRuleColumn) << true << 0 << "old_rule";
    QTest::newRow("new_rule") << int(ui::kNewRuleColumn) << true << 0 << "new_rule";
    QTest::newRow("delta_conf") << delta_conf << false << 0 << "delta_conf";
    QTest::newRow("delta_conf ascending") << delta_conf << true << 0 << "delta_conf";
    QTest::newRow("new_lift, top") << new_lift << false << 12 << "new_lift";
    QTest::newRow("change_p") << int(ui::kChangePColumn) << false << 0 << "change_p";
    // The premise and consequence columns sort by the number of items, not by their text, hence
    // the _size keys. A top of 0 in these rows means no limit.
    QTest::newRow("premise size") << int(ui::kPremiseColumn) << false << 0 << "premise_size";
    QTest::newRow("consequence size ascending, top")
        << int(ui::kConsequenceColumn) << true << 40 << "consequence_size";
  }
  void headerSortIsTheDiffCommandsOrder() {
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(int, top);
    QFETCH(QString, key);
    ExplorerWindow window;
    QVERIFY(OpenAndCompare(window, kArules, kSpmf));
    const std::string old_file = Fixture(kArules).toStdString();
    const std::string new_file = Fixture(kSpmf).toStdString();
    std::vector<std::string> args = {"diff", old_file, new_file, "--format", "csv"};
    args.insert(args.end(), {"--sort", key.toStdString()});
    // The command sorts downwards unless told otherwise, so just the ascending rows need an
    // option.
    if (ascending) args.push_back("--ascending");
    if (top > 0) {
      Child<QSpinBox>(window, "spin_top")->setValue(top);
      args.insert(args.end(), {"--top", std::to_string(top)});
    }
    // Sorts through the model, because a header click would pick the direction itself.
    window.diff_model()->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QVERIFY(WaitIdle(window));

    // Each record by its old and new rule numbers, as the CSV's second and third fields.
    const ui::Comparison& comparison = *window.diff_model()->comparison();
    // The diff gives rule numbers as floating-point values; they are cast back to integers to
    // match the printed text. An absent number becomes an empty string, like the empty CSV field.
    const auto number = [&](rules::DiffField field, const rules::DiffRecord& record) {
      const auto value = rules::DiffValue(comparison.Tables(), record, field);
      return value ? std::to_string(static_cast<std::int64_t>(*value)) : std::string();
    };
    std::vector<std::string> shown;
    for (const std::size_t i : ShownRecords(window)) {
      const rules::DiffRecord& record = comparison.diff.records[i];
      shown.push_back(number(rules::DiffField::OldRule, record) + "," +
                      number(rules::DiffField::NewRule, record));
    }
    QTemporaryDir dir;
    const quorvel::test_support::CliRun cli =
        quorvel::test_support::RunCli(dir.path().toStdString(), args, "/dev/null");
    QCOMPARE(cli.exit_code, 0);
    std::vector<std::string> printed;
    std::istringstream lines(cli.out);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
      // Cuts out what lies between the first and the third comma. For "gained,,4,..." the commas
      // are at 6, 7 and 9, so two characters from position 7 are taken: ",4". Quoted items with
      // commas come later in the line and do not disturb this.
      const std::size_t first = line.find(',');
      const std::size_t third = line.find(',', line.find(',', first + 1) + 1);
      printed.push_back(line.substr(first + 1, third - first - 1));
    }
    // A single line would be in order whatever the sort did.
    QVERIFY(printed.size() > 1);
    QCOMPARE(shown, printed);
  }

  // Cells round a measure as the rule table does; the tooltip has every digit.
  void cellsRoundAndTooltipsHaveEveryDigit() {
    ExplorerWindow window;
    QVERIFY(OpenAndCompare(window, kArules, kSpmf));
    const DiffTableModel& model = *window.diff_model();
    const int delta_conf = ui::kFirstQuantityColumn + 3 * int(rules::Quantity::Conf) + 2;
    const ui::Comparison& comparison = *model.comparison();
    for (int row = 0; row < model.rowCount(); ++row) {
      const auto old_count =
          rules::DiffValue(comparison.Tables(), model.RecordAt(row), rules::DiffField::OldCount);
      const auto value = rules::DiffValue(comparison.Tables(), model.RecordAt(row),
                                          *ui::FieldOfColumn(delta_conf));
      // The display text and the tooltip come from the same helper and the same value; only the
      // flag for full precision differs. Absent values go through it too, so empty cells are
      // covered.
      QCOMPARE(model.data(model.index(row, delta_conf)), ui::MeasureCell(value, false));
      QCOMPARE(model.data(model.index(row, delta_conf), Qt::ToolTipRole),
               ui::MeasureCell(value, true));
      // A gained rule has no old count, so there is no number to compare for it.
      if (old_count) {
        QCOMPARE(Cell(model, row, ui::kFirstQuantityColumn), QString::number(*old_count));
      }
    }
  }

  // Export writes what the command line's diff prints for the records shown, byte for byte.
  void exportIsTheDiffCommandsOutput_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("filtered");
    QTest::newRow("csv") << int(rules::Format::Csv) << "csv" << false;
    QTest::newRow("tsv") << int(rules::Format::Tsv) << "tsv" << false;
    QTest::newRow("json") << int(rules::Format::Json) << "json" << false;
    QTest::newRow("text") << int(rules::Format::Text) << "text" << false;
    // The last row goes through the filters, the sort and the limit at once; the others export the
    // whole diff in each format.
    QTest::newRow("csv, changed, sorted, top") << int(rules::Format::Csv) << "csv" << true;
  }
  void exportIsTheDiffCommandsOutput() {
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(bool, filtered);
    QTemporaryDir dir;
    const QString path = dir.filePath("diff.out");
    ExplorerWindow window;
    window.SetExportDialog(std::make_unique<FixedExportDialog>(
        ui::ExportTarget{path, static_cast<rules::Format>(format)}));
    QVERIFY(OpenAndCompare(window, kArules, kSpmf));
    std::vector<std::string> args = {"diff", Fixture(kArules).toStdString(),
                                     Fixture(kSpmf).toStdString(), "--format", name.toStdString()};
    // Every control set here has its counterpart in the arguments: the two boxes switched off
    // leave "changed,same", the item field is --has, the sort is --sort with --ascending, and the
    // spin box is --top. A change on one side needs the same change on the other.
    if (filtered) {
      Child<QCheckBox>(window, "chk_gained")->setChecked(false);
      Child<QCheckBox>(window, "chk_lost")->setChecked(false);
      Child<QLineEdit>(window, "edt_have")->setText("language in home=english");
      window.diff_model()->sort(ui::kChangePColumn, Qt::AscendingOrder);
      Child<QSpinBox>(window, "spin_top")->setValue(9);
      args.insert(args.end(), {"--status", "changed,same", "--has", "language in home=english",
                               "--sort", "change_p", "--ascending", "--top", "9"});
    }
    // Export writes the records shown, so the filters and the sort must have taken effect before
    // the click.
    QVERIFY(WaitIdle(window));
    // The spy has to exist before the click, or the signal could go by unrecorded.
    QSignalSpy ended(&window, &ExplorerWindow::exportEnded);
    QTest::mouseClick(Child<QPushButton>(window, "btn_export"), Qt::LeftButton);
    QVERIFY(ended.wait(kWaitMs));
    // The signal's second argument carries the error text, which is empty when the file was
    // written.
    QCOMPARE(ended.front().at(1).toString(), QString());

    const quorvel::test_support::CliRun cli =
        quorvel::test_support::RunCli(dir.path().toStdString(), args, "/dev/null");
    QCOMPARE(cli.exit_code, 0);
    QFile file(path);
    // Opened without QIODevice::Text, so line ends are not translated and the bytes are compared
    // as written.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), cli.out);
  }

  // "End comparison" and opening a file both give back a plain view of rules.
  void comparisonEnds() {
    ExplorerWindow window;
    QVERIFY(OpenAndCompare(window, kArules, kSpmf));
    auto* compare = Child<QPushButton>(window, "btn_compare");
    // The same button ends the comparison while one is shown and asks for a file otherwise.
    QTest::mouseClick(compare, Qt::LeftButton);
    QVERIFY(WaitIdle(window));
    QVERIFY(!window.IsComparing());
    // The table must be back on the rule model, with all 114 rules of the first file.
    QCOMPARE(window.table()->model(), window.model());
    QCOMPARE(window.model()->rowCount(), 114);
    QVERIFY(window.windowTitle().startsWith("arules_income_space.txt — arules"));
    QVERIFY(!Child<QLabel>(window, "lbl_comparison")->isVisible());

    // This click asks for a file again and gets the second file's path, because the dialog
    // installed by OpenAndCompare is still in place.
    QTest::mouseClick(compare, Qt::LeftButton);
    QVERIFY(WaitIdle(window) && window.IsComparing());
    window.OpenFile(Fixture(kSpmf));
    QVERIFY(WaitIdle(window));
    QVERIFY(!window.IsComparing());
    QCOMPARE(window.model()->rowCount(), 51);
  }

  // A file in no rule format, or without rules, is reported and the rules stay shown.
  void fileInNoFormatKeepsTheRules_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    // The second column is only a part of the message, chosen so that it does not contain the
    // temporary directory's path.
    QTest::newRow("no format") << QByteArray("just some words\nand more\n")
                               << "notes.txt: the log is in none of the rule formats";
    QTest::newRow("empty") << QByteArray() << "notes.txt\": it is empty.";
  }
  void fileInNoFormatKeepsTheRules() {
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes the buffered content to disk before the window reads the file.
    file.close();
    ExplorerWindow window;
    window.OpenFile(Fixture(kArules));
    QVERIFY(WaitIdle(window));
    // The answerer has to be there before the comparison starts, so that it can deal with the
    // message box when that opens and record its icon and text.
    quorvel::test_support::BoxAnswerer answerer;
    window.CompareWith(path);
    QVERIFY(WaitIdle(window));
    QVERIFY(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }, kWaitMs));
    QCOMPARE(answerer.boxes.front().icon, QMessageBox::Critical);
    QVERIFY2(answerer.boxes.front().text.contains(why), qPrintable(answerer.boxes.front().text));
    QVERIFY(!window.IsComparing());
    QCOMPARE(window.model()->rowCount(), 114);
  }

  // The window with its comparison bar still fits a screen 1280 wide.
  void fitsAScreen1280Wide() {
    ExplorerWindow window;
    QVERIFY(OpenAndCompare(window, kArules, kSpmf));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The minimum size hint is tested and not the current width, since it is the layout's own
    // lower limit: a larger one would keep the window from fitting, whatever size it opened with.
    QVERIFY2(window.minimumSizeHint().width() <= 1280,
             qPrintable(QString::number(window.minimumSizeHint().width())));
  }
};

// QTEST_MAIN sets up the application object the widgets need and runs the slots. The moc output is
// included below because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(ExplorerComparisonTest)
#include "explorer_comparison_test.moc"
