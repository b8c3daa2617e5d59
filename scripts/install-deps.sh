#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages psupanel needs that are not yet on this machine.
# Usage: scripts/install-deps.sh build|run|test
set -eu

# The programs alone (configured with -DBUILD_TESTING=OFF) need no GoogleTest.
build="cmake ninja-build g++ pkg-config qt6-base-dev qt6-charts-dev qt6-tools-dev qt6-l10n-tools libqt6opengl6-dev libgl-dev libasound2-dev"
case "${1:-build}" in
    build) wanted="$build" ;;
    run) wanted="$build xvfb xauth fonts-wqy-zenhei" ;;
    test) wanted="$build libgtest-dev libgmock-dev xvfb xauth fonts-wqy-zenhei clang clang-format-14 \
        libclang-rt-14-dev dpkg-dev file desktop-file-utils appstream lintian man-db python3-yaml \
        python3-pyvisa python3-pyvisa-py python3-serial" ;;
    *) echo "usage: $0 build|run|test" >&2; exit 2 ;;
esac

missing=""
for pkg in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done
[ -z "$missing" ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing:$missing"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
