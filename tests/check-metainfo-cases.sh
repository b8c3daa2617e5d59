#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metainfo as built validates and AppStream reads its screenshots, captions,
# release and content rating (scripts/check-metainfo.py); and that check turns away a metainfo
# spoilt in each of the ways below, each for its own reason.
set -eu
root=${1:?usage: check-metainfo-cases.sh SOURCE_DIR METAINFO VERSION}
metainfo=${2:?usage: check-metainfo-cases.sh SOURCE_DIR METAINFO VERSION}
version=${3:?usage: check-metainfo-cases.sh SOURCE_DIR METAINFO VERSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the check on FILE; prints what it said, fails when the check did.
read_back() {
    appstreamcli convert "$1" "$work/read.yml" >/dev/null 2>&1 || {
        echo "appstreamcli cannot read $1"
        return 1
    }
    /usr/bin/python3 "$root/scripts/check-metainfo.py" "$1" "$work/read.yml" "$version" "$root" 2>&1
}

appstreamcli validate --no-net "$metainfo"
read_back "$metainfo" || { echo "the built metainfo fails its check" >&2; exit 1; }

# case | sed expression spoiling the file | what the check must say
failed=0
while IFS='|' read -r case expression expected; do
    sed "$expression" "$metainfo" >"$work/spoilt.xml"
    if cmp -s "$metainfo" "$work/spoilt.xml"; then
        echo "$case: the expression changes nothing" >&2
        failed=1
    elif said=$(read_back "$work/spoilt.xml"); then
        echo "$case: accepted" >&2
        failed=1
    elif ! echo "$said" | grep -qF "$expected"; then
        echo "$case: turned away for another reason: $said" >&2
        failed=1
    fi
done <<'EOF'
caption emptied|0,/<caption>[^<]*</s//<caption></|has no caption
caption removed|0,/<caption>[^<]*<\/caption>/{//d}|has no caption
caption only in another language|0,/<caption>/s//<caption xml:lang="de">/|caption as
image removed|0,/<image>[^<]*<\/image>/{//d}|has no image
image not in docs/|0,/\/docs\/[a-z-]*\.png/s//\/docs\/none.png/|is not in the tree
image elsewhere|0,/<image>[^<]*/s//<image>https:\/\/example.com\/main.png/|is no PNG under
second default|0,/<screenshot>/s//<screenshot type="default">/|only it, is the default
release of another version|s/<release version="[^"]*"/<release version="0.0.1"/|no release
release without a date|s/\(<release [^>]*\) date="[^"]*"/\1/|has no date
no content rating|/<content_rating/d|no OARS content rating
EOF
exit "$failed"
