/*
 * Holds what both modes share outside the template: closing off a view once it is shown and
 * joining item names for tooltips.
 */
#include "explorer_mode.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QStringList>

namespace quorvel::ui {

ExplorerMode::ExplorerMode(QMainWindow* window, ::Ui::ExplorerWindow& ui,
                           const StatusLabels& labels, ExplorerJobs& jobs)
    : window_(window), ui_(ui), labels_(labels), jobs_(jobs) {}

void ExplorerMode::AnnounceView() {
  // Cleared before the signal, so a message that a receiver of viewShown writes is kept.
  window_->statusBar()->clearMessage();
  emit viewShown();
}

QString ExplorerMode::ItemNames(const rules::RuleTable& table,
                                std::span<const rules::ItemId> items) {
  QStringList names;
  for (const rules::ItemId id : items) names << FromBytes(table.ItemName(id));
  return names.join(QLatin1Char(' '));
}

}  // namespace quorvel::ui
