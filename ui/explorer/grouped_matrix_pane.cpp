/*
 * Keeps a matrix of the current rules on screen and remakes it through a job when it no longer
 * matches. A new source, the pane being shown and a settled spin box all lead to Regroup, which
 * posts the job only if the pane is visible and the matrix is out of date. source_ is the view
 * wanted, grouped_ the one the matrix on screen stands for. Clicks go the other way: ChooseCell
 * turns a cell into positions and emits them with grouped_, whose rows they index.
 */
#include "grouped_matrix_pane.h"

#include <QLabel>
#include <QSpinBox>
#include <QTimer>

#include "explorer_status.h"
#include "ui_grouped_matrix_pane.h"

namespace quorvel::ui {

namespace {
/// Quiet time after the last step of a spin box before the matrix is made again.
constexpr int kSettleMs = 250;
}  // namespace

GroupedMatrixPane::GroupedMatrixPane(ExplorerJobs& jobs, QWidget* parent)
    : QWidget(parent),
      jobs_(jobs),
      ui_(std::make_unique<::Ui::GroupedMatrixPane>()),
      settle_(new QTimer(this)) {
  ui_->setupUi(this);
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMs);
  connect(settle_, &QTimer::timeout, this, &GroupedMatrixPane::Regroup);
  for (QSpinBox* spin : {ui_->spin_groups, ui_->spin_columns}) {
    // Starting a running timer restarts it, so a run of quick steps ends in one Regroup.
    connect(spin, &QSpinBox::valueChanged, settle_, qOverload<>(&QTimer::start));
  }
  connect(ui_->view_matrix, &GroupedMatrixView::cellClicked, this, &GroupedMatrixPane::ChooseCell);
  connect(ui_->lbl_chosen, &QLabel::linkActivated, this, [this] {
    ui_->view_matrix->MarkCell(std::nullopt);
    emit allRulesAsked();
  });
}

// Defined here, where the form's full type is included, which the unique_ptr needs to delete it.
GroupedMatrixPane::~GroupedMatrixPane() = default;

GroupedMatrixView* GroupedMatrixPane::view() const {
  return ui_->view_matrix;
}

rules::GroupingOptions GroupedMatrixPane::Options() const {
  rules::GroupingOptions options;
  options.groups = static_cast<std::size_t>(ui_->spin_groups->value());
  options.columns = static_cast<std::size_t>(ui_->spin_columns->value());
  return options;
}

void GroupedMatrixPane::SetSource(std::shared_ptr<rules::RuleTable> table,
                                  std::shared_ptr<const RuleView> view) {
  // The mark and its text go even when the matrix itself stays.
  ui_->view_matrix->MarkCell(std::nullopt);
  ShowChosen({});
  // The same rules in the same order (the whole view back after a cell's rules): the matrix
  // shown holds, its open groups stay open.
  const bool same = grouped_ && view && table == table_ && view->rows == grouped_->rows;
  table_ = std::move(table);
  source_ = std::move(view);
  // Regroup compares views by pointer, so without this an equal view in a new object would be
  // grouped again.
  if (same) grouped_ = source_;
  Regroup();
}

// The matrix on screen and grouped_ stay; only the job is given up, and busy_ is cleared here
// without waiting for its outcome.
void GroupedMatrixPane::Outdate() {
  jobs_.DropMatrix();
  busy_ = false;
}

void GroupedMatrixPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Regroup does nothing while the pane is hidden, so changes from that time are caught up with
  // here.
  Regroup();
}

void GroupedMatrixPane::Regroup() {
  // The spin boxes are read now, so a timeout still pending would only repeat this call.
  settle_->stop();
  const rules::GroupingOptions options = Options();
  // Tells of the finished matrix only: grouped_ and its options change when a job completes, not
  // when it is posted.
  const bool shown = grouped_ == source_ && grouped_options_.groups == options.groups &&
                     grouped_options_.columns == options.columns;
  if (!source_ || !table_ || shown || !isVisible()) return;
  busy_ = true;
  ui_->lbl_matrix_status->setText(tr("Grouping…"));
  // A slot both callbacks share: the job fills it and the outcome handler reads it. It stays empty
  // when Build was stopped.
  auto made = std::make_shared<std::shared_ptr<const GroupedMatrix>>();
  jobs_.PostMatrix(
      this,
      [table = table_, source = source_, options, made](std::stop_token stop) {
        // Works on captured pointers, which keep the table and the view alive even if SetSource
        // replaces the members meanwhile.
        auto matrix = GroupedMatrix::Build(*table, source->rows, options, nullptr,
                                           [&stop] { return stop.stop_requested(); });
        if (matrix) *made = std::make_shared<const GroupedMatrix>(std::move(*matrix));
      },
      [this, made, source = source_, options](const JobOutcome& outcome) {
        busy_ = false;
        if (outcome.kind == JobOutcome::Kind::kFailed) {
          ui_->lbl_matrix_status->setText(
              tr("The rules could not be grouped: %1").arg(outcome.message));
          return;
        }
        if (outcome.kind != JobOutcome::Kind::kCompleted || !*made) return;
        // The view the job was given, not source_, which may be newer by now; the next Regroup
        // then sees the difference.
        grouped_ = source;
        grouped_options_ = options;
        ShowMatrix(*made);
      });
}

void GroupedMatrixPane::ShowMatrix(std::shared_ptr<const GroupedMatrix> matrix) {
  const rules::PremiseGroups& groups = matrix->groups();
  ui_->lbl_matrix_status->setText(
      tr("%1 of %2 · %3 · %4")
          .arg(Counted(groups.groups.size(), tr("group"), tr("groups")),
               Counted(matrix->premise_count(), tr("premise"), tr("premises")),
               Counted(groups.columns.size(), tr("column"), tr("columns")),
               RuleCount(matrix->rule_count())));
  // Moved last, since groups refers into the matrix and the status text is made from it.
  ui_->view_matrix->SetMatrix(std::move(matrix), table_);
  emit matrixShown();
}

void GroupedMatrixPane::ChooseCell(const MatrixRow& row, int column) {
  GroupedMatrixView* view = ui_->view_matrix;
  if (!grouped_ || column < 0) return;
  std::vector<std::uint32_t> positions = view->RulesOf(row, static_cast<std::size_t>(column));
  if (positions.empty()) return;
  QString premise = view->RowLabel(row);
  if (!row.premise) premise = premise.mid(2);  // without the open/closed sign
  const QString column_label =
      FromBytes(view->matrix()->column_labels()[static_cast<std::size_t>(column)]);
  // The label shows rich text, so item names are escaped; a "<" in one would otherwise be read as
  // markup.
  ShowChosen(
      tr("The table shows the %1 of %2 ==> %3 · <a href=\"all\">Show all</a>")
          .arg(RuleCount(positions.size()), premise.toHtmlEscaped(), column_label.toHtmlEscaped()));
  emit rulesChosen(grouped_, std::move(positions));
}

// An empty text brings back the hint.
void GroupedMatrixPane::ShowChosen(const QString& text) {
  ui_->lbl_chosen->setText(
      text.isEmpty()
          ? tr("Click a balloon to list its rules in the table; double click a row to open its "
               "group into its premises.")
          : text);
}

}  // namespace quorvel::ui
