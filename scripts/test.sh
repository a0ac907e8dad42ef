#!/usr/bin/env bash
# Fresh machine to test results: installs what is needed, builds, runs every test
# (a release build with every test, which also builds the Debian package with cpack and checks
# what it installs, then the tests that need no display, those of the text model, the joiner and
# the byte codec, again under AddressSanitizer and
# UndefinedBehaviorSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j2)

BUILD_TYPE=Debug bash scripts/build.sh build-sanitize -DPLENMOR_SANITIZE=ON \
    -DPLENMOR_BUILD_GUI=OFF -DPLENMOR_BUILD_BENCH=OFF
(cd build-sanitize && ctest --output-on-failure -j2)
