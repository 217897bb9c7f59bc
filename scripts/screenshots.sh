#!/usr/bin/env bash
# Pictures of the program's screens for docs/screenshots/: a small generated crib, the program's
# windows on a virtual 1366 x 768 display (xvfb-run), saved with QWidget::grab().
# Needs a build (scripts/build.sh). SCREEN=1920x1080x24 for the larger screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/bin}
work=$(mktemp -d /tmp/stelmar-screenshots.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD=${STELMAR_FIREBIRD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/stelmar/firebird3}

"$bin/stelmar-admin" create-db "$work/STELMAR.IB" >/dev/null
"$bin/stelmar-admin" generate "$work/STELMAR.IB" --tools 3000 --lines 30000 --seed 1 >/dev/null 2>&1
cat > "$work/konfig.ini" <<INI
[IBSERWER]
PATH=$work/STELMAR.IB
[PROGRAM]
PRODUCENT=Zakład Narzędziowy Sp. z o.o.
STRONA_WWW=https://pomoc.example.pl
EMAIL=serwis@example.pl
INI
xvfb-run -a -s "-screen 0 ${SCREEN:-1366x768x24}" "$bin/stelmar-screenshots" "$work/STELMAR.IB" docs/screenshots
