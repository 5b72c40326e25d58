#pragma once

// "Columns…": which measures the explorer's table shows besides its own columns, as a list of
// check boxes in the order of the measure keys.

#include <QDialog>
#include <memory>
#include <vector>

#include "rule_query.h"

namespace Ui {
class ColumnsDialog;
}

namespace quorvel::ui {

class ColumnsDialog : public QDialog {
  Q_OBJECT

 public:
  /// holdout adds the keys of held-out data to the choices.
  ColumnsDialog(const std::vector<rules::Key>& shown, bool holdout, QWidget* parent = nullptr);
  ~ColumnsDialog() override;

  /// The checked measures, in key order.
  std::vector<rules::Key> Chosen() const;

  /// The measures a table may add: every key that is not one of its own columns, those of
  /// held-out data only with holdout.
  static std::vector<rules::Key> Choices(bool holdout = false);

 private:
  std::unique_ptr<::Ui::ColumnsDialog> ui_;
};

}  // namespace quorvel::ui
