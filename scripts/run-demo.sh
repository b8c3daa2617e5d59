#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds psupanel and psusim, starts psusim on a pseudo-terminal and the panel with "COM1"
# resolving to it. Needs a display; on a headless machine run it under xvfb-run.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-release"

"$here/scripts/install-deps.sh" run
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target psupanel psusim

# A private port folder for this session, so the user's own COM links stay untouched.
config=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null; rm -rf "$config"' EXIT INT TERM
"$build/sim/psusim" --link "$config/psupanel/ports/COM1" "$@" &
sim=$!
for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    [ -e "$config/psupanel/ports/COM1" ] && break
    sleep 0.1
done
echo "psusim is on $(readlink "$config/psupanel/ports/COM1"); choose COM1 in the panel."
XDG_CONFIG_HOME="$config" "$build/app/psupanel"
