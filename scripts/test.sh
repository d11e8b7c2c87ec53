#!/usr/bin/env bash
# Runs the whole test suite: starts a private Firebird server for the
# `server` tests, runs CTest, and stops and removes the server at the end,
# also when the tests fail or the run is interrupted.
set -euo pipefail
BUILD_DIR=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FBSERVER="$ROOT/scripts/fbserver.sh"

SERVER_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/cash-fbserver.XXXXXXXX")
cleanup() { "$FBSERVER" destroy "$SERVER_ROOT" || true; }
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server tests are part of this run: without the server the run fails,
# and the tests themselves fail rather than skip (CASH_FB_SERVER_REQUIRED).
if ! server_env=$("$FBSERVER" start "$SERVER_ROOT"); then
    echo "test: the private Firebird server for the server tests did not start (see above)" >&2
    exit 1
fi
eval "$server_env"
export CASH_FB_SERVER_REQUIRED=1
export CASH_FB_SERVER_SCRIPT="$FBSERVER"

export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" --timeout 600
