#!/usr/bin/env bash
# Fresh machine to running program: installs what is needed, builds, starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
exec ./build/plenmor
