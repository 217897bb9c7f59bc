#!/usr/bin/env bash
# Installs what is needed, builds, gives a new user a sample crib on the embedded database at the
# default location and starts Stelmar on it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then WITH_SERVER=0 ./scripts/install-deps.sh; fi
./scripts/build.sh
data="${XDG_DATA_HOME:-$HOME/.local/share}/stelmar"
db="$data/STELMAR.IB"
if [ ! -e "$db" ]; then
    mkdir -p "$data"
    build/bin/stelmar-admin create-db "$db"
    build/bin/stelmar-admin generate "$db" --tools 2000 --lines 40000 --seed 1
fi
# Without konfig.ini in the working directory Stelmar opens the database above.
cd "$data"
exec "$OLDPWD/build/bin/stelmar"
