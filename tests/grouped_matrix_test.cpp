// The explorer's grouped matrix: its model against the rule library's grouping on fixture logs
// (every rule in exactly one cell, a cell's rules exactly those of its group and column, a
// group's premises), its view offscreen (click, double click, tooltip), and in the window, where
// a click on a cell narrows the table to that cell's rules.

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "explorer_test_support.h"
#include "explorer_window.h"
#include "grouped_matrix_model.h"
#include "grouped_matrix_pane.h"
#include "grouped_matrix_view.h"
#include "premise_groups.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_table_model.h"
#include "rule_view.h"
#include "test_support.h"

using quorvel::ui::ExplorerJobs;
using quorvel::ui::GroupedMatrix;
using quorvel::ui::GroupedMatrixPane;
using quorvel::ui::GroupedMatrixView;
using quorvel::ui::MatrixRow;
using quorvel::ui::RuleView;
namespace rules = quorvel::rules;

namespace {

// Parses fixture logs into rule tables, groups their rules with GroupedMatrix and compares the
// outcome with the rule library's own grouping or with counts made again here. Two kinds of index
// run through the checks: a row is a rule's place in the table, a position its place in the view's
// row list, and the matrix answers in positions. Views are sorted by lift or confidence in several
// tests so that the two can differ. The later tests drive the pane and the whole window with mouse
// events, waiting for signals or an idle worker before they read results.
constexpr int kWaitMs = 20000;

// Parses the fixture anew at each call, so no two tests share a table. The shared pointer is what
// the pane's SetSource takes later.
std::shared_ptr<rules::RuleTable> TableOf(const char* fixture) {
  return std::make_shared<rules::RuleTable>(
      rules::ParseRuleLog(quorvel::test_support::ReadFixture(fixture)).table);
}

/// The rows of a view sorted by lift, as the explorer's table shows them after a header click.
std::vector<rules::Row> ByLift(const rules::RuleTable& table) {
  // Starting from the table's own order, the sort moves rules about, so position and row number
  // part ways. If the result began {7, 2}, position 0 would mean row 7, and code that mixed the
  // two up would fail the checks.
  std::vector<rules::Row> rows = rules::AllRows(table);
  rules::SortRows(table, rows, rules::Key::Lift);
  return rows;
}

// Takes its argument by value, so the caller's view keeps its order. Ascending row numbers are
// table order, which is how the reference grouping is fed.
std::vector<rules::Row> Sorted(std::vector<rules::Row> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Makes two premises comparable whatever order their items are stored in: {5, 2} and {2, 5} both
// give {2, 5}. Repeated items would stay repeated.
std::vector<rules::ItemId> SortedSet(std::span<const rules::ItemId> items) {
  std::vector<rules::ItemId> set(items.begin(), items.end());
  std::sort(set.begin(), set.end());
  return set;
}

// Compares the means exactly, without a tolerance, so both groupings have to arrive at the same
// doubles.
bool SameCell(const rules::MatrixCell& a, const rules::MatrixCell& b) {
  // NaN is unequal to itself, so two cells that both have an undefined mean would count as
  // different under == alone.
  const auto same = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; };
  return a.group == b.group && a.column == b.column && a.rules == b.rules &&
         same(a.mean_conf, b.mean_conf) && same(a.mean_lift, b.mean_lift);
}

/// The first rule's position in the view of each premise item set of rows.
std::map<std::vector<rules::ItemId>, rules::Row> PremiseSets(const rules::RuleTable& table,
                                                             const std::vector<rules::Row>& rows) {
  std::map<std::vector<rules::ItemId>, rules::Row> sets;
  // emplace leaves an existing key untouched, so further rules with the same premise add nothing
  // and the map's size is the number of distinct premises.
  for (const rules::Row row : rows) sets.emplace(SortedSet(table.Premise(row)), row);
  return sets;
}

}  // namespace

// Qt Test runs the private slots in order of declaration; initTestCase comes first, and a slot
// ending in _data supplies the rows for the test of the same name.
class GroupedMatrixTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Sends standard settings and data paths to test locations, so a window opened here stays away
    // from the user's own files. It has to come before the first window is made.
    QStandardPaths::setTestModeEnabled(true);
    // QSignalSpy stores signal arguments as QVariant, which needs these types known to the
    // meta-object system. Registering them here puts it ahead of each spy.
    qRegisterMetaType<std::vector<std::uint32_t>>();
    qRegisterMetaType<std::shared_ptr<const RuleView>>();
  }

  // The column names must match the QFETCH names in the test. The rows go from the default size to
  // a single column and to more groups than the log has premises, where the limits cannot be
  // filled.
  void modelIsTheLibrarysGrouping_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("columns");
    QTest::newRow("credit-g conf, defaults") << "credit_g_disc3_conf_5000.rules" << 20 << 20;
    QTest::newRow("credit-g lift, 5 x 3") << "credit_g_disc3_lift_slice300.rules" << 5 << 3;
    QTest::newRow("labor, 200 groups, 1 column") << "labor_n2n_conf_500.rules" << 200 << 1;
    QTest::newRow("weather, more groups than premises")
        << "weather_nominal_conf_10.rules" << 50 << 20;
  }
  // For rows in any order the model holds what GroupPremises gives for them in table order;
  // each cell's rules are exactly the rules of its group and column, and together the cells
  // hold every rule once.
  void modelIsTheLibrarysGrouping() {
    QFETCH(QString, fixture);
    QFETCH(int, groups);
    QFETCH(int, columns);
    const auto table = TableOf(fixture.toStdString().c_str());
    const std::vector<rules::Row> rows = ByLift(*table);
    rules::GroupingOptions options;
    options.groups = static_cast<std::size_t>(groups);
    options.columns = static_cast<std::size_t>(columns);
    const auto matrix = GroupedMatrix::Build(*table, rows, options);
    // A failed QVERIFY returns from the test, so the dereferences below are reached only with a
    // matrix.
    QVERIFY(matrix);

    // Asks for each rule's group and column, which the place map below reads from rule_group and
    // rule_column.
    options.keep_places = true;
    // The reference gets the same rules in table order, so equal results show that the matrix
    // doesn't depend on the order of the view.
    const std::vector<rules::Row> in_order = Sorted(rows);
    const rules::PremiseGroups expected = rules::GroupPremises(*table, in_order, options);
    const rules::PremiseGroups& got = matrix->groups();
    QCOMPARE(got.by_lift, expected.by_lift);
    // Sizes are compared before elements: a mismatch ends the test here, and the loop can index
    // both lists by the same c.
    QCOMPARE(got.columns.size(), expected.columns.size());
    for (std::size_t c = 0; c < got.columns.size(); ++c) {
      QCOMPARE(got.columns[c].consequence, expected.columns[c].consequence);
      QCOMPARE(got.columns[c].rules, expected.columns[c].rules);
    }
    QCOMPARE(got.groups.size(), expected.groups.size());
    for (std::size_t g = 0; g < got.groups.size(); ++g) {
      QCOMPARE(got.groups[g].label_items, expected.groups[g].label_items);
      QCOMPARE(got.groups[g].premises, expected.groups[g].premises);
      QCOMPARE(got.groups[g].rules, expected.groups[g].rules);
    }
    QCOMPARE(got.cells.size(), expected.cells.size());
    for (std::size_t i = 0; i < got.cells.size(); ++i) {
      QVERIFY(SameCell(got.cells[i], expected.cells[i]));
    }

    // Where the library put each rule, by row.
    std::map<rules::Row, std::pair<std::uint32_t, std::uint32_t>> place;
    // rule_group and rule_column run parallel to in_order, not to rows. Keying by row number lets
    // a position from the lift order be looked up through rows[position].
    for (std::size_t j = 0; j < in_order.size(); ++j) {
      place[in_order[j]] = {expected.rule_group[j], expected.rule_column[j]};
    }
    // One counter per view position. A rule missing from the cells leaves 0 and a rule in two
    // cells leaves 2, and both fail the check after the loop.
    std::vector<int> seen(rows.size(), 0);
    for (std::size_t cell = 0; cell < got.cells.size(); ++cell) {
      const auto positions = matrix->CellRules(cell);
      QCOMPARE(static_cast<std::int64_t>(positions.size()), got.cells[cell].rules);
      // Ascending positions are part of what CellRules promises; the binary search in the next
      // test depends on it.
      QVERIFY(std::is_sorted(positions.begin(), positions.end()));
      for (const std::uint32_t position : positions) {
        ++seen[position];
        const auto [group, column] = place.at(rows[position]);
        QCOMPARE(group, got.cells[cell].group);
        QCOMPARE(column, got.cells[cell].column);
      }
      // Looking a cell up by group and column must lead back to its own index. SIZE_MAX stands for
      // "no cell" and cannot equal a real index, so an empty answer fails.
      QCOMPARE(matrix->CellAt(got.cells[cell].group, got.cells[cell].column).value_or(SIZE_MAX),
               cell);
    }
    QVERIFY(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    QCOMPARE(matrix->rule_count(), rows.size());
  }

  // Opening a group lists its premises, each once, most rules first; their cells add up to the
  // group's, and a premise's cell holds exactly the group cell's rules with that premise.
  void groupOpensIntoItsPremises() {
    const auto table = TableOf("credit_g_disc3_conf_5000.rules");
    const std::vector<rules::Row> rows = ByLift(*table);
    const auto matrix = GroupedMatrix::Build(*table, rows, {.groups = 12, .columns = 8});
    QVERIFY(matrix);
    std::size_t premises_seen = 0;
    for (std::size_t g = 0; g < matrix->groups().groups.size(); ++g) {
      const rules::PremiseGroup& group = matrix->groups().groups[g];
      const auto premises = matrix->Premises(g);
      QCOMPARE(static_cast<std::int64_t>(premises.size()), group.premises);
      premises_seen += premises.size();
      std::int64_t rules_of_premises = 0;
      // Sums the premises' cells per column, to be held against the group's own cells once its
      // premises are done.
      std::vector<std::int64_t> by_column(matrix->groups().columns.size(), 0);
      std::set<std::vector<rules::ItemId>> sets;
      for (std::size_t p = 0; p < premises.size(); ++p) {
        const auto& premise = premises[p];
        // Neighbours may tie; only an increase in rule count breaks the order.
        if (p > 0) QVERIFY(premises[p - 1].rules >= premise.rules);
        // first_row is a table row, so it goes straight to Premise, unlike the positions below,
        // which pass through rows first.
        const auto items = SortedSet(table->Premise(premise.first_row));
        // insert reports false for a set already present, which would mean the group lists one
        // premise twice.
        QVERIFY(sets.insert(items).second);
        rules_of_premises += premise.rules;
        for (const rules::MatrixCell& cell : premise.cells) {
          by_column[cell.column] += cell.rules;
          const auto positions = matrix->PremiseRules(premise, cell.column);
          QCOMPARE(static_cast<std::int64_t>(positions.size()), cell.rules);
          // The dereference relies on the group having a cell in each column where one of its
          // premises has one.
          const auto group_cell = matrix->CellRules(*matrix->CellAt(g, cell.column));
          for (const std::uint32_t position : positions) {
            QCOMPARE(SortedSet(table->Premise(rows[position])), items);
            QVERIFY(std::binary_search(group_cell.begin(), group_cell.end(), position));
          }
        }
      }
      QCOMPARE(rules_of_premises, group.rules);
      for (std::size_t c = 0; c < by_column.size(); ++c) {
        const auto cell = matrix->CellAt(g, c);
        // Premises with 3 and 2 rules in a column need a group cell of 5. Where the group has no
        // cell, the premises must have contributed 0.
        QCOMPARE(by_column[c], cell ? matrix->groups().cells[*cell].rules : 0);
      }
    }
    // A premise split over two groups would be counted once in each and push the sum above the
    // number of distinct premises in the view.
    QCOMPARE(premises_seen, PremiseSets(*table, rows).size());
    QCOMPARE(premises_seen, matrix->premise_count());
  }

  void emptyViewAndStop() {
    const auto table = TableOf("weather_nominal_conf_10.rules");
    // No rows still gives a matrix, just one without cells, and asking it for cell 0 yields an
    // empty list. A null result is kept for a stopped build, as the last check shows.
    const auto empty = GroupedMatrix::Build(*table, {}, {});
    QVERIFY(empty);
    QVERIFY(empty->groups().cells.empty());
    QCOMPARE(empty->rule_count(), 0u);
    QVERIFY(empty->CellRules(0).empty());
    QVERIFY(
        !GroupedMatrix::Build(*table, rules::AllRows(*table), {}, nullptr, [] { return true; }));
  }

  // The tab groups a view on the worker; a click on a balloon gives that cell's rules, a double
  // click on a row opens its group and another closes it.
  void paneClicksAndOpens() {
    const auto table = TableOf("credit_g_disc3_lift_slice300.rules");
    quorvel::ui::ViewBuilder builder(*table);
    rules::RuleQuery query;
    query.sort = rules::Key::Conf;
    // The callback is the stop request; answering false lets the build run to its end, so there is
    // a view to dereference.
    const auto view = std::make_shared<const RuleView>(*builder.Build(query, [] { return false; }));
    // Declared before the pane that uses it, so it is destroyed after the pane.
    ExplorerJobs jobs([] {});
    GroupedMatrixPane pane(jobs);
    pane.resize(640, 560);
    // Both spies are attached before SetSource, so that the check for no signal while hidden means
    // something.
    QSignalSpy shown(&pane, &GroupedMatrixPane::matrixShown);
    QSignalSpy chosen(&pane, &GroupedMatrixPane::rulesChosen);
    pane.SetSource(table, view);
    QVERIFY(shown.isEmpty());  // hidden: nothing to group yet
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // The signal may already have come while the window was being exposed, and wait() reports only
    // new ones, so the count is looked at first.
    QVERIFY(shown.count() == 1 || shown.wait(kWaitMs));
    GroupedMatrixView* matrix_view = pane.view();
    const auto matrix = matrix_view->matrix();
    QVERIFY(matrix);
    QCOMPARE(matrix->rule_count(), view->rows.size());
    // With no group open there is one row per group, which is why a group's index serves as its
    // row below.
    QCOMPARE(matrix_view->Rows().size(), matrix->groups().groups.size());

    // The front cell has index 0, the index passed to CellRules for the expected positions.
    const rules::MatrixCell& cell = matrix->groups().cells.front();
    const QRect rect = matrix_view->CellRect(static_cast<int>(cell.group), cell.column);
    QVERIFY(matrix_view->viewport()->rect().contains(rect.center()));
    // A MatrixRow with an empty premise means the group's own row.
    QVERIFY(!matrix_view->DescribeCell({cell.group, {}}, cell.column).isEmpty());
    QTest::mouseClick(matrix_view->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(chosen.count(), 1);
    const auto positions = chosen.at(0).at(1).value<std::vector<std::uint32_t>>();
    const auto expected = matrix->CellRules(0);
    QCOMPARE(positions, std::vector<std::uint32_t>(expected.begin(), expected.end()));

    const QRect label = matrix_view->LabelRect(0);
    QTest::mouseDClick(matrix_view->viewport(), Qt::LeftButton, {}, label.center());
    QVERIFY(matrix_view->IsOpen(0));
    const std::size_t premises = matrix->Premises(0).size();
    // Opening adds the premises directly under their group: with 5 groups and 4 premises in the
    // first there would be 9 rows, and row 1 is premise 0 of group 0.
    QCOMPARE(matrix_view->Rows().size(), matrix->groups().groups.size() + premises);
    QCOMPARE(matrix_view->Rows()[1], (MatrixRow{0, 0}));
    // The rectangle from before still fits, because row 0 stays put when rows are added beneath
    // it.
    QTest::mouseDClick(matrix_view->viewport(), Qt::LeftButton, {}, label.center());
    QVERIFY(!matrix_view->IsOpen(0));
    QCOMPARE(matrix_view->Rows().size(), matrix->groups().groups.size());

    // Fewer groups: made again.
    pane.findChild<QSpinBox*>(QStringLiteral("spin_groups"))->setValue(3);
    QVERIFY(shown.wait(kWaitMs));
    // The number set is an upper limit, so fewer groups are accepted too.
    QVERIFY(matrix_view->matrix()->groups().groups.size() <= 3);
  }

  // In the window: a click on a cell leaves exactly that cell's rules in the table, and "Show
  // all" brings the whole view back.
  void windowTableShowsTheCellsRules() {
    const std::string log = quorvel::test_support::ReadFixture("credit_g_disc3_conf_5000.rules");
    quorvel::ui::ExplorerWindow window;
    window.resize(1280, 800);
    window.show();
    window.LoadText(log);
    QVERIFY(quorvel::test_support::WaitIdle(window));
    auto* tabs = quorvel::test_support::Child<QTabWidget>(window, "tabs_views");
    // Watching starts before the tab is switched, since the pane groups only once it is visible.
    QSignalSpy shown(window.matrix(), &GroupedMatrixPane::matrixShown);
    tabs->setCurrentWidget(quorvel::test_support::Child<QWidget>(window, "tab_matrix"));
    QVERIFY(shown.wait(kWaitMs));
    GroupedMatrixView* matrix_view = window.matrix()->view();
    const auto matrix = matrix_view->matrix();
    QCOMPARE(matrix->rule_count(), static_cast<std::size_t>(window.model()->rowCount()));

    // A cell from the middle of the list may lie outside the visible area, hence the scrolling
    // that follows.
    const std::size_t cell_index = matrix->groups().cells.size() / 2;
    const rules::MatrixCell& cell = matrix->groups().cells[cell_index];
    // CellRect moves with the scroll offset. Measured from offset 0, the top of the rectangle can
    // be turned directly into a scroll value.
    matrix_view->verticalScrollBar()->setValue(0);
    const QRect rect = matrix_view->CellRect(static_cast<int>(cell.group), cell.column);
    // Leaves a margin before the cell: a top of 900 scrolls to 700 and puts the cell at 200, while
    // a top under 200 stays at 0.
    matrix_view->verticalScrollBar()->setValue(std::max(0, rect.top() - 200));
    matrix_view->horizontalScrollBar()->setValue(std::max(0, rect.left() - 300));
    // Scrolling has shifted the cell, so its rectangle is asked for again before the click.
    const QRect visible = matrix_view->CellRect(static_cast<int>(cell.group), cell.column);
    QVERIFY(matrix_view->viewport()->rect().contains(visible.center()));
    QTest::mouseClick(matrix_view->viewport(), Qt::LeftButton, {}, visible.center());
    QVERIFY(quorvel::test_support::WaitIdle(window));
    QCOMPARE(static_cast<std::int64_t>(window.model()->rowCount()), cell.rules);
    const rules::RuleTable& table = *window.rule_table();
    std::vector<std::int64_t> shown_rules, cell_rules;
    const auto rows = window.model()->view()->rows;
    // Rule numbers identify rules independently of the view, so the narrowed table and the matrix
    // can be compared by them.
    for (const rules::Row row : rows) shown_rules.push_back(table.rule_number[row]);
    // The window's view is still in table order here, so AllRows gives the list that the matrix
    // positions index.
    std::vector<rules::Row> all_rows = rules::AllRows(table);
    for (const std::uint32_t position : matrix->CellRules(cell_index)) {
      cell_rules.push_back(table.rule_number[all_rows[position]]);
    }
    // Only the shown rules need sorting: the cell's positions ascend, and in table order the rule
    // numbers ascend with them.
    std::sort(shown_rules.begin(), shown_rules.end());
    QCOMPARE(shown_rules, cell_rules);

    auto* link = quorvel::test_support::Child<QLabel>(window, "lbl_chosen");
    // Emits the label's signal directly, which spares the test from finding the link's place
    // inside the text.
    emit link->linkActivated(QStringLiteral("all"));
    QVERIFY(quorvel::test_support::WaitIdle(window));
    QCOMPARE(static_cast<std::size_t>(window.model()->rowCount()), table.size());
  }
};

// Supplies main with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_MAIN(GroupedMatrixTest)
#include "grouped_matrix_test.moc"
