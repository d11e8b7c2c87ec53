#!/usr/bin/env bash
# Runs every benchmark program of a build (bench/bench_*) on generated data.
#
# The data are demo pharmacies made by `cash-admin demo-data --lots N`, one
# database per size in <build>/bench-data/stock_<N>.fdb, made once and kept.
# The programs find them through CASH_BENCH_DATA and CASH_BENCH_SIZES.
# Sizes: BENCH_SIZES (default "10000 100000"); the million batches take
# about two minutes to generate:  BENCH_SIZES="10000 100000 1000000" make bench
set -euo pipefail
BUILD_DIR=$(cd "${1:-build-bench}" && pwd)
SIZES=${BENCH_SIZES:-"10000 100000"}
DATA="$BUILD_DIR/bench-data"
ADMIN="$BUILD_DIR/tools/cash-admin/cash-admin"

mkdir -p "$DATA"
for n in $SIZES; do
    db="$DATA/stock_$n.fdb"
    if [ ! -f "$db" ]; then
        echo "bench: generating $n batches"
        rm -f "$db.tmp"
        "$ADMIN" create-db "$db.tmp" >/dev/null
        "$ADMIN" demo-data "$db.tmp" --lots "$n"
        mv "$db.tmp" "$db"
    fi
done

export CASH_BENCH_DATA="$DATA"
export CASH_BENCH_SIZES="$SIZES"
status=0
for program in "$BUILD_DIR"/bench/bench_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "bench: $(basename "$program") (batches: $SIZES)"
    "$program" --benchmark_counters_tabular=true || status=1
done
exit $status
