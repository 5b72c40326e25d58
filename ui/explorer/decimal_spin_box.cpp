/*
 * Drops trailing zeros from the text a spin box shows; text without a decimal point is left alone,
 * so 100 stays 100.
 */
#include "decimal_spin_box.h"

#include <QLocale>

namespace quorvel::ui {

QString DecimalSpinBox::textFromValue(double value) const {
  QString text = QDoubleSpinBox::textFromValue(value);
  const QString point = locale().decimalPoint();
  if (!text.contains(point)) return text;
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(point)) text.chop(point.size());
  return text;
}

}  // namespace quorvel::ui
