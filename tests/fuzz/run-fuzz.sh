#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds route_fuzz, fuzz_scpi_parse and dispatch_fuzz (clang, libFuzzer, ASan and UBSan) in
# build-fuzz/, runs every saved input of tests/fuzz/regressions/ once, then fuzzes the receive
# path for SECONDS (default 60) from a copy of the seed corpus, the remote command parser for
# SCPI_SECONDS (default 30) from tests/fuzz/scpi-corpus/, and the remote dispatcher for
# DISPATCH_SECONDS (default 30) from tests/fuzz/dispatch-corpus/. Exits non-zero on any finding; the input that found
# it is left in build-fuzz/fuzz-findings/ (save it under tests/fuzz/regressions/ once it is
# understood).
# ROUTE_FUZZ_TRACE=1 build-fuzz/tests/fuzz/route_fuzz FILE shows what an input does.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
seconds="${1:-60}"
scpi_seconds="${2:-30}"
dispatch_seconds="${3:-30}"
build="$here/build-fuzz"
fuzzer="$build/tests/fuzz/route_fuzz"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DPSU_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target route_fuzz fuzz_scpi_parse dispatch_fuzz

findings="$build/fuzz-findings"
corpus="$build/fuzz-corpus"
mkdir -p "$findings"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$here/tests/fuzz/corpus/"* "$corpus/"

options="-timeout=10 -rss_limit_mb=2048 -artifact_prefix=$findings/"

regressions="$here/tests/fuzz/regressions"
if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    echo "route_fuzz: replaying $(ls -A "$regressions" | wc -l) regression inputs"
    # shellcheck disable=SC2086
    "$fuzzer" $options "$regressions"/*
fi

echo "route_fuzz: fuzzing for $seconds s"
# shellcheck disable=SC2086
"$fuzzer" $options -max_total_time="$seconds" -max_len=4400 -dict="$here/tests/fuzz/route.dict" \
    -print_final_stats=1 "$corpus"

echo "fuzz_scpi_parse: fuzzing for $scpi_seconds s"
scpi_corpus="$build/scpi-corpus"
rm -rf "$scpi_corpus"
mkdir -p "$scpi_corpus"
cp "$here/tests/fuzz/scpi-corpus/"* "$scpi_corpus/"
# shellcheck disable=SC2086
"$build/tests/fuzz/fuzz_scpi_parse" $options -max_total_time="$scpi_seconds" -max_len=9000 \
    -dict="$here/tests/fuzz/scpi.dict" -print_final_stats=1 "$scpi_corpus"

echo "dispatch_fuzz: fuzzing for $dispatch_seconds s"
dispatch_corpus="$build/dispatch-corpus"
rm -rf "$dispatch_corpus"
mkdir -p "$dispatch_corpus"
cp "$here/tests/fuzz/dispatch-corpus/"* "$dispatch_corpus/"
# shellcheck disable=SC2086
"$build/tests/fuzz/dispatch_fuzz" $options -max_total_time="$dispatch_seconds" -max_len=4096 \
    -dict="$here/tests/fuzz/scpi.dict" -print_final_stats=1 "$dispatch_corpus"
