#!/usr/bin/env bash
# Installs what is needed, builds, starts a Firebird server on 127.0.0.1 and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
serverdir=$(mktemp -d /tmp/stelmar-fbserver.XXXXXX)
trap './scripts/firebird-test-server.sh stop "$serverdir"' EXIT
# An assignment fails under set -e when the server does not start; eval of empty output would not.
server_env=$(./scripts/firebird-test-server.sh start "$serverdir")
eval "$server_env"
# With the server started here, the server tests must run: a skip would hide a failure.
export STELMAR_REQUIRE_SERVER=1
ctest --test-dir build --output-on-failure -j2 "$@"
