#!/usr/bin/env bash
# Builds Tabrook and starts it: the main window (X11 or Wayland), or tabrook-cli when a verb is
# given as arguments (e.g. scripts/run.sh tables FILE.mdb). Installs missing packages.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

TABROOK_QT_PACKAGES=(qt6-base-dev qt6-wayland fonts-liberation)

if [ $# -gt 0 ]; then
    ensure_packages "${TABROOK_BASE_PACKAGES[@]}"
    configure_and_build tabrook-cli
    exec "$TABROOK_BUILD/tools/tabrook-cli" "$@"
fi
ensure_packages "${TABROOK_BASE_PACKAGES[@]}" "${TABROOK_QT_PACKAGES[@]}"
configure_and_build tabrook
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "error: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop terminal" >&2
    exit 1
fi
exec "$TABROOK_BUILD/app/tabrook"
