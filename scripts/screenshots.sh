#!/usr/bin/env bash
# Renders the main window and the rule explorer on a fixture log, offscreen, into the PNG files
# the README shows (docs/main_window.png, docs/explorer.png).
#
#   scripts/screenshots.sh [LOG DATASET_SIZE]
#
# The default log is tests/data/iris_disc3_conv_200.rules, mined from the 150 rows of iris.
set -euo pipefail
cd "$(dirname "$0")/.."

log="${1:-tests/data/iris_disc3_conv_200.rules}"
dataset_size="${2:-150}"
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quorvel-screenshots
mkdir -p docs
QT_QPA_PLATFORM=offscreen build/ui/quorvel-screenshots "$log" docs "$dataset_size" 2>/dev/null
echo "wrote docs/main_window.png and docs/explorer.png"
