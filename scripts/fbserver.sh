#!/usr/bin/env bash
# Starts or stops a private Firebird server on 127.0.0.1 for the shared-database
# tests. `start` prints the environment the tests read (eval it); `stop` ends it.
set -euo pipefail

STATE_DIR=${CASH_FB_STATE_DIR:-/tmp/cash-fbserver}
PORT=${CASH_FB_PORT:-3050}
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb

start() {
    mkdir -p "$STATE_DIR"
    if [ -f "$STATE_DIR/pid" ] && kill -0 "$(cat "$STATE_DIR/pid")" 2>/dev/null; then
        stop
    fi
    rm -rf "$STATE_DIR/data"
    mkdir -p "$STATE_DIR/data"
    # A fresh SYSDBA password for every run; the tests take it from the environment.
    local password
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    echo "create or alter user SYSDBA password '$password' using plugin Srp; commit;" \
        | isql-fb -q -user SYSDBA "$SECURITY_DB" >/dev/null
    echo "$password" > "$STATE_DIR/password"
    chmod 600 "$STATE_DIR/password"
    /usr/sbin/fbguard -pidfile "$STATE_DIR/pid" -daemon -forever >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do
        if (exec 3<>/dev/tcp/127.0.0.1/$PORT) 2>/dev/null; then
            break
        fi
        sleep 0.2
    done
    if ! (exec 3<>/dev/tcp/127.0.0.1/$PORT) 2>/dev/null; then
        echo "fbserver: Firebird server did not start on 127.0.0.1:$PORT" >&2
        exit 1
    fi
    echo "export CASH_FB_SERVER=127.0.0.1/$PORT"
    echo "export CASH_FB_SERVER_PASSWORD=$password"
    echo "export CASH_FB_SERVER_DIR=$STATE_DIR/data"
}

stop() {
    if [ -f "$STATE_DIR/pid" ]; then
        local pid
        pid=$(cat "$STATE_DIR/pid")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        rm -f "$STATE_DIR/pid"
    fi
}

case "${1:-}" in
    start) start ;;
    stop) stop ;;
    *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
