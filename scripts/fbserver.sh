#!/usr/bin/env bash
# A private Firebird server on 127.0.0.1 for the shared-database tests.
#
# It lives in a folder of its own: configuration, security database with its
# own SYSDBA password, lock folder, databases, log, pid. It listens on a free
# port of the loopback address only. Nothing outside that folder is changed,
# and a Firebird server of the machine (the system service on 3050) is never
# contacted.
#
#   start [DIR]   make DIR (default: a new temporary folder), start the server
#                 and print the environment the tests read (eval it)
#   stop DIR      stop the server, keep its folder
#   resume DIR    start the same server again (same port and password)
#   destroy DIR   stop the server and remove its folder
set -euo pipefail

SERVER_BIN=${CASH_FB_SERVER_BIN:-/usr/sbin/firebird}
FB_LIB_DIR=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$FB_LIB_DIR" ] || FB_LIB_DIR=$(dirname "$(find /usr/lib -name firebird.msg -path '*firebird/3.0*' 2>/dev/null | head -n 1)")

die() {
    echo "fbserver: $*" >&2
    exit 1
}

port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The engine's environment for this folder only: its configuration root, lock
# folder and messages (the server is started with the same three).
with_env() {
    local dir=$1
    shift
    FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" FIREBIRD_MSG="$FB_LIB_DIR" "$@"
}

write_config() {
    local dir=$1 port=$2
    cat > "$dir/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
GuardianOption = 0
EOF
    echo "security.db = $dir/security3.fdb" > "$dir/databases.conf"
    if [ -f /etc/firebird/3.0/plugins.conf ]; then
        cp /etc/firebird/3.0/plugins.conf "$dir/plugins.conf"
    else
        : > "$dir/plugins.conf"
    fi
    echo "$port" > "$dir/port"
}

free_port() {
    local p
    for _ in $(seq 1 200); do
        p=$((20000 + RANDOM % 40000))
        if ! port_open "$p"; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

run_server() {
    local dir=$1 port
    port=$(cat "$dir/port")
    # setsid: a Ctrl+C meant for the test run reaches the run's trap, which
    # stops the server in order, instead of killing it mid-write.
    FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" FIREBIRD_MSG="$FB_LIB_DIR" \
        setsid "$SERVER_BIN" >> "$dir/server.log" 2>&1 < /dev/null &
    local pid=$!
    echo "$pid" > "$dir/pid"
    for _ in $(seq 1 100); do
        if port_open "$port"; then
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    rm -f "$dir/pid"
    return 1
}

start() {
    [ -x "$SERVER_BIN" ] || die "no Firebird server program $SERVER_BIN (package firebird3.0-server)"
    command -v isql-fb >/dev/null || die "no isql-fb (package firebird3.0-utils)"
    local dir=${1:-}
    if [ -z "$dir" ]; then
        dir=$(mktemp -d "${TMPDIR:-/tmp}/cash-fbserver.XXXXXXXX")
    else
        mkdir -p "$dir"
    fi
    dir=$(cd "$dir" && pwd)
    chmod 700 "$dir"
    mkdir -p "$dir/lock" "$dir/data"

    local password
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    ( umask 077; echo "$password" > "$dir/password" )

    local tries=0 port
    while :; do
        port=$(free_port) || die "no free port on 127.0.0.1"
        write_config "$dir" "$port"
        if [ ! -f "$dir/security3.fdb" ]; then
            # The engine makes the user table of the Srp plugin on first use.
            echo "create database '$dir/security3.fdb';
                  create user SYSDBA password '$password' using plugin Srp; commit;" \
                | with_env "$dir" isql-fb -q -user SYSDBA > "$dir/setup.log" 2>&1 \
                || die "could not create the security database: $(cat "$dir/setup.log")"
        fi
        if run_server "$dir"; then
            break
        fi
        tries=$((tries + 1))
        # Another program may have taken the port in the meantime.
        [ "$tries" -lt 5 ] || die "the server did not start: $(tail -n 5 "$dir/server.log")"
    done

    echo "export CASH_FB_SERVER=127.0.0.1/$port"
    echo "export CASH_FB_SERVER_PASSWORD=$password"
    echo "export CASH_FB_SERVER_DIR=$dir/data"
    echo "export CASH_FB_SERVER_ROOT=$dir"
}

stop() {
    local dir=${1:?usage: $0 stop DIR}
    [ -f "$dir/pid" ] || return 0
    local pid
    pid=$(cat "$dir/pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/pid"
}

resume() {
    local dir=${1:?usage: $0 resume DIR}
    [ -f "$dir/port" ] && [ -f "$dir/security3.fdb" ] || die "$dir holds no server"
    stop "$dir"
    run_server "$dir" || die "the server did not start again: $(tail -n 5 "$dir/server.log")"
}

destroy() {
    local dir=${1:?usage: $0 destroy DIR}
    [ -d "$dir" ] || return 0
    # Only a folder this script made.
    [ -f "$dir/firebird.conf" ] && [ -d "$dir/lock" ] || die "$dir is not a server folder"
    stop "$dir"
    rm -rf "$dir"
}

case "${1:-}" in
    start) start "${2:-}" ;;
    stop) stop "${2:-}" ;;
    resume) resume "${2:-}" ;;
    destroy) destroy "${2:-}" ;;
    *) echo "usage: $0 start [DIR] | stop DIR | resume DIR | destroy DIR" >&2; exit 2 ;;
esac
