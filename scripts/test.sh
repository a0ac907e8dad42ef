#!/usr/bin/env bash
# Fresh machine to test results: installs what is needed, builds, runs every test
# (a release build, then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j2)

BUILD_TYPE=Debug bash scripts/build.sh build-sanitize -DPLENMOR_SANITIZE=ON
(cd build-sanitize && ctest --output-on-failure -j2)
