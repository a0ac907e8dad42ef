#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the program and its Debian package need, and
# the GBK locale.
set -euo pipefail

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev libqt6svg6 libgl-dev
    libgtest-dev libbenchmark-dev
    fonts-arphic-uming fonts-dejavu-core qt6-translations-l10n
    xvfb xauth desktop-file-utils appstream groff-base
    dpkg-dev file
    locales util-linux coreutils time
)
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update
as_root apt-get install -y --no-install-recommends "${packages[@]}"

# The program handles text in the locale's code page; tests also run under a GBK locale.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.gbk'; then
    as_root localedef -i zh_CN -f GBK zh_CN.GBK
fi
