#!/usr/bin/env bash
# Installs the Debian package into a scratch root with dpkg -x and checks what it holds: its file
# list, its control fields, and that the installed programs run from there.
# Usage: package-contents.sh PACKAGE_FOLDER VERSION
set -euo pipefail
folder=$1
version=$2

fail() { echo "package-contents: $*" >&2; exit 1; }

shopt -s nullglob
packages=("$folder"/plenmor_"$version"_*.deb)
[ ${#packages[@]} -eq 1 ] || fail "expected one plenmor_${version}_*.deb in $folder, found ${#packages[@]}"
package=${packages[0]}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$package" "$root"

expected_files='./usr/bin/plenmor
./usr/bin/plenmor-join
./usr/share/applications/plenmor.desktop
./usr/share/icons/hicolor/16x16/apps/plenmor.png
./usr/share/icons/hicolor/32x32/apps/plenmor.png
./usr/share/icons/hicolor/48x48/apps/plenmor.png
./usr/share/icons/hicolor/scalable/apps/plenmor.svg
./usr/share/man/man1/plenmor-join.1.gz
./usr/share/man/man1/plenmor.1.gz
./usr/share/metainfo/org.plenmor.plenmor.metainfo.xml'
actual_files=$(cd "$root" && find . ! -type d | LC_ALL=C sort)
if [ "$actual_files" != "$expected_files" ]; then
    diff <(echo "$expected_files") <(echo "$actual_files") >&2 || true
    fail "the file list differs (< expected, > in the package)"
fi

field() { dpkg-deb --field "$package" "$1"; }
[ "$(field Package)" = plenmor ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
depends=$(field Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 fonts-arphic-uming \
    qt6-translations-l10n; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] \
        || fail "Depends lacks $needed: $depends"
done

# The installed programs answer without a display.
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/plenmor" --version)
[ "$output" = "plenmor $version" ] || fail "plenmor --version printed '$output'"
"$root/usr/bin/plenmor-join" --help >/dev/null || fail "plenmor-join --help failed"
joinVersion=$("$root/usr/bin/plenmor-join" --version) || fail "plenmor-join --version failed"
[ "$joinVersion" = "$output" ] || fail "plenmor-join --version printed '$joinVersion'"
gzip -t "$root"/usr/share/man/man1/*.gz || fail "a manual page is not a valid gzip file"

echo "package-contents: $(basename "$package") holds the expected files"
