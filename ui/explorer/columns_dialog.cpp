/*
 * Fills a list with one checkable entry for each measure on offer and reads the ticked ones back.
 * The constructor stores the key itself in each entry, and Chosen walks the entries from top to
 * bottom, so the answer follows the order of Choices, not that of the keys passed in. A key passed
 * in that is not on offer gets no entry and so is missing from the answer.
 */
#include "columns_dialog.h"

#include <QListWidgetItem>
#include <algorithm>

#include "ui_columns_dialog.h"

namespace quorvel::ui {

namespace {
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

std::vector<rules::Key> ColumnsDialog::Choices(bool holdout) {
  std::vector<rules::Key> keys;
  for (const std::string_view name : rules::KeyNames()) {
    // The dereference relies on KeyFromName knowing each name that KeyNames lists.
    const rules::Key key = *rules::KeyFromName(name);
    if (rules::IsCountMeasure(key) || (holdout && rules::IsHoldoutKey(key))) keys.push_back(key);
  }
  return keys;
}

ColumnsDialog::ColumnsDialog(const std::vector<rules::Key>& shown, bool holdout, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<::Ui::ColumnsDialog>()) {
  ui_->setupUi(this);
  for (const rules::Key key : Choices(holdout)) {
    auto* item = new QListWidgetItem(Text(rules::KeyName(key)), ui_->lst_measures);
    item->setData(Qt::UserRole, static_cast<int>(key));
    if (const auto measure = rules::MeasureOfKey(key)) {
      item->setToolTip(Text(rules::InfoOf(*measure).formula));
    }
    const bool checked = std::find(shown.begin(), shown.end(), key) != shown.end();
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

ColumnsDialog::~ColumnsDialog() = default;

std::vector<rules::Key> ColumnsDialog::Chosen() const {
  std::vector<rules::Key> keys;
  for (int i = 0; i < ui_->lst_measures->count(); ++i) {
    const QListWidgetItem* item = ui_->lst_measures->item(i);
    if (item->checkState() == Qt::Checked) {
      keys.push_back(static_cast<rules::Key>(item->data(Qt::UserRole).toInt()));
    }
  }
  return keys;
}

}  // namespace quorvel::ui
