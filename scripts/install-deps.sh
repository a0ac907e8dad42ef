#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the program and its Debian package need, and
# the locales the tests run under.
set -euo pipefail

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev libqt6svg6 libgl-dev
    libgtest-dev libbenchmark-dev libicu-dev libuchardet-dev
    fonts-arphic-uming fonts-dejavu-core qt6-translations-l10n
    xvfb xauth desktop-file-utils appstream groff-base
    dpkg-dev file
    locales util-linux coreutils time gawk python3
    # The fuzz build (scripts/fuzz.sh): clang with libFuzzer and its sanitizers' runtime.
    clang libclang-rt-14-dev libfuzzer-14-dev
)
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update
as_root apt-get install -y --no-install-recommends "${packages[@]}"

# The tests run under a GBK locale, where the document's code page is the locale's, and under
# UTF-8 locales of Chinese, Taiwanese and Japanese, where it follows the files.
generate_locale() { # <language_TERRITORY> <character set> <name as locale -a lists it>
    if ! locale -a 2>/dev/null | grep -qix "$3"; then
        as_root localedef -i "$1" -f "$2" "$1.$2"
    fi
}
generate_locale zh_CN GBK zh_CN.gbk
generate_locale zh_CN UTF-8 zh_CN.utf8
generate_locale zh_TW UTF-8 zh_TW.utf8
generate_locale ja_JP UTF-8 ja_JP.utf8
