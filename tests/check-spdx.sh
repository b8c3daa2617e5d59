#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the tree names its licence in its first two lines.
set -eu
root=${1:?usage: check-spdx.sh SOURCE_DIR}
missing=$(find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.in' -o -name '*.sh' -o -name '*.py' \
    -o -name 'CMakeLists.txt' -o -name '*.1' \) -print |
    while read -r file; do
        head -n 2 "$file" | grep -q 'SPDX-License-Identifier:' || echo "$file"
    done)
if [ -n "$missing" ]; then
    echo "no SPDX-License-Identifier in:" >&2
    echo "$missing" >&2
    exit 1
fi
