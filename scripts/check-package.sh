#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package in build-package/ and checks it: the desktop entry and the AppStream
# metainfo validate, the metainfo as AppStream reads it has its screenshots, release and content
# rating, the package holds what it must, its programs carry Debian's hardening, its changelog
# names this version, its dependencies come from the libraries it links, and lintian finds no
# error or warning and no informational tag but those the README lists as remaining. With
# PSU_INSTALL_PACKAGE=1 (CI) it also installs the package on this machine, runs the installed
# programs and manual, and removes it again.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-package"
fail() {
    echo "check-package: $*" >&2
    exit 1
}

# The hardening Debian gives its own packages; only this build gets it. dpkg-buildflags maps the
# directory it runs in away from the debug paths, so it runs in the source tree.
buildflag() { (cd "$here" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$(buildflag CPPFLAGS) $(buildflag CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(buildflag LDFLAGS)"
cmake --build "$build" --target psupanel psusim manuals debian_changelog
rm -f "$build"/psupanel_*.deb
(cd "$build" && cpack -G DEB)
version=$(sed -n 's/^#define PSU_VERSION "\(.*\)"$/\1/p' "$build/generated/psu/Version.h")
arch=$(dpkg --print-architecture)
deb="$build/psupanel_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb"

desktop-file-validate "$here/app/org.psupanel.PsuPanel.desktop"
metainfo="$build/packaging/org.psupanel.PsuPanel.metainfo.xml"
appstreamcli validate --no-net "$metainfo"
# What a software centre gets: AppStream's own reading of the file, as DEP-11 YAML.
parsed=$(mktemp -d)
trap 'rm -rf "$parsed"' EXIT
appstreamcli convert "$metainfo" "$parsed/metainfo.yml" >/dev/null
/usr/bin/python3 "$here/scripts/check-metainfo.py" "$metainfo" "$parsed/metainfo.yml" "$version" "$here"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/psupanel ./usr/bin/psusim \
    ./usr/share/applications/org.psupanel.PsuPanel.desktop \
    ./usr/share/icons/hicolor/scalable/apps/psupanel.svg \
    ./usr/share/metainfo/org.psupanel.PsuPanel.metainfo.xml \
    ./usr/share/man/man1/psupanel.1.gz ./usr/share/man/man1/psusim.1.gz \
    ./usr/share/doc/psupanel/copyright ./usr/share/doc/psupanel/changelog.gz; do
    echo "$contents" | grep -qx "$path" || fail "$path missing"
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
        fail "Depends lacks $library: $depends"
done

# The programs as packaged: position-independent, full RELRO with bind-now, the stack protector
# and the fortified libc functions.
dpkg-deb -x "$deb" "$parsed/root"
for program in psupanel psusim; do
    file="$parsed/root/usr/bin/$program"
    readelf -h "$file" | grep -q 'Type: *DYN' || fail "$program is not position-independent"
    readelf -lW "$file" | grep -q GNU_RELRO || fail "$program has no RELRO"
    readelf -dW "$file" | grep -Eq 'FLAGS.*(BIND_NOW| NOW)' || fail "$program is not bound now"
    readelf --dyn-syms -W "$file" | grep -q '__stack_chk_fail' ||
        fail "$program has no stack protector"
    readelf --dyn-syms -W "$file" | grep -Eq '__[a-z_]+_chk(@| )' ||
        fail "$program calls no fortified function"
done

# The changelog is Debian's format and names the version packaged.
zcat "$parsed/root/usr/share/doc/psupanel/changelog.gz" >"$parsed/changelog"
logged=$(dpkg-parsechangelog -l "$parsed/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's latest version is $logged, not $version"

# lintian as Debian runs it: no error, no warning; every informational tag it still shows is one
# the README's packaging notes list, with its reason, under "Remaining informational tags".
lintian --fail-on error,warning --display-info "$deb" >"$parsed/lintian" ||
    { cat "$parsed/lintian" >&2; fail "lintian finds errors or warnings"; }
cat "$parsed/lintian"
awk '/^- \*\*Remaining informational tags\.\*\*/ { listed = 1; print; next }
    listed && (/^- / || /^$/ || /^#/) { exit }
    listed' "$here/README.md" >"$parsed/accepted"
[ -s "$parsed/accepted" ] || fail "the README lists no remaining informational tags"
for tag in $(awk '/^I: /{print $3}' "$parsed/lintian" | sort -u); do
    grep -qF "\`$tag\`" "$parsed/accepted" ||
        fail "lintian's $tag is not among the README's remaining informational tags"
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
# The installed metainfo as AppStream's pool reads it.
appstreamcli dump --no-cache --format yaml org.psupanel.PsuPanel >"$parsed/installed.yml"
/usr/bin/python3 "$here/scripts/check-metainfo.py" "$metainfo" "$parsed/installed.yml" "$version" "$here"
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q psupanel
for path in /usr/bin/psupanel /usr/bin/psusim /usr/share/man/man1/psupanel.1.gz \
    /usr/share/metainfo/org.psupanel.PsuPanel.metainfo.xml /usr/share/doc/psupanel; do
    [ ! -e "$path" ] || fail "$path left after removal"
done
echo "check-package: installed, ran and removed cleanly"
