#!/usr/bin/env bash
# Runs the whole test suite: starts the private Firebird server for the
# `server` tests, runs CTest, stops the server.
set -euo pipefail
BUILD_DIR=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)

eval "$("$ROOT/scripts/fbserver.sh" start)"
trap '"$ROOT/scripts/fbserver.sh" stop' EXIT

export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" --timeout 600
