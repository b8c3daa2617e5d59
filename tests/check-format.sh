#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ source of the tree is laid out as .clang-format says.
set -eu
root=${1:?usage: check-format.sh SOURCE_DIR}
format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$format" >/dev/null 2>&1; then
    echo "$format not found (scripts/install-deps.sh test installs it)" >&2
    exit 1
fi
find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 "$format" --style=file --dry-run --Werror
