#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan + library
# assertions) and runs each for SECONDS seconds, one after the other on one
# core, each from a copy of its seed corpus in a temporary folder (the
# repository is not written). Prints per target the executions, executions
# per second and findings (a mismatch against GMP, a sanitizer report, a
# hang or running out of memory), and exits non-zero on any finding.
#
#   scripts/fuzz.sh SECONDS [TARGET...]     targets: conversion addsub
#                                           multiply divide modpow
#
# Environment: BIGCALC_FUZZ_BUILD (build folder, default build/fuzz);
# BIGCALC_FUZZ_KEEP=1 keeps the working folder (corpora, logs), which is
# kept anyway when something was found. Inputs in fuzz/regressions/TARGET/
# are run again before each campaign. Needs clang and libclang-rt-14-dev
# (scripts/install-deps.sh test installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(conversion addsub multiply divide modpow)
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
    echo "usage: $0 SECONDS [TARGET...]  (targets: ${all_targets[*]})" >&2
    exit 2
fi
seconds=$1
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
    if [[ " ${all_targets[*]} " != *" $t "* ]]; then
        echo "unknown target: $t (targets: ${all_targets[*]})" >&2
        exit 2
    fi
done

build=${BIGCALC_FUZZ_BUILD:-build/fuzz}
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d "${TMPDIR:-/tmp}/bigcalc-fuzz.XXXXXX")
total_findings=0
cleanup() {
    if [ "${BIGCALC_FUZZ_KEEP:-0}" = 1 ] || [ "$total_findings" -ne 0 ]; then
        echo "working folder kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# A smaller quarantine, no fill of fresh allocations and short allocation
# stacks make the runs faster; every check on reads and writes stays on.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=4}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

summary=()
for t in "${targets[@]}"; do
    corpus=$work/$t/corpus
    findings=$work/$t/findings
    log=$work/$t/log.txt
    mkdir -p "$corpus" "$findings"
    cp fuzz/corpus/"$t"/* "$corpus"/
    # Inputs that once found something are run again first (read only).
    extra_dirs=()
    [ -d fuzz/regressions/"$t" ] && extra_dirs+=(fuzz/regressions/"$t")

    echo "== fuzz_$t for $seconds s"
    status=0
    # One input running longer than 10 s counts as a hang.
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "${extra_dirs[@]}" >"$log" 2>&1 || status=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    extra=$(sed -n 's/^full-size PowMod cases: */, full-size PowMod cases /p' "$log" | tail -1)
    found=$(find "$findings" -type f | wc -l)
    # Stopped with an error but left no input behind: a finding all the same.
    [ "$status" -ne 0 ] && [ "$found" -eq 0 ] && found=1
    total_findings=$((total_findings + found))
    line=$(printf '%-10s executions %10s  exec/s %6s  findings %d%s' \
        "$t" "${runs:-?}" "${speed:-?}" "$found" "$extra")
    summary+=("$line")
    echo "$line"

    if [ "$found" -ne 0 ]; then
        echo "-- fuzz_$t stopped (exit $status); its report:"
        grep -E -A30 '==== arifmetic mismatch|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error' \
            "$log" | head -80 || tail -40 "$log"
        for f in "$findings"/*; do
            [ -e "$f" ] || continue
            echo "-- reproducer: $f"
            echo "   run it:  $build/fuzz/fuzz_$t $f"
            echo "   keep it: mkdir -p fuzz/regressions/$t && cp $f fuzz/regressions/$t/"
        done
    fi
done

echo
echo "== summary ($seconds s per target)"
printf '%s\n' "${summary[@]}"
if [ "$total_findings" -ne 0 ]; then
    echo "FAILED: $total_findings finding(s)"
    exit 1
fi
echo "no findings"
