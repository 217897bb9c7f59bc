#!/usr/bin/env bash
# Starts or stops a Firebird 3 server on 127.0.0.1:3050 for the multi-workstation tests.
#   firebird-test-server.sh start DIR   -> prints the environment the tests read (eval it)
#   firebird-test-server.sh stop DIR
# DIR holds the server's log and pid and the databases the tests create over TCP.
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?directory}
mkdir -p "$dir"

case "$cmd" in
start)
    if ! command -v /usr/sbin/firebird >/dev/null; then
        echo "firebird-test-server: /usr/sbin/firebird is missing (package firebird3.0-server)" >&2
        exit 1
    fi
    # The server runs as user firebird: its lock folder and the test databases must be its own.
    install -d -o firebird -g firebird -m 0770 /tmp/firebird
    chmod 0755 "$dir"
    install -d -o firebird -g firebird -m 0777 "$dir/db"
    if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
        setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird >"$dir/server.log" 2>&1 &
        echo $! >"$dir/server.pid"
        for _ in $(seq 1 100); do
            (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && break
            sleep 0.1
        done
    fi
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null || { echo "firebird-test-server: no answer on 3050" >&2; exit 1; }
    password=${STELMAR_SERVER_SYSDBA_PASSWORD:-}
    if [ -z "$password" ] && [ -r /etc/firebird/3.0/SYSDBA.password ]; then
        password=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/firebird/3.0/SYSDBA.password)
    fi
    echo "export STELMAR_TEST_SERVER=127.0.0.1"
    echo "export STELMAR_TEST_SERVER_PASSWORD='${password:-masterkey}'"
    echo "export STELMAR_TEST_SERVER_DIR='$dir/db'"
    ;;
stop)
    if [ -f "$dir/server.pid" ]; then
        kill "$(cat "$dir/server.pid")" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || break
            sleep 0.1
        done
        rm -f "$dir/server.pid"
    fi
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
