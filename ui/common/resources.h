#pragma once

#include <QIcon>

namespace quorvel::ui {

/// Registers the pictures compiled into the library (a static library's resources are not
/// registered on their own).
void InitResources();

/// The 64 x 64 application icon.
QIcon ApplicationIcon();

}  // namespace quorvel::ui
