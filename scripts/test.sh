#!/usr/bin/env bash
# Installs what is needed, builds, starts a Firebird server on 127.0.0.1 and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
serverdir=$(mktemp -d /tmp/stelmar-fbserver.XXXXXX)
trap './scripts/firebird-test-server.sh stop "$serverdir"' EXIT
eval "$(./scripts/firebird-test-server.sh start "$serverdir")"
ctest --test-dir build --output-on-failure -j2 "$@"
