#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds psupanel and psusim, starts psusim on a pseudo-terminal and the panel with "COM1"
# resolving to it. Needs a display; on a headless machine run it under xvfb-run. Arguments go to
# psusim; one that makes it exit at once (--help, --version, a bad option) ends the script with
# psusim's status, and no panel starts. PSU_BUILD_DIR names a build folder that holds both
# programs already: then nothing is installed or built.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)

if [ -n "${PSU_BUILD_DIR:-}" ]; then
    build=$PSU_BUILD_DIR
else
    build="$here/build-release"
    "$here/scripts/install-deps.sh" run
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" --target psupanel psusim
fi

# A private port folder for this session, so the user's own COM links stay untouched.
config=$(mktemp -d)
link="$config/psupanel/ports/COM1"
sim=
trap 'if [ -n "$sim" ]; then kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; fi; rm -rf "$config"' \
    EXIT INT TERM
"$build/sim/psusim" --link "$link" "$@" &
sim=$!
# psusim makes the link once its terminal is up; one that has answered or refused has ended.
while [ ! -e "$link" ]; do
    if ! kill -0 "$sim" 2>/dev/null; then
        status=0
        wait "$sim" || status=$?
        sim=
        exit "$status"
    fi
    sleep 0.1
done
echo "psusim is on $(readlink "$link"); choose COM1 in the panel."
XDG_CONFIG_HOME="$config" "$build/app/psupanel"
