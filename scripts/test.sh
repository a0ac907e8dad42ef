#!/usr/bin/env bash
# Fresh machine to test results: installs what is needed, builds, runs every test
# (a release build with every test, which also builds the Debian package with cpack and checks
# what it installs, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer:
# the text model, the joiner, the codec, the memo with its layout, offsets and accessibility, the
# window and the programs, on the offscreen platform, and the key table's tests on X11 too. Only
# the package's tests are left out there: the package is made from the release build), and last
# every fuzz target for 30 s from the inputs it keeps (built with clang, libFuzzer and both
# sanitizers; both test builds also replay those inputs as tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

bash scripts/build.sh build
(cd build && ctest --output-on-failure -j2)

BUILD_TYPE=Debug bash scripts/build.sh build-sanitize -DPLENMOR_SANITIZE=ON \
    -DPLENMOR_BUILD_GUI=ON -DPLENMOR_BUILD_BENCH=OFF
(cd build-sanitize && ctest --output-on-failure -j2)

bash scripts/fuzz.sh --ci "${PLENMOR_FUZZ_SECONDS:-30}"
