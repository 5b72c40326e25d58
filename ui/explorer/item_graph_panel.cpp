/*
 * Connects the graph's controls, the background job and the painted view. A new rule view or a
 * changed control marks the graph stale and calls Request, which posts a job only while the panel
 * is visible; otherwise showEvent calls it again later. The job builds the graph and lays it out,
 * and its completion callback hands the result to Show, which sets the status text, gives the
 * graph to the view and signals it. Clicks come back from the view as node or edge indices and
 * leave as item names or rows.
 */
#include "item_graph_panel.h"

#include <QComboBox>
#include <QSpinBox>
#include <algorithm>

#include "explorer_status.h"
#include "item_graph_layout.h"
#include "item_graph_view.h"
#include "ui_item_graph_panel.h"

namespace quorvel::ui {

using rules::Key;

ItemGraphPanel::ItemGraphPanel(ExplorerJobs& jobs, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<::Ui::ItemGraphPanel>()), jobs_(jobs) {
  ui_->setupUi(this);
  // Each entry carries its enum value as data, which Settings casts back, so the order of the
  // entries is free.
  ui_->cmb_graph_aggregate->addItem(tr("max"), static_cast<int>(Aggregate::Max));
  ui_->cmb_graph_aggregate->addItem(tr("mean"), static_cast<int>(Aggregate::Mean));
  ui_->cmb_graph_aggregate->addItem(tr("min"), static_cast<int>(Aggregate::Min));
  for (const std::string_view name : rules::KeyNames()) {
    const Key key = *rules::KeyFromName(name);
    if (key != Key::Rule) ui_->cmb_graph_colour->addItem(FromBytes(name), static_cast<int>(key));
  }
  // Lift is chosen before the signals are connected below, so this does not count as a change.
  ui_->cmb_graph_colour->setCurrentIndex(
      ui_->cmb_graph_colour->findData(static_cast<int>(Key::Lift)));
  const auto changed = [this] {
    stale_ = true;
    Request();
  };
  connect(ui_->spin_graph_edges, &QSpinBox::valueChanged, this, changed);
  connect(ui_->cmb_graph_aggregate, &QComboBox::currentIndexChanged, this, changed);
  connect(ui_->cmb_graph_colour, &QComboBox::currentIndexChanged, this, changed);
  connect(ui_->view_graph, &ItemGraphView::nodeClicked, this, [this](std::size_t node) {
    if (const auto& graph = ui_->view_graph->graph()) {
      emit itemClicked(FromBytes(graph->nodes[node].name));
    }
  });
  connect(ui_->view_graph, &ItemGraphView::edgeClicked, this, &ItemGraphPanel::PickEdge);
}

ItemGraphPanel::~ItemGraphPanel() = default;

ItemGraphView* ItemGraphPanel::view() const {
  return ui_->view_graph;
}

GraphSettings ItemGraphPanel::Settings() const {
  GraphSettings settings;
  settings.edges = static_cast<std::size_t>(ui_->spin_graph_edges->value());
  settings.colour = static_cast<Key>(ui_->cmb_graph_colour->currentData().toInt());
  settings.aggregate = static_cast<Aggregate>(ui_->cmb_graph_aggregate->currentData().toInt());
  return settings;
}

void ItemGraphPanel::SetView(std::shared_ptr<rules::RuleTable> table,
                             std::shared_ptr<const RuleView> view, const rules::RuleQuery& query) {
  table_ = std::move(table);
  view_ = std::move(view);
  query_ = query;
  // The view went without a dataset size below a rule's count; its measures do too.
  query_.dataset_size = view_ ? view_->dataset_size : std::nullopt;
  stale_ = true;
  Request();
}

void ItemGraphPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Request();
}

void ItemGraphPanel::Request() {
  // A hidden panel keeps stale_ set, so showEvent can still post; without a table or a view there
  // is nothing to draw.
  if (!stale_ || !view_ || !table_ || !isVisible()) return;
  // Cleared before posting, so a change made while the job runs sets it again and posts a new one.
  stale_ = false;
  ui_->lbl_graph_status->setText(tr("Drawing…"));
  // Shared by the two lambdas: the job fills it and the callback reads it. It stays null when the
  // job returns early.
  auto built = std::make_shared<std::shared_ptr<const ItemGraph>>();
  // The job works on captured copies and shared pointers, since the members may be replaced while
  // it runs.
  jobs_.PostGraph(
      this,
      [rules = jobs_.rules(), table = table_, view = view_, query = query_, settings = Settings(),
       built](std::stop_token stop) {
        // Rules read since belong to another table: a view of those is on its way.
        if (!rules->builder || rules->table != table) return;
        GraphInput input;
        input.table = table.get();
        // In table order, as the command line counts them, whatever order the table shows: by
        // a flag per rule of the table, linear where a sort of a million rows is not.
        if (std::is_sorted(view->rows.begin(), view->rows.end())) {
          input.rows = view->rows;
        } else {
          // Rows 7, 2, 5 set three flags and come out as 2, 5, 7. The row number is the index, so
          // each must be below the table's size.
          std::vector<bool> shown(table->size());
          for (const rules::Row row : view->rows) shown[row] = true;
          input.rows.reserve(view->rows.size());
          for (rules::Row row = 0; row < shown.size(); ++row) {
            if (shown[row]) input.rows.push_back(row);
          }
        }
        input.dataset_size = query.dataset_size;
        input.pair_measures = rules->builder->MeasuresFor(query, {});
        input.colour_measures =
            rules->builder->MeasuresFor(query, std::span<const Key>(&settings.colour, 1));
        std::optional<ItemGraph> graph =
            BuildItemGraph(input, settings, [&stop] { return stop.stop_requested(); });
        // The layout takes no stop request, so this is the last chance to skip its cost.
        if (!graph || stop.stop_requested()) return;
        LayOutItemGraph(*graph);
        *built = std::make_shared<const ItemGraph>(std::move(*graph));
      },
      [this, built](const JobOutcome& outcome) {
        if (outcome.kind == JobOutcome::Kind::kFailed) {
          ui_->lbl_graph_status->setText(outcome.message);
          return;
        }
        // Null when the job ended early; the graph on screen then stays.
        if (*built) Show(std::move(*built));
      });
}

void ItemGraphPanel::Show(std::shared_ptr<const ItemGraph> graph) {
  // Short: the tab shares the window's width with the table.
  ui_->lbl_graph_status->setText(
      graph->edges.size() < graph->pairs
          ? tr("%1 of %2 item pairs").arg(Grouped(graph->edges.size()), Grouped(graph->pairs))
          : Counted(graph->pairs, tr("item pair"), tr("item pairs")));
  ui_->lbl_graph_status->setToolTip(
      tr("The graph draws the item pairs with the most rules, and their items"));
  // The pointer is moved away here, so the texts above have to read the graph first.
  ui_->view_graph->SetGraph(std::move(graph));
  emit graphShown();
}

void ItemGraphPanel::PickEdge(std::size_t edge) {
  const auto& graph = ui_->view_graph->graph();
  if (!graph) return;
  const GraphEdge& e = graph->edges[edge];
  emit rulesPicked(
      tr("%1 → %2: %3")
          .arg(FromBytes(graph->nodes[e.from].name), FromBytes(graph->nodes[e.to].name),
               RuleCount(static_cast<std::size_t>(e.rules))),
      graph->EdgeRules(edge));
}

}  // namespace quorvel::ui
