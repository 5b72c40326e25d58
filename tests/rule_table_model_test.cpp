// The explorer's view builder and table model on their own: a small table in, rows and cells
// out, the model under QAbstractItemModelTester.

#include "rule_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "point_raster.h"
#include "rule_formats.h"
#include "rule_table.h"
#include "rule_view.h"

using quorvel::ui::RuleTableModel;
using quorvel::ui::RuleView;
using quorvel::ui::ViewBuilder;
namespace rules = quorvel::rules;

namespace {

// Five rules with distinct counts and lifts; rule 4 lacks a lift.
constexpr const char* kLog =
    " 1. a=1 6 ==> b=1 3    <conf:(0.5)> lift:(1.5)\n"
    " 2. b=1 5 ==> c=1 5    <conf:(1)> lift:(2.5)\n"
    " 3. a=1 c=1 4 ==> b=1 2    <conf:(0.5)> lift:(0.8)\n"
    " 4. c=1 8 ==> a=1 4    <conf:(0.5)>\n"
    " 5. b=1 c=1 4 ==> a=1 1    <conf:(0.25)> lift:(1.1)\n";

std::vector<std::int64_t> RuleNumbers(const rules::RuleTable& table, const RuleView& view) {
  std::vector<std::int64_t> numbers;
  for (const rules::Row row : view.rows) numbers.push_back(table.rule_number[row]);
  return numbers;
}

std::shared_ptr<rules::RuleTable> Table() {
  return std::make_shared<rules::RuleTable>(rules::ParseRuleLog(kLog).table);
}

}  // namespace

class RuleTableModelTest : public QObject {
  Q_OBJECT

 private slots:
  // Each request gives the rules it selects, in its order, with the plot's points and the item
  // chart's counts of exactly those rules.
  void viewBuilderSelectsSortsAndCuts_data() {
    QTest::addColumn<rules::RuleQuery>("request");
    QTest::addColumn<std::vector<std::int64_t>>("rules");
    rules::RuleQuery all;
    QTest::newRow("everything, log order") << all << std::vector<std::int64_t>{1, 2, 3, 4, 5};
    rules::RuleQuery by_lift;
    by_lift.sort = rules::Key::Lift;
    QTest::newRow("by lift, absent last") << by_lift << std::vector<std::int64_t>{2, 1, 5, 3, 4};
    rules::RuleQuery premise_a = by_lift;
    premise_a.filter.has = {"a=1"};
    premise_a.filter.side = rules::Side::Premise;
    QTest::newRow("a=1 in the premise") << premise_a << std::vector<std::int64_t>{1, 3};
    rules::RuleQuery consequence_a = premise_a;
    consequence_a.filter.side = rules::Side::Consequence;
    QTest::newRow("a=1 in the consequence") << consequence_a << std::vector<std::int64_t>{5, 4};
    rules::RuleQuery top = by_lift;
    top.ascending = true;
    top.top = 2;
    QTest::newRow("lowest lift, top 2") << top << std::vector<std::int64_t>{3, 5};
    rules::RuleQuery support;
    support.dataset_size = 10;
    support.filter.min = {{rules::Key::Support, 0.3}};
    support.sort = rules::Key::Count;
    QTest::newRow("support at least 0.3") << support << std::vector<std::int64_t>{2, 4, 1};
  }
  void viewBuilderSelectsSortsAndCuts() {
    QFETCH(rules::RuleQuery, request);
    QFETCH(std::vector<std::int64_t>, rules);
    const auto table = Table();
    ViewBuilder builder(*table);
    builder.PrepareOrder(rules::Key::Lift, false);  // an order made ahead changes nothing
    const std::optional<RuleView> view = builder.Build(request, [] { return false; });
    QVERIFY(view.has_value());
    QCOMPARE(RuleNumbers(*table, *view), rules);
    QCOMPARE(view->total, std::size_t{5});
    QCOMPARE(view->x.size(), rules.size());
    QCOMPARE(view->x_is_support, request.dataset_size.has_value());
    std::size_t held = 0;  // every item counted on the rules shown, either side
    for (const auto& count : view->top_items) held += count.rules;
    std::size_t expected_held = 0;
    for (const rules::Row row : view->rows)
      expected_held += rules::CountItems(*table, {row}, rules::Side::Both).size();
    QCOMPARE(held, expected_held);
  }

  void buildStopsWhenAsked() {
    const auto table = Table();
    ViewBuilder builder(*table);
    QVERIFY(!builder.Build({}, [] { return true; }).has_value());
  }

  // The cells of a row read the table's columns; support follows the view's dataset size.
  void modelShowsTheViewsRows() {
    const auto table = Table();
    ViewBuilder builder(*table);
    rules::RuleQuery request;
    request.sort = rules::Key::Lift;
    request.dataset_size = 10;
    auto view = std::make_shared<const RuleView>(*builder.Build(request, [] { return false; }));
    RuleTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.SetView(table, view);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), int(RuleTableModel::kColumnCount));
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
      return model.data(model.index(row, column), role);
    };
    QCOMPARE(cell(0, RuleTableModel::kRule).toLongLong(), 2);
    QCOMPARE(cell(0, RuleTableModel::kPremise).toString(), QStringLiteral("b=1"));
    QCOMPARE(cell(0, RuleTableModel::kConsequence).toString(), QStringLiteral("c=1"));
    QCOMPARE(cell(0, RuleTableModel::kConsequence, Qt::ToolTipRole).toString(),
             QStringLiteral("c=1"));
    QCOMPARE(cell(0, RuleTableModel::kCount).toLongLong(), 5);
    QCOMPARE(cell(0, RuleTableModel::kSupport).toString(), QStringLiteral("0.5"));
    QCOMPARE(cell(0, RuleTableModel::kCoverage).toString(), QStringLiteral("0.5"));
    QCOMPARE(cell(0, RuleTableModel::kLift).toString(), QStringLiteral("2.5"));
    QCOMPARE(cell(2, RuleTableModel::kPremise).toString(), QStringLiteral("b=1 c=1"));
    QVERIFY(!cell(4, RuleTableModel::kLift).isValid());  // rule 4 has no lift

    // A view without a dataset size leaves support blank; a new view resets the model.
    request.dataset_size.reset();
    request.top = 1;
    model.SetView(table,
                  std::make_shared<const RuleView>(*builder.Build(request, [] { return false; })));
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!cell(0, RuleTableModel::kSupport).isValid());

    // A header click asks for the sort; the model does not sort itself.
    QSignalSpy asked(&model, &RuleTableModel::sortRequested);
    model.sort(RuleTableModel::kConf, Qt::AscendingOrder);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(model.rowCount(), 1);
  }

  // An infinite conviction (a rule of confidence 1) stays out of the plot's ranges and is drawn
  // in the colour of the range's top.
  void infiniteValuesStayOutOfTheRanges() {
    auto read = rules::ReadRuleFile(
        ",antecedents,consequents,antecedent support,consequent support,support,confidence,"
        "lift,leverage,conviction\n"
        "0,frozenset({'a'}),frozenset({'b'}),0.5,0.5,0.5,1.0,2.0,0.25,inf\n"
        "1,frozenset({'b'}),frozenset({'c'}),0.6,0.5,0.3,0.5,1.0,0.0,1.5\n"
        "2,frozenset({'c'}),frozenset({'a'}),0.4,0.5,0.2,0.5,1.0,0.0,1.2\n");
    QVERIFY(std::holds_alternative<rules::RuleFile>(read));
    const rules::RuleTable table = std::move(std::get<rules::RuleFile>(read).table);
    ViewBuilder builder(table);
    quorvel::ui::ViewShape shape;
    shape.colour = rules::Key::Conv;
    const auto view =
        std::make_shared<const RuleView>(*builder.Build({}, shape, [] { return false; }));
    QVERIFY(view->colour_range.found);
    QCOMPARE(float(view->colour_range.lower), 1.2F);  // the view keeps floats
    QCOMPARE(float(view->colour_range.upper), 1.5F);

    quorvel::ui::RasterRequest request;
    request.view = view;
    request.size = QSize(100, 100);
    request.x_scale = 100;  // support 0.5 at x 50
    request.y_offset = 100;
    request.y_scale = -50;  // conf 1 at y 50, 0.5 at y 75
    request.lift_lower = view->colour_range.lower;
    request.lift_upper = view->colour_range.upper;
    quorvel::ui::ColourTable colours;
    for (int i = 0; i < 256; ++i) colours[static_cast<std::size_t>(i)] = qRgb(i, i, i);
    const quorvel::ui::PointRaster raster = quorvel::ui::RasterizePoints(request, colours);
    QCOMPARE(raster.owners[50 * 100 + 50], 0);
    QCOMPARE(raster.image.pixel(50, 50), colours[255]);
    QCOMPARE(raster.image.pixel(20, 75), colours[0]);
  }

  // A rule file without counts (Spark's) leaves the count cells empty and shows the support it
  // states without a dataset size; a measure's long double is cut short in the cell, whole in
  // its tooltip.
  void modelShowsWhatAFileStates() {
    auto read = rules::ReadRuleFile(
        R"({"antecedent":["a"],"consequent":["b"],"confidence":0.7017543859649122,)"
        R"("lift":2,"support":0.43659})"
        "\n");
    QVERIFY(std::holds_alternative<rules::RuleFile>(read));
    const auto table =
        std::make_shared<rules::RuleTable>(std::move(std::get<rules::RuleFile>(read).table));
    ViewBuilder builder(*table);
    auto view = std::make_shared<const RuleView>(*builder.Build({}, [] { return false; }));
    RuleTableModel model;
    model.SetView(table, view);
    const auto cell = [&](int column, int role = Qt::DisplayRole) {
      return model.data(model.index(0, column), role);
    };
    QVERIFY(!cell(RuleTableModel::kCount).isValid());
    QVERIFY(!cell(RuleTableModel::kPremiseCount).isValid());
    QVERIFY(!cell(RuleTableModel::kCoverage).isValid());
    QCOMPARE(cell(RuleTableModel::kSupport).toString(), QStringLiteral("0.4366"));
    QCOMPARE(cell(RuleTableModel::kConf).toString(), QStringLiteral("0.7018"));
    QCOMPARE(cell(RuleTableModel::kConf, Qt::ToolTipRole).toString(),
             QStringLiteral("0.7017543859649122"));
    QCOMPARE(cell(RuleTableModel::kLift).toString(), QStringLiteral("2"));
  }
};

QTEST_MAIN(RuleTableModelTest)
#include "rule_table_model_test.moc"
