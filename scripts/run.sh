#!/usr/bin/env bash
# Builds Tabrook and starts it: for now tabrook-cli, showing its usage text (or running the
# verb given as arguments, e.g. scripts/run.sh tables FILE.mdb). Installs missing packages.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

ensure_packages "${TABROOK_BASE_PACKAGES[@]}"
configure_and_build tabrook-cli
if [ $# -eq 0 ]; then
    exec "$TABROOK_BUILD/tools/tabrook-cli" --help
fi
exec "$TABROOK_BUILD/tools/tabrook-cli" "$@"
