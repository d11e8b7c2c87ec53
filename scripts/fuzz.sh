#!/usr/bin/env bash
# Runs every fuzzing harness of a build (tests/fuzz/*_fuzz) for FUZZ_SECONDS
# each (default 30), one after another, on a copy of its seed corpus in
# tests/fuzz/corpus/<name>/, and prints executions, coverage and findings per
# harness. FUZZ_TARGETS="scanner invoice" runs only those. Inputs that broke a
# harness are kept in <build>/fuzz-out/<name>/ (crash-*, timeout-*, oom-*,
# leak-*); the exit status is 1 when there is any.
set -uo pipefail
BUILD_DIR=$(cd "${1:-build-fuzz}" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${FUZZ_SECONDS:-30}
OUT="$BUILD_DIR/fuzz-out"

targets=${FUZZ_TARGETS:-}
if [ -z "$targets" ]; then
    for program in "$BUILD_DIR"/tests/fuzz/*_fuzz; do
        [ -x "$program" ] && targets+=" $(basename "$program" _fuzz)"
    done
fi
if [ -z "$targets" ]; then
    echo "fuzz: no harnesses in $BUILD_DIR/tests/fuzz" >&2
    exit 2
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

summary=()
status=0
for name in $targets; do
    program="$BUILD_DIR/tests/fuzz/${name}_fuzz"
    dir="$OUT/$name"
    rm -rf "$dir"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    cp -r "$ROOT/tests/fuzz/corpus/$name/." "$dir/corpus/" 2>/dev/null
    echo "fuzz: $name for ${SECONDS_EACH}s"
    start=$(date +%s)
    nice "$program" "$dir/corpus" -max_total_time="$SECONDS_EACH" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" \
        >"$dir/log.txt" 2>&1
    rc=$?
    took=$(( $(date +%s) - start ))
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log.txt" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$dir/log.txt" | tail -1 | cut -d' ' -f2)
    findings=$(find "$dir/artifacts" -type f | wc -l)
    if [ "$findings" -gt 0 ] || [ "$rc" -ne 0 ]; then
        status=1
        grep -m3 -E 'ERROR|property violated|runtime error' "$dir/log.txt" | sed 's/^/    /'
        find "$dir/artifacts" -type f | sed 's/^/    kept: /'
    fi
    summary+=("$(printf '%-14s %12s %8s %6s %9s %4s' "$name" "${execs:-?}" "${took}s" \
        "${cov:-?}" "$findings" "$rc")")
done

echo
printf '%-14s %12s %8s %6s %9s %4s\n' harness executions time cov findings rc
printf '%s\n' "${summary[@]}"
exit $status
