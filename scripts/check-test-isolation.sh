#!/usr/bin/env bash
# Checks that the test run leaves the machine's own Firebird server alone:
# with the system server running on 3050 and its SYSDBA password known, the
# whole suite passes, none of its server tests is skipped, and the system
# password still works afterwards. Starts the system server when it is not
# running (and stops it again at the end). Not part of `make test`.
#   scripts/check-test-isolation.sh [BUILD_DIR]
set -euo pipefail
BUILD_DIR=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password

fail() {
    echo "check-test-isolation: FAILED: $*" >&2
    exit 1
}

[ -r "$PASSWORD_FILE" ] || fail "no $PASSWORD_FILE (is firebird3.0-server installed?)"
# shellcheck disable=SC1090
. "$PASSWORD_FILE"
SYSTEM_PASSWORD=$ISC_PASSWORD

# The service manager checks the login without touching any database.
system_login() {
    fbsvcmgr 127.0.0.1/3050:service_mgr user SYSDBA password "$SYSTEM_PASSWORD" \
        info_server_version >/dev/null 2>&1
}

started_here=0
if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
    /usr/sbin/fbguard -pidfile /run/firebird3.0-check.pid -daemon -forever
    started_here=1
    for _ in $(seq 1 50); do
        system_login && break
        sleep 0.2
    done
fi
stop_system() {
    if [ "$started_here" = 1 ] && [ -f /run/firebird3.0-check.pid ]; then
        kill "$(cat /run/firebird3.0-check.pid)" 2>/dev/null || true
        rm -f /run/firebird3.0-check.pid
    fi
}
trap stop_system EXIT

system_login || fail "the system server does not take its own SYSDBA password before the run"

log=$(mktemp)
bash "$ROOT/scripts/test.sh" "$BUILD_DIR" 2>&1 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "the test run failed"

server_tests=$(cd "$BUILD_DIR" && ctest -N -L server | sed -n 's/^Total Tests: //p')
[ "${server_tests:-0}" -gt 0 ] || fail "no server tests in the build"
if grep -E '\*\*\*Skipped|Not Run' "$log" >/dev/null; then
    fail "tests were skipped: $(grep -E '\*\*\*Skipped|Not Run' "$log" | head -5)"
fi
system_login || fail "the system SYSDBA password no longer works after the run"
rm -f "$log"
echo "check-test-isolation: passed ($server_tests server tests ran; the system server on 3050 kept its password)"
