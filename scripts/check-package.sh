#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package in build-package/ and checks it: the desktop entry and the AppStream
# metainfo validate, the package holds what it must, its dependencies come from the libraries
# it links. With PSU_INSTALL_PACKAGE=1 (CI) it also installs the package on this machine, runs
# the installed programs and manual, and removes it again.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-package"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DBUILD_TESTING=OFF
cmake --build "$build" --target psupanel psusim manuals
rm -f "$build"/psupanel_*.deb
(cd "$build" && cpack -G DEB)
version=$(sed -n 's/^#define PSU_VERSION "\(.*\)"$/\1/p' "$build/generated/psu/Version.h")
arch=$(dpkg --print-architecture)
deb="$build/psupanel_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "check-package: no $deb" >&2; exit 1; }

desktop-file-validate "$here/app/org.psupanel.PsuPanel.desktop"
appstreamcli validate --no-net "$build/packaging/org.psupanel.PsuPanel.metainfo.xml"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/psupanel ./usr/bin/psusim \
    ./usr/share/applications/org.psupanel.PsuPanel.desktop \
    ./usr/share/icons/hicolor/scalable/apps/psupanel.svg \
    ./usr/share/metainfo/org.psupanel.PsuPanel.metainfo.xml \
    ./usr/share/man/man1/psupanel.1.gz ./usr/share/man/man1/psusim.1.gz \
    ./usr/share/doc/psupanel/copyright; do
    echo "$contents" | grep -qx "$path" || { echo "check-package: $path missing" >&2; exit 1; }
done
# Nothing of the build or the tests travels with it.
if echo "$contents" | grep -E 'test|bench|\.a$|include/' >/dev/null; then
    echo "check-package: unexpected files:" >&2
    echo "$contents" | grep -E 'test|bench|\.a$|include/' >&2
    exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6core6 libc6 libstdc++6 qt6-qpa-plugins; do
    echo "$depends" | grep -q "$library" ||
        { echo "check-package: Depends lacks $library: $depends" >&2; exit 1; }
done
echo "check-package: $deb checks out (Depends: $depends)"

[ "${PSU_INSTALL_PACKAGE:-0}" = 1 ] || exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "$deb"
[ "$(/usr/bin/psupanel --version)" = "psupanel $version" ]
[ "$(/usr/bin/psusim --version)" = "psusim $version" ]
man -w psupanel
man -w psusim
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q psupanel
for path in /usr/bin/psupanel /usr/bin/psusim /usr/share/man/man1/psupanel.1.gz \
    /usr/share/metainfo/org.psupanel.PsuPanel.metainfo.xml; do
    [ ! -e "$path" ] || { echo "check-package: $path left after removal" >&2; exit 1; }
done
echo "check-package: installed, ran and removed cleanly"
