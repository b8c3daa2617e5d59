#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every text the panel marks for translation is translated in every language it ships, and no
# translation is left over from a text that is gone: lupdate is run over the sources into copies
# of the .ts files, which must then hold no unfinished, vanished or obsolete message.
# Usage: check-translations.sh SOURCE_DIR LUPDATE
set -eu
root=${1:?usage: check-translations.sh SOURCE_DIR LUPDATE}
lupdate=${2:?usage: check-translations.sh SOURCE_DIR LUPDATE}
if ! command -v "$lupdate" >/dev/null 2>&1; then
    echo "SKIP: $lupdate not found (scripts/install-deps.sh test installs qt6-l10n-tools)" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
set -- "$root"/translations/psupanel_*.ts
[ -e "$1" ] || { echo "no translations in $root/translations" >&2; exit 1; }
copies=""
for ts in "$@"; do
    cp "$ts" "$work/"
    copies="$copies $work/$(basename "$ts")"
done
# The same run as the one that keeps the files up to date (see the README).
(cd "$root" && "$lupdate" -I . -locations none ui control app program -ts $copies) >"$work/lupdate.log" 2>&1 ||
    { cat "$work/lupdate.log" >&2; exit 1; }
status=0
for copy in $copies; do
    if grep -n -B3 -E 'type="(unfinished|vanished|obsolete)"|<translation></translation>|<translation/>' "$copy" >"$work/found"; then
        echo "$(basename "$copy"): texts without a finished (or with an empty) translation, or translations of texts that are gone:" >&2
        grep -E '<source>|<translation' "$work/found" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "every marked text is translated in:$(for c in $copies; do printf ' %s' "$(basename "$c")"; done)"
exit "$status"
