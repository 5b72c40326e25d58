// The item graph: its model alone (the edges are the first records of the item pairs, an
// edge's rules lead from its premise item to its consequence item) and its tab in the explorer,
// offscreen (the same edges as `quorvel-cli pairs`, a node click adds the item to the items to
// have, an edge click shows exactly its rules, labels that never overlap).

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>

#include "cli_runner.h"
#include "explorer_test_support.h"
#include "explorer_window.h"
#include "item_graph_layout.h"
#include "item_graph_model.h"
#include "item_graph_panel.h"
#include "item_graph_view.h"
#include "item_pairs.h"
#include "measure_bar.h"
#include "rule_query.h"
#include "rule_table.h"
#include "rule_table_model.h"
#include "test_support.h"

using quorvel::test_support::Child;
using quorvel::test_support::WaitIdle;
using quorvel::ui::ExplorerWindow;
using quorvel::ui::GraphSettings;
using quorvel::ui::ItemGraph;
using quorvel::ui::ItemGraphPanel;
using quorvel::ui::ItemGraphView;
namespace rules = quorvel::rules;
namespace ui = quorvel::ui;

namespace {

constexpr const char* kLiftLog = "credit_g_disc3_lift_slice300.rules";
constexpr int kWaitMs = 20000;

/// a=1 leads to b=1 in two rules and b=1 to a=1 in one: an edge read the wrong way round
/// has the wrong rules. Rule 4 repeats c=1 on its premise side; rule 5 pairs nothing drawn.
constexpr const char* kDirectedLog =
    "1. a=1 10 ==> b=1 8    conf:(0.8) < lift:(1.6)>\n"
    "2. a=1 c=1 6 ==> b=1 5    conf:(0.83) < lift:(1.2)>\n"
    "3. b=1 12 ==> a=1 6    conf:(0.5) < lift:(2.5)>\n"
    "4. c=1 c=1 7 ==> a=1 b=1 4    conf:(0.57) < lift:(1.1)>\n"
    "5. d=1 9 ==> e=1 3    conf:(0.33) < lift:(0.9)>\n";

rules::RuleTable Parse(std::string_view log) {
  return rules::ParseRuleLog(log).table;
}

std::string Name(const ItemGraph& graph, std::uint32_t node) {
  return graph.nodes[node].name;
}

ItemGraph Build(const rules::RuleTable& table, std::vector<rules::Row> rows,
                GraphSettings settings = {}) {
  ui::GraphInput input;
  input.table = &table;
  input.rows = std::move(rows);
  std::optional<ItemGraph> graph = ui::BuildItemGraph(input, settings, [] { return false; });
  if (!graph) qFatal("no graph");
  ui::LayOutItemGraph(*graph);
  return std::move(*graph);
}

/// The edge from premise to consequence, by item names; -1 when the graph has none.
int EdgeOf(const ItemGraph& graph, const std::string& premise, const std::string& consequence) {
  for (std::size_t e = 0; e < graph.edges.size(); ++e) {
    if (Name(graph, graph.edges[e].from) == premise &&
        Name(graph, graph.edges[e].to) == consequence) {
      return static_cast<int>(e);
    }
  }
  return -1;
}

/// The lift-ranked credit-g slice in an explorer on the item graph's tab.
struct GraphWindow {
  ExplorerWindow window;
  ItemGraphPanel* panel;
  ItemGraphView* view;
  explicit GraphWindow(const std::string& log) : panel(nullptr), view(nullptr) {
    window.resize(1280, 800);
    window.show();
    panel = window.item_graph();
    view = panel->view();
    QSignalSpy shown(panel, &ItemGraphPanel::graphShown);
    window.LoadText(log);
    Child<QTabWidget>(window, "tabs_views")->setCurrentWidget(Child<QWidget>(window, "tab_graph"));
    if (!WaitIdle(window) || !QTest::qWaitFor([&] { return shown.count() > 0; }, kWaitMs)) {
      qFatal("no graph shown");
    }
  }
  /// Waits for the view and the graph that an edit asks for.
  bool WaitForGraph(QSignalSpy& shown) {
    return WaitIdle(window) && QTest::qWaitFor([&] { return shown.count() > 0; }, kWaitMs);
  }
};

}  // namespace

class ItemGraphTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // The graph's edges are the first E records of CountItemPairs over the same rules, in its
  // order, whatever order the rows come in from the table's view, and every drawn item is a
  // node.
  void edgesAreTheFirstPairRecords_data() {
    QTest::addColumn<int>("edges");
    QTest::newRow("one") << 1;
    QTest::newRow("ten") << 10;
    QTest::newRow("default") << 150;
    QTest::newRow("more than there are") << 100000;
  }
  void edgesAreTheFirstPairRecords() {
    QFETCH(int, edges);
    const rules::RuleTable table = Parse(quorvel::test_support::ReadFixture(kLiftLog));
    rules::RuleFilter filter;
    filter.min.push_back({rules::Key::Conf, 0.5});
    const std::vector<rules::Row> rows = rules::SelectRows(table, filter);
    QVERIFY(rows.size() > 20 && rows.size() < table.size());
    GraphSettings settings;
    settings.edges = static_cast<std::size_t>(edges);
    const ItemGraph graph = Build(table, rows, settings);

    std::vector<rules::ItemPair> pairs = rules::CountItemPairs(table, rows);
    QCOMPARE(graph.pairs, pairs.size());
    if (pairs.size() > settings.edges) pairs.resize(settings.edges);
    QCOMPARE(graph.edges.size(), pairs.size());
    for (std::size_t e = 0; e < pairs.size(); ++e) {
      QCOMPARE(graph.nodes[graph.edges[e].from].item, pairs[e].premise);
      QCOMPARE(graph.nodes[graph.edges[e].to].item, pairs[e].consequence);
      QCOMPARE(graph.edges[e].rules, pairs[e].rules);
      QCOMPARE(graph.EdgeRules(e).size(), static_cast<std::size_t>(pairs[e].rules));
      // Max lift is the default colour, and what pairs prints as max_lift.
      QCOMPARE(graph.edges[e].colour, pairs[e].max_lift);
    }
    std::vector<rules::ItemId> drawn;
    for (const auto& pair : pairs) drawn.insert(drawn.end(), {pair.premise, pair.consequence});
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    QCOMPARE(graph.nodes.size(), drawn.size());
    for (const auto& node : graph.nodes) {
      QVERIFY(node.x >= 0 && node.x <= 1 && node.y >= 0 && node.y <= 1);
    }
  }

  // An edge's rules are exactly those that hold its premise item in the premise and its
  // consequence item in the consequence; the reverse edge has its own. A node's size is the
  // number of rules holding its item on either side.
  void edgeAndNodeRulesFollowTheDirection() {
    const rules::RuleTable table = Parse(kDirectedLog);
    const ItemGraph graph = Build(table, rules::AllRows(table));
    const int ab = EdgeOf(graph, "a=1", "b=1");
    const int ba = EdgeOf(graph, "b=1", "a=1");
    const int ca = EdgeOf(graph, "c=1", "a=1");
    QVERIFY(ab >= 0 && ba >= 0 && ca >= 0);
    QCOMPARE(graph.EdgeRules(ab), (std::vector<rules::Row>{0, 1}));
    QCOMPARE(graph.EdgeRules(ba), (std::vector<rules::Row>{2}));
    QCOMPARE(graph.EdgeRules(ca), (std::vector<rules::Row>{3}));  // c=1 repeated counts once
    QCOMPARE(graph.edges[ab].rules, 2);
    QCOMPARE(graph.edges[ab].colour, 1.6);  // the largest lift of rules 1 and 2
    QCOMPARE(graph.edges[ba].colour, 2.5);
    QCOMPARE(EdgeOf(graph, "e=1", "d=1"), -1);
    QCOMPARE(graph.nodes[graph.edges[ab].from].rules, 4);  // a=1: rules 1 to 4
    QCOMPARE(graph.nodes[graph.edges[ab].to].rules, 4);    // b=1: rules 1 to 4
    const rules::ItemId b = *table.FindItem("b=1");
    QCOMPARE(ui::RulesHolding(table, rules::AllRows(table), b),
             (std::vector<rules::Row>{0, 1, 2, 3}));

    // The mean and the least lift of a=1 → b=1, and a measure the table lacks (no colour).
    GraphSettings settings;
    settings.aggregate = ui::Aggregate::Mean;
    QCOMPARE(Build(table, rules::AllRows(table), settings).edges[ab].colour, 1.4);
    settings.aggregate = ui::Aggregate::Min;
    QCOMPARE(Build(table, rules::AllRows(table), settings).edges[ab].colour, 1.2);
    settings.colour = rules::Key::Support;
    const ItemGraph no_colour = Build(table, rules::AllRows(table), settings);
    QVERIFY(std::isnan(no_colour.edges[ab].colour));
    QVERIFY(std::isnan(no_colour.colour_min));
  }

  // The tab shows the first E records that `quorvel-cli pairs --top E` prints for the same
  // filters.
  void windowShowsWhatPairsPrints() {
    const std::string log = quorvel::test_support::ReadFixture(kLiftLog);
    GraphWindow graph_window(log);
    QSignalSpy shown(graph_window.panel, &ItemGraphPanel::graphShown);
    Child<QLineEdit>(graph_window.window, "edt_min_conf")->setText("0.5");
    QVERIFY(graph_window.WaitForGraph(shown));
    const ItemGraph& graph = *graph_window.view->graph();
    QCOMPARE(graph.edges.size(), std::size_t{150});
    QVERIFY(graph.pairs > 150);

    QTemporaryDir dir;
    const std::string path = quorvel::test_support::FixturePath(kLiftLog);
    const quorvel::test_support::CliRun cli = quorvel::test_support::RunCli(
        dir.path().toStdString(),
        {"pairs", path, "--min", "conf=0.5", "--top", "150", "--format", "tsv"}, "/dev/null");
    QCOMPARE(cli.exit_code, 0);
    QStringList lines = QString::fromStdString(cli.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst().section('\t', 0, 2),
             QStringLiteral("premise_item\tconsequence_item\trules"));
    QCOMPARE(lines.size(), 150);
    for (int e = 0; e < lines.size(); ++e) {
      const ui::GraphEdge& edge = graph.edges[static_cast<std::size_t>(e)];
      const QString drawn = QStringLiteral("%1\t%2\t%3")
                                .arg(QString::fromStdString(graph.nodes[edge.from].name),
                                     QString::fromStdString(graph.nodes[edge.to].name))
                                .arg(edge.rules);
      QCOMPARE(drawn, lines[e].section('\t', 0, 2));
    }
  }

  // A click on a node adds its item to the items to have; the table then holds the node's
  // rules. A click on an edge shows exactly the rules behind it, until its chip is removed.
  void clicksPickTheRulesBehindNodesAndEdges() {
    GraphWindow graph_window(quorvel::test_support::ReadFixture(kLiftLog));
    ExplorerWindow& window = graph_window.window;
    ItemGraphView* view = graph_window.view;
    const std::shared_ptr<const ItemGraph> graph = view->graph();
    const std::size_t all = static_cast<std::size_t>(window.model()->rowCount());

    // An edge whose middle no node covers.
    std::optional<std::size_t> edge;
    for (std::size_t e = 0; e < graph->edges.size() && !edge; ++e) {
      const auto hit = view->HitAt(view->EdgeMiddle(e));
      if (hit && hit->kind == ItemGraphView::Hit::Kind::Edge && hit->index == e) edge = e;
    }
    QVERIFY(edge);
    QSignalSpy shown(graph_window.panel, &ItemGraphPanel::graphShown);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->EdgeMiddle(*edge).toPoint());
    QVERIFY(graph_window.WaitForGraph(shown));
    const std::vector<rules::Row>& behind = graph->EdgeRules(*edge);
    QCOMPARE(window.measure_bar()->Picked(), std::optional(behind));
    std::vector<rules::Row> shown_rows = window.model()->view()->rows;
    std::sort(shown_rows.begin(), shown_rows.end());
    QCOMPARE(shown_rows, behind);
    // The new graph is of those rules: the clicked edge holds every one of them.
    QCOMPARE(view->graph()->edges.front().rules, static_cast<std::int64_t>(behind.size()));

    shown.clear();
    Child<QPushButton>(window, "btn_picked")->click();
    QVERIFY(graph_window.WaitForGraph(shown));
    QCOMPARE(static_cast<std::size_t>(window.model()->rowCount()), all);

    // A node's centre: the biggest node that no bigger one covers.
    const std::shared_ptr<const ItemGraph> whole = view->graph();
    std::optional<std::size_t> node;
    for (std::size_t n = 0; n < whole->nodes.size() && !node; ++n) {
      const auto hit = view->HitAt(view->NodeCentre(n));
      if (hit && hit->kind == ItemGraphView::Hit::Kind::Node && hit->index == n) node = n;
    }
    QVERIFY(node);
    shown.clear();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->NodeCentre(*node).toPoint());
    const QString item = QString::fromStdString(whole->nodes[*node].name);
    QCOMPARE(Child<QLineEdit>(window, "edt_have")->text(), item);
    QVERIFY(graph_window.WaitForGraph(shown));
    QCOMPARE(window.model()->rowCount(), static_cast<int>(whole->nodes[*node].rules));
  }

  // Labels are drawn for the biggest nodes only as far as they do not overlap, at the size the
  // README's screenshot has, and on a small tab.
  void labelsNeverOverlap() {
    GraphWindow graph_window(quorvel::test_support::ReadFixture(kLiftLog));
    for (const QSize size : {QSize(1280, 800), QSize(700, 450)}) {
      graph_window.window.resize(size);
      QTest::qWait(50);  // the layout follows the new size
      graph_window.view->grab();
      const auto& labels = graph_window.view->Labels();
      QVERIFY(!labels.empty());
      for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
          QVERIFY(!labels[i].second.intersects(labels[j].second));
        }
      }
      // The biggest node is always labelled.
      const auto& nodes = graph_window.view->graph()->nodes;
      const auto biggest =
          std::max_element(nodes.begin(), nodes.end(),
                           [](const auto& a, const auto& b) { return a.rules < b.rules; });
      QVERIFY(std::any_of(labels.begin(), labels.end(), [&](const auto& label) {
        return nodes[label.first].rules == biggest->rules;
      }));
    }
  }
};

QTEST_MAIN(ItemGraphTest)
#include "item_graph_test.moc"
