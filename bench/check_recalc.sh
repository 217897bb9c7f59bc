#!/usr/bin/env bash
# `stelmar-admin check` and `stelmar-admin recalc` (and the recalculation's procedure alone) beside
# their floors in isql-fb, in paired runs: bench/check_recalc.sh CRIB [PAIRS]. Run it through the
# build slot on a quiet machine; the crib is read (check) and recounted (recalc writes nothing
# when every stock is right).
set -euo pipefail
cd "$(dirname "$0")/.."
db=${1:?usage: bench/check_recalc.sh CRIB [PAIRS]}
pairs=${2:-5}
export FIREBIRD=${STELMAR_FIREBIRD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/stelmar/firebird3}
isql() { echo "sh -c 'exec isql-fb -q -user SYSDBA $db -i $1 >/dev/null 2>&1'"; }
echo "== stelmar-admin check against its statements in isql-fb"
farm-bench -n "$pairs" --timeout 3600 --vs "$(isql bench/sql/check_floor.sql)" -- build/bin/stelmar-admin check "$db"
echo "== PRZELICZ_STANY_PARTII alone against the grouped sums with the balances and cards read"
farm-bench -n "$pairs" --timeout 3600 --vs "$(isql bench/sql/recalc_floor.sql)" -- \
    sh -c "exec isql-fb -q -user SYSDBA $db -i bench/sql/recalc_procedure.sql >/dev/null 2>&1"
echo "== stelmar-admin recalc (with the statistics refresh) against the same floor"
farm-bench -n "$pairs" --timeout 3600 --vs "$(isql bench/sql/recalc_floor.sql)" -- build/bin/stelmar-admin recalc "$db"
