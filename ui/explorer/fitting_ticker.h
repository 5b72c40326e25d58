#pragma once

#include <qcustomplot.h>

#include <initializer_list>

namespace quorvel::ui {

/// A linear axis's ticks whose labels never run together: the axis gets as many ticks as its
/// length holds labels of the width they take, with a gap between neighbours, and large numbers
/// are written short ("8,000", "20k", "1.5M"). An axis too short for even two labels keeps its
/// ticks and names every other one.
class FittingTicker : public QCPAxisTicker {
 public:
  explicit FittingTicker(QCPAxis* axis) : axis_(axis) {}

  void generate(const QCPRange& range, const QLocale& locale, QChar format_char, int precision,
                QVector<double>& ticks, QVector<double>* sub_ticks,
                QVector<QString>* tick_labels) override;
  /// Whether the axis's length has changed since its ticks were made.
  bool Stale() const { return made_for_ != AxisLength(); }

 protected:
  double getTickStep(const QCPRange& range) override;
  QString getTickLabel(double tick, const QLocale& locale, QChar format_char,
                       int precision) override;

 private:
  int AxisLength() const;
  /// Whether neighbouring labels keep a gap along an axis of length pixels.
  bool Fits(const QCPRange& range, const QVector<double>& ticks, const QVector<QString>& labels,
            int length) const;

  QCPAxis* axis_;
  int made_for_ = -1;     ///< the axis length the last ticks were made for
  double magnitude_ = 0;  ///< the largest absolute value of the range being ticked
  double step_ = 0;       ///< the step between the ticks being made
};

/// Gives each axis of plot a FittingTicker and lays the plot out again when an axis's length has
/// changed under its ticks (the ticks are made before the layout sizes the axes).
void FitTicks(QCustomPlot* plot, std::initializer_list<QCPAxis*> axes);

}  // namespace quorvel::ui
