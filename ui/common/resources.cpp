#include "resources.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitQuorvelResources() {
  Q_INIT_RESOURCE(quorvel);
}

namespace quorvel::ui {

void InitResources() {
  static const bool done = (InitQuorvelResources(), true);
  (void)done;
}

QIcon ApplicationIcon() {
  InitResources();
  return QIcon(QStringLiteral(":/icons/quorvel.png"));
}

}  // namespace quorvel::ui
