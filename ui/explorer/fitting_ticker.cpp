/*
 * Thins an axis's ticks until their labels fit the pixels it has, and writes large numbers short.
 * generate notes the axis length and the range's magnitude, then runs the base generator, which
 * calls back into getTickStep and, after it, getTickLabel; the label relies on both notes and on
 * the step. FitTicks installs the tickers and asks for another replot when a layout has changed a
 * length they used.
 */
#include "fitting_ticker.h"

#include <QFontMetrics>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel::ui {

namespace {

/// The most ticks an axis gets, however long it is.
constexpr int kMostTicks = 10;

// A fixed locale, so the separators match the "k" and "M" forms whatever locale the plot has.
QLocale English() {
  return QLocale(QLocale::English, QLocale::UnitedStates);
}

}  // namespace

int FittingTicker::AxisLength() const {
  QCPAxisRect* rect = axis_->axisRect();
  return axis_->orientation() == Qt::Horizontal ? rect->width() : rect->height();
}

// Needs a range of nonzero size and a label for each tick. Fewer than two ticks fit at any length.
bool FittingTicker::Fits(const QCPRange& range, const QVector<double>& ticks,
                         const QVector<QString>& labels, int length) const {
  const QFontMetrics metrics(axis_->tickLabelFont());
  const bool horizontal = axis_->orientation() == Qt::Horizontal;
  // Labels are centred on their ticks, so each pair needs half of both extents plus the gap: two
  // 40 px labels with a gap of 9 need 49 px, but only 29 when one of them is blank.
  const auto extent = [&](const QString& label) {
    if (label.isEmpty()) return 0;
    return horizontal ? metrics.horizontalAdvance(label) : metrics.height();
  };
  const double gap =
      horizontal ? 1.5 * metrics.horizontalAdvance(QLatin1Char('0')) : 0.5 * metrics.height();
  const double pixels_per_unit = length / range.size();
  for (qsizetype i = 0; i + 1 < ticks.size(); ++i) {
    const double distance = std::abs(ticks[i + 1] - ticks[i]) * pixels_per_unit;
    if (distance < (extent(labels[i]) + extent(labels[i + 1])) / 2.0 + gap) return false;
  }
  return true;
}

void FittingTicker::generate(const QCPRange& range, const QLocale& locale, QChar format_char,
                             int precision, QVector<double>& ticks, QVector<double>* sub_ticks,
                             QVector<QString>* tick_labels) {
  const int length = AxisLength();
  // Noted before the early return, so Stale compares with this call's length on that path too.
  made_for_ = length;
  magnitude_ = std::max(std::abs(range.lower), std::abs(range.upper));
  if (!tick_labels || length <= 0 || range.size() <= 0) {
    setTickCount(5);
    QCPAxisTicker::generate(range, locale, format_char, precision, ticks, sub_ticks, tick_labels);
    return;
  }
  // Fewer ticks until neighbouring labels keep a gap: each count gives readable steps of its own.
  for (int count = kMostTicks; count >= 1; --count) {
    // The count is a target the base class may miss while looking for readable steps, so the ticks
    // it really made are measured.
    setTickCount(count);
    QCPAxisTicker::generate(range, locale, format_char, precision, ticks, sub_ticks, tick_labels);
    if (Fits(range, ticks, *tick_labels, length)) return;
  }
  // Even two labels do not fit: every other tick keeps its label, until they do.
  for (qsizetype keep_every = 2; keep_every <= ticks.size(); keep_every *= 2) {
    // Ticks stay and only names go. Doubling keeps a subset each time: of eight ticks, 0, 2, 4 and
    // 6 keep their labels, then 0 and 4, then 0.
    for (qsizetype i = 0; i < tick_labels->size(); ++i) {
      if (i % keep_every != 0) (*tick_labels)[i].clear();
    }
    if (Fits(range, ticks, *tick_labels, length)) return;
  }
}

double FittingTicker::getTickStep(const QCPRange& range) {
  step_ = QCPAxisTicker::getTickStep(range);
  return step_;
}

QString FittingTicker::getTickLabel(double tick, const QLocale& locale, QChar format_char,
                                    int precision) {
  // The unit comes from the whole range, so it is the same along the axis: up to 1,500,000 in
  // steps of 500,000, the ticks read "0.5M", "1M", "1.5M".
  if (magnitude_ >= 10'000) {
    const bool millions = magnitude_ >= 1e6;
    const double unit = millions ? 1e6 : 1e3;
    // Short labels only when the step is large enough for a few digits of the unit.
    if (step_ >= unit / 1000) {
      const double value = tick / unit;
      // Rounding can leave the zero tick slightly off zero; it reads "0", without a unit.
      if (std::abs(value) < 1e-9) return QStringLiteral("0");
      return English().toString(value, 'g', 6) +
             (millions ? QStringLiteral("M") : QStringLiteral("k"));
    }
  } else if (magnitude_ >= 1000 && step_ >= 1) {
    // Steps below 1 are left to the base class, since rounding would give neighbours the same
    // label.
    return English().toString(std::round(tick), 'f', 0);
  }
  return QCPAxisTicker::getTickLabel(tick, locale, format_char, precision);
}

void FitTicks(QCustomPlot* plot, std::initializer_list<QCPAxis*> axes) {
  // Weak: an axis may be given another ticker later.
  std::vector<QWeakPointer<FittingTicker>> tickers;
  for (QCPAxis* axis : axes) {
    auto ticker = QSharedPointer<FittingTicker>::create(axis);
    tickers.push_back(ticker);
    axis->setTicker(ticker);
  }
  QObject::connect(plot, &QCustomPlot::afterLayout, plot, [plot, tickers] {
    const bool stale =
        std::any_of(tickers.begin(), tickers.end(), [](const QWeakPointer<FittingTicker>& weak) {
          const QSharedPointer<FittingTicker> ticker = weak.toStrongRef();
          return ticker && ticker->Stale();
        });
    // Queued because this runs inside a replot. The next generate notes the new length, so the
    // repeats end once a layout keeps it.
    if (stale) plot->replot(QCustomPlot::rpQueuedReplot);
  });
}

}  // namespace quorvel::ui
