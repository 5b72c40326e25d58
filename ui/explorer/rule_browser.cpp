/*
 * Reads the filter widgets into a RuleQuery, posts it to the worker and spreads the finished view
 * over the table model, the plots and the labels. An edit of a filter widget is passed on as
 * edited; RequestView and ShowParsed start PostView, whose callback ends in ShowView. table_ and
 * view_ are replaced together, because a view's rows are indexes into its table. whole_ keeps the
 * last view of the filters, the only one ShowPart picks from. While comparing_ is set, a new view
 * is kept and given to the model, but the plots get it only in SetComparing(false).
 */
#include "rule_browser.h"

#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <algorithm>
#include <array>
#include <functional>

#include "item_bar_chart.h"
#include "measure_bar.h"
#include "rule_table_model.h"
#include "rule_writers.h"
#include "scatter_plot.h"
#include "ui_explorer_window.h"

namespace quorvel::ui {

using rules::Key;
using rules::Row;

namespace {

const QString kMarked = QStringLiteral("QLineEdit { background: #ffd8d8; }");

// The two fields that bound one key. The pointers are borrowed from the window's form.
struct BoundFields {
  Key key;
  QLineEdit* min;
  QLineEdit* max;
};

// The one list of bound fields: connecting, reading, clearing and disabling them all loop over it,
// so an entry added here takes part in all four.
std::vector<BoundFields> Bounds(const ::Ui::ExplorerWindow& ui) {
  return {{Key::Conf, ui.edt_min_conf, ui.edt_max_conf},
          {Key::Lift, ui.edt_min_lift, ui.edt_max_lift},
          {Key::Lev, ui.edt_min_lev, ui.edt_max_lev},
          {Key::Conv, ui.edt_min_conv, ui.edt_max_conv},
          {Key::Support, ui.edt_min_support, ui.edt_max_support},
          {Key::Coverage, ui.edt_min_coverage, ui.edt_max_coverage},
          {Key::Count, ui.edt_min_count, ui.edt_max_count},
          {Key::PremiseCount, ui.edt_min_premise_count, ui.edt_max_premise_count}};
}

std::vector<std::string> ItemList(const QLineEdit* edit) {
  return SplitItemList(edit->text().toStdString());
}

/// A bound field's number; nothing when it is empty. Marks a field that holds no number.
std::optional<double> FieldNumber(QLineEdit* edit) {
  const QString text = edit->text().trimmed();
  bool ok = text.isEmpty();
  double value = 0;
  if (!text.isEmpty()) {
    // The C locale goes first, so a point is a decimal point whatever the user's locale: 1.234
    // stays 1.234 even where a point groups thousands. 0,5 fails here and is then read as 0.5
    // under a user's locale with a decimal comma.
    value = QLocale::c().toDouble(text, &ok);
    if (!ok) value = QLocale().toDouble(text, &ok);
  }
  // An empty field counts as good, so emptying it also takes off an earlier mark. Setting the
  // style leaves the text alone, so no textChanged follows from it.
  edit->setStyleSheet(ok ? QString() : kMarked);
  if (text.isEmpty() || !ok) return std::nullopt;
  return value;
}

/// The dataset size field's size; nothing when it is empty. Marks a field that holds no size.
std::optional<std::int64_t> DatasetSize(QLineEdit* edit) {
  const QString text = edit->text().trimmed();
  bool ok = false;
  const qlonglong size = text.toLongLong(&ok);
  // Only a whole number above zero is a size: 0, -5 and 1e3 are marked and give nothing.
  edit->setStyleSheet(text.isEmpty() || (ok && size > 0) ? QString() : kMarked);
  if (ok && size > 0) return size;
  return std::nullopt;
}

/// Why the view goes without a dataset size below a rule's count (or premise count), naming
/// the rule; empty when the size is large enough.
QString TooSmall(const rules::RuleTable& table, std::int64_t size) {
  const auto above = rules::FindCountAboveSize(table, size);
  if (!above) return {};
  const QString text =
      above->premise
          ? QObject::tr("The dataset size %1 is smaller than the premise count %2 of rule %3")
          : QObject::tr("The dataset size %1 is smaller than the count %2 of rule %3");
  // The user is told the rule's rule_number; above->row is only its index in the table.
  return text.arg(size).arg(above->count).arg(table.rule_number[above->row]);
}

}  // namespace

RuleBrowser::RuleBrowser(QMainWindow* window, ::Ui::ExplorerWindow& ui, MeasureBar* measure_bar,
                         const StatusLabels& labels, ExplorerJobs& jobs)
    : ExplorerMode(window, ui, labels, jobs),
      measure_bar_(measure_bar),
      model_(new RuleTableModel(this)) {
  ConnectFilterBar();
}

QAbstractTableModel* RuleBrowser::Model() const {
  return model_;
}

bool RuleBrowser::SortsAscendingFirst(int column) const {
  return column == RuleTableModel::kRule;
}

bool RuleBrowser::IsItemColumn(int column) const {
  return column == RuleTableModel::kPremise || column == RuleTableModel::kConsequence;
}

void RuleBrowser::ConnectFilterBar() {
  // textChanged also fires when code sets a text, not just when the user types. That is why
  // ShowParsed blocks signals while it fills the dataset size field.
  for (QLineEdit* edit : {ui_.edt_have, ui_.edt_exclude, ui_.edt_dataset}) {
    connect(edit, &QLineEdit::textChanged, this, &RuleBrowser::edited);
  }
  for (const BoundFields& bound : Bounds(ui_)) {
    connect(bound.min, &QLineEdit::textChanged, this, &RuleBrowser::edited);
    connect(bound.max, &QLineEdit::textChanged, this, &RuleBrowser::edited);
  }
  connect(ui_.cmb_side, &QComboBox::currentIndexChanged, this, &RuleBrowser::edited);
  connect(ui_.cmb_match, &QComboBox::currentIndexChanged, this, &RuleBrowser::edited);
  connect(ui_.spin_top, &QSpinBox::valueChanged, this, &RuleBrowser::edited);
  connect(ui_.chk_redundant, &QCheckBox::toggled, this, &RuleBrowser::edited);
  connect(measure_bar_, &MeasureBar::changed, this, &RuleBrowser::edited);
}

// RuleComparer reads these tests and Top() too, so a change here also changes which records a
// comparison shows.
rules::RuleFilter RuleBrowser::ItemTests() const {
  rules::RuleFilter filter;
  filter.has = ItemList(ui_.edt_have);
  filter.exclude = ItemList(ui_.edt_exclude);
  // The array's order has to follow the entries of the combo box: index 2 gives Side::Consequence.
  // currentIndex() is -1 when nothing is selected, which max turns into 0, so Side::Both. The
  // match below works the same way and falls back to Match::Any.
  filter.side = std::array{rules::Side::Both, rules::Side::Premise,
                           rules::Side::Consequence}[std::max(ui_.cmb_side->currentIndex(), 0)];
  filter.match = std::array{rules::Match::Any, rules::Match::All, rules::Match::Only,
                            rules::Match::Partial}[std::max(ui_.cmb_match->currentIndex(), 0)];
  return filter;
}

std::optional<std::size_t> RuleBrowser::Top() const {
  // 0 in the spin box stands for no limit.
  if (ui_.spin_top->value() > 0) return static_cast<std::size_t>(ui_.spin_top->value());
  return std::nullopt;
}

// Though const, this has a visible effect: FieldNumber and DatasetSize set or clear the marks of
// the fields as they read them.
rules::RuleQuery RuleBrowser::CurrentRequest() const {
  rules::RuleQuery request;
  rules::RuleFilter& filter = request.filter;
  filter = ItemTests();
  for (const BoundFields& bound : Bounds(ui_)) {
    // An empty or unreadable field adds no bound, so a typing error is marked while the other
    // tests still apply.
    if (const auto value = FieldNumber(bound.min)) filter.min.push_back({bound.key, *value});
    if (const auto value = FieldNumber(bound.max)) filter.max.push_back({bound.key, *value});
  }
  filter.prune_redundant = ui_.chk_redundant->isChecked();
  request.dataset_size = DatasetSize(ui_.edt_dataset);
  // The measure bar gets a request that already holds the filter bar's tests and the dataset size;
  // the sort and the top N are set after it.
  measure_bar_->Apply(request);
  // Without a chosen column the request keeps its default sort.
  if (sort_.column) {
    request.sort = model_->SortKey(*sort_.column);
    request.ascending = sort_.order == Qt::AscendingOrder;
  }
  request.top = Top();
  return request;
}

void RuleBrowser::ShowParsed(const ParseResult& parsed) {
  parsed_ = parsed;
  labels_.bad_lines->setVisible(parsed_.bad_lines > 0);
  {
    // The dataset size belongs to the log: its "Instances:" line, else the size its counts and
    // printed measures imply, else nothing.
    const QSignalBlocker block(ui_.edt_dataset);
    // With its signals on, the field would emit edited here, before the picked rules are cleared.
    // The blocker ends with its scope, so later edits by the user count again.
    ui_.edt_dataset->setText(parsed.instances ? QString::number(*parsed.instances) : QString());
  }
  {
    // Rules picked on a plot are rows of the rules shown before.
    const QSignalBlocker block(measure_bar_);
    measure_bar_->ClearPicked();
  }
  ShowStatus(window_, tr("Filtering…"));
  // Comes after both blocks, since CurrentRequest reads the dataset size just filled in and the
  // measure bar without its picked rules.
  PostView(CurrentRequest());
  PrepareOrders();
}

void RuleBrowser::PrepareOrders() {
  // While the user only looks, the worker sorts the table by each column, largest first; a
  // header click then only picks the shown rules out of the order. Once the user asks for
  // something, the rest is left for when a click needs it.
  jobs_.PostAhead(this, [rules = jobs_.rules()](std::stop_token stop) {
    for (const Key key :
         {Key::Conf, Key::Lift, Key::Support, Key::Count, Key::Coverage, Key::PremiseCount,
          Key::Lev, Key::Conv, Key::PremiseSize, Key::ConsequenceSize}) {
      // Tested before each key, so a stop waits for one sort at most, and the orders already made
      // are left in the builder.
      if (stop.stop_requested() || !rules->builder) return;
      rules->builder->PrepareOrder(key, false);
    }
  });
}

void RuleBrowser::RequestView() {
  PostView(CurrentRequest());
}

void RuleBrowser::PostView(const rules::RuleQuery& request) {
  // Both boxes are shared by the job and its callback: the job fills them on the worker, and the
  // callback reads them once the job is over. The table is taken inside the job, so it is the one
  // the view was built from.
  auto table = std::make_shared<std::shared_ptr<rules::RuleTable>>();
  auto too_small = std::make_shared<QString>();
  PostViewJob<RuleView>(
      [rules = jobs_.rules(), query = request, shape = measure_bar_->Shape(), table,
       too_small](const std::function<bool()>& stop) mutable -> std::optional<RuleView> {
        if (!rules->builder) return std::nullopt;
        *table = rules->table;
        // A dataset smaller than a rule's count would give a support above 1: the view goes
        // without it, and the user hears which rule.
        if (query.dataset_size) *too_small = TooSmall(*rules->table, *query.dataset_size);
        // With a size of 1000 and a rule counted 1200 times the support would be 1.2. Only the
        // job's copy of the query loses the size; the field keeps the user's text.
        if (!too_small->isEmpty()) query.dataset_size.reset();
        return rules->builder->Build(query, shape, stop);
      },
      [this, table, too_small](std::shared_ptr<const RuleView> view) {
        // Set before ShowView, which announces the view at its end, so that ShowsPart() is already
        // right by then. whole_ takes its share of the view before the pointer is moved away.
        if (view) {
          shows_part_ = false;
          whole_ = view;
        }
        ShowView(*table, std::move(view));
        // Has to follow ShowView: when that asks FiltersOn, the dataset size field is read again
        // and DatasetSize takes the mark off a number above zero. In the other order the mark set
        // here could be lost.
        ShowTooSmall(*too_small);
      });
}

// whole_ stays as it is, so while one part is shown another can still be picked from the same
// whole view.
void RuleBrowser::ShowPart(std::shared_ptr<const RuleView> source,
                           std::vector<std::uint32_t> positions) {
  // Positions are into the last view of the filters: of another they would pick other rules.
  if (!table_ || !source || source != whole_ || comparing_) return;
  ShowStatus(window_, tr("Picking the rules of the cell…"));
  PostViewJob<RuleView>(
      [table = table_, source, positions = std::move(positions)](const std::function<bool()>&)
          -> std::optional<RuleView> { return SubView(*table, *source, positions); },
      [this, table = table_](std::shared_ptr<const RuleView> view) {
        if (!view) return;
        shows_part_ = true;
        ShowView(table, std::move(view));
      });
}

void RuleBrowser::ShowTooSmall(const QString& message) {
  // An empty message is set as well, which removes the tooltip of an earlier warning.
  ui_.edt_dataset->setToolTip(message);
  if (message.isEmpty()) return;
  ui_.edt_dataset->setStyleSheet(kMarked);
  ShowStatus(window_, message);
}

void RuleBrowser::ShowView(std::shared_ptr<rules::RuleTable> table,
                           std::shared_ptr<const RuleView> view) {
  // Without a view or a table, what is shown stays.
  if (!view || !table) return;
  table_ = std::move(table);
  view_ = std::move(view);
  model_->SetView(table_, view_);
  ui_.btn_compare->setEnabled(true);
  // A view of the rules asked for before a comparison began waits for its end.
  if (comparing_) return;
  ui_.plot_scatter->SetView(view_);
  ui_.plot_items->SetView(*table_, *view_);
  ui_.btn_export->setEnabled(true);
  ShowCount();
  labels_.size->setText(DatasetSizeText(view_->dataset_size, parsed_));
  // The filters stay the user's, but it is told when they hide rules.
  labels_.filters->setVisible(view_->rows.size() < view_->total && FiltersOn());
  // Comes last, when the model, the plots and the labels already show the new view.
  AnnounceView();
}

void RuleBrowser::ShowCount() {
  QString count = tr("%1 of %2").arg(Grouped(view_->rows.size()), RuleCount(view_->total));
  if (parsed_.bad_lines > 0) {
    count += tr(" (%1 not read as rules)").arg(Counted(parsed_.bad_lines, tr("line"), tr("lines")));
  }
  labels_.count->setText(count);
}

// Have, Exclude, the side, the match and the top N stay enabled, because the comparison's records
// are chosen by them too.
void RuleBrowser::SetComparing(bool comparing) {
  comparing_ = comparing;
  // The bounds, the dataset size and the redundancy test are about one file's rules.
  for (const BoundFields& bound : Bounds(ui_)) {
    bound.min->setEnabled(!comparing);
    bound.max->setEnabled(!comparing);
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{ui_.edt_dataset, ui_.chk_redundant,
                                                         measure_bar_, labels_.size}) {
    widget->setEnabled(!comparing);
  }
  if (comparing) {
    labels_.filters->hide();
  } else if (view_) {
    // The comparison drew its own points and items on these plots. view_ may be newer than the
    // view they showed before, as ShowView keeps storing views during a comparison.
    ui_.plot_scatter->SetView(view_);
    ui_.plot_items->SetView(*table_, *view_);
  }
}

bool RuleBrowser::FiltersOn() const {
  // The sort and the dataset size lie outside query.filter, so they don't count as filters, while
  // a top N does. Building the request also renews the marks of the fields.
  const rules::RuleQuery query = CurrentRequest();
  return query.filter != rules::RuleFilter{} || query.top.has_value();
}

void RuleBrowser::ClearFilters() {
  // Signals are not blocked here, so each widget whose value changes emits its own edited.
  for (QLineEdit* edit : {ui_.edt_have, ui_.edt_exclude}) edit->clear();
  for (const BoundFields& bound : Bounds(ui_)) {
    bound.min->clear();
    bound.max->clear();
  }
  ui_.cmb_match->setCurrentIndex(0);
  ui_.cmb_side->setCurrentIndex(0);
  ui_.spin_top->setValue(0);
  ui_.chk_redundant->setChecked(false);
  measure_bar_->ClearFilters();
}

void RuleBrowser::SelectRegion(double x_min, double x_max, double y_min, double y_max) {
  // The keys of the shown view's axes go along with the bounds, which would mean nothing without
  // them.
  if (view_ && !comparing_)
    measure_bar_->SetRegion({view_->x_key, view_->y_key, x_min, x_max, y_min, y_max});
}

void RuleBrowser::AddHaveItem(const QString& item) {
  std::vector<std::string> have = ItemList(ui_.edt_have);
  // Compares whole items of the split list, so an item already asked for is not added twice, while
  // one that is merely part of a longer name is. With "bread" in the field, adding milk gives
  // "bread, milk".
  if (std::find(have.begin(), have.end(), item.toStdString()) != have.end()) return;
  QString text = ui_.edt_have->text().trimmed();
  if (!text.isEmpty()) text += QStringLiteral(", ");
  ui_.edt_have->setText(text + item);
}

QString RuleBrowser::DescribePoint(qint64 position) const {
  // position counts the rows of the view; the row found there is the index into the table.
  if (!view_ || position < 0 || static_cast<std::size_t>(position) >= view_->rows.size()) return {};
  return DescribeRule(view_->rows[static_cast<std::size_t>(position)]);
}

QString RuleBrowser::DescribeRule(Row row) const {
  const rules::RuleTable& t = *table_;
  // Both item lists go into one arg call, so a "%3" inside a premise's name is not taken for the
  // place of the consequence.
  QString text = tr("rule %1: %2 ==> %3")
                     .arg(t.rule_number[row])
                     .arg(ItemNames(t, t.Premise(row)), ItemNames(t, t.Consequence(row)));
  QStringList measures;
  for (const rules::Measure measure :
       {rules::Measure::Conf, rules::Measure::Lift, rules::Measure::Lev, rules::Measure::Conv}) {
    if (const auto value = t.MeasureOf(row, measure)) {
      measures << FromBytes(rules::MeasureName(measure)) + QLatin1Char(' ') +
                      FromBytes(rules::FormatNumber(*value));
    }
  }
  // Uses the size the view was built with, not the field's text, so a size dropped as too small is
  // not used here either. Four significant digits are shown: 0.123456 becomes 0.1235.
  if (const auto support = t.Support(row, view_->dataset_size)) {
    measures << tr("support %1").arg(*support, 0, 'g', 4);
  }
  if (const auto count = t.Count(row)) measures << tr("count %1").arg(*count);
  return text + QLatin1Char('\n') + measures.join(QStringLiteral(", "));
}

}  // namespace quorvel::ui
