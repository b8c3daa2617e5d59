#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs every test: the plain build, the whole suite under AddressSanitizer (leaks
# too) and UndefinedBehaviorSanitizer, the threaded cores and the control code's polling and
# threading tests under ThreadSanitizer, a bounded fuzz run of the receive path, and the Debian
# package built and checked (scripts/check-package.sh).
# Stages can be picked: scripts/test.sh plain asan tsan fuzz package
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
stages="${*:-plain asan tsan fuzz package}"
jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

"$here/scripts/install-deps.sh" test

run_ctest() {
    ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600
}

# Runs a GoogleTest program as $jobs shards side by side (its tests mostly wait), each shard's
# output shown after all have ended; fails when any shard failed.
run_sharded() {
    out=$(mktemp -d)
    pids=""
    shard=0
    while [ "$shard" -lt "$jobs" ]; do
        GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard "$1" >"$out/$shard" 2>&1 &
        pids="$pids $!"
        shard=$((shard + 1))
    done
    failed=0
    for pid in $pids; do
        wait "$pid" || failed=1
    done
    cat "$out"/*
    rm -rf "$out"
    return "$failed"
}

for stage in $stages; do
    echo "==== $stage"
    case "$stage" in
    plain)
        # Optimized, as a packager builds it with the tests: what only -O2 shows (a warning, a
        # compiler failure, a timing) shows here.
        cmake -S "$here" -B "$here/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DPSU_WERROR=ON
        cmake --build "$here/build-test"
        run_ctest "$here/build-test"
        ;;
    asan)
        cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DPSU_SANITIZE_ADDRESS=ON
        cmake --build "$here/build-asan"
        # Leaks are looked for too, bar what the system libraries keep for themselves.
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
            LSAN_OPTIONS="suppressions=$here/tests/asan-leaks.supp:print_suppressions=0" \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest "$here/build-asan"
        ;;
    tsan)
        cmake -S "$here" -B "$here/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DPSU_SANITIZE_THREAD=ON -DPSU_BUILD_UI=OFF
        cmake --build "$here/build-tsan"
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest "$here/build-tsan"
        # The polling and threading tests of the control code and the serial component's Qt
        # adapter link Qt: run them under TSan with the suppressions for Qt's own internals.
        cmake -S "$here" -B "$here/build-tsan-qt" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DPSU_SANITIZE_THREAD=ON
        cmake --build "$here/build-tsan-qt" --target control_tests tcomm_test
        for suite in control/control_tests serial/tcomm_test; do
            TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan-qt.supp" \
                run_sharded "$here/build-tsan-qt/tests/$suite"
        done
        ;;
    fuzz)
        "$here/tests/fuzz/run-fuzz.sh" 60
        ;;
    package)
        "$here/scripts/check-package.sh"
        ;;
    *)
        echo "unknown stage $stage" >&2
        exit 2
        ;;
    esac
done
echo "all stages passed: $stages"
