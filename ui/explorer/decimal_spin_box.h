#pragma once

#include <QDoubleSpinBox>

namespace quorvel::ui {

/// A QDoubleSpinBox that takes as many decimals as it allows but shows a value without its
/// trailing zeros: "0.05", not "0.0500000000".
class DecimalSpinBox : public QDoubleSpinBox {
  Q_OBJECT

 public:
  using QDoubleSpinBox::QDoubleSpinBox;

  QString textFromValue(double value) const override;
};

}  // namespace quorvel::ui
