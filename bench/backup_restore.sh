#!/usr/bin/env bash
# Times the verified backup (gbak -b, then a test restore) and the safe restore (gbak -c into a new
# file, the check, the renames) of stelmar-admin against plain gbak -b and gbak -c on the same file
# in the same run. BENCH_DB=file: the crib to copy (never written); default: a new 100 000 / 2 000 000 crib.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
rounds=${ROUNDS:-2}
work=$(mktemp -d /tmp/stelmar-bench-backup.XXXXXX)
trap 'rm -rf "$work"' EXIT
export FIREBIRD=${STELMAR_FIREBIRD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/stelmar/firebird3}
export ISC_USER=SYSDBA
db=$work/crib.fdb
if [ -n "${BENCH_DB:-}" ]; then
    cp "$BENCH_DB" "$db"
else
    "$bin/stelmar-admin" create-db "$db" >/dev/null
    "$bin/stelmar-admin" generate "$db" --tools 100000 --lines 2000000 --seed 1 2>/dev/null >/dev/null
fi
echo "database: $(du -m "$db" | cut -f1) MB"

now() { date +%s.%N; }
el() { printf '%.2f' "$(echo "$2 - $1" | bc -l)"; }

for round in $(seq 1 "$rounds"); do
    rm -rf "$work/arch" "$work/plain.gbk" "$work/plain.fdb"
    t0=$(now); gbak -b "$db" "$work/plain.gbk"; t1=$(now)
    plain_b=$(el "$t0" "$t1")
    t0=$(now); out=$("$bin/stelmar-admin" backup "$db" "$work/arch"); t1=$(now)
    ours_b=$(el "$t0" "$t1")
    inner=$(echo "$out" | sed -n 's/.*(archiwizacja \([0-9]*\) ms, sprawdzenie \([0-9]*\) ms).*/\1 \2/p')
    t0=$(now); gbak -c "$work/plain.gbk" "$work/plain.fdb"; t1=$(now)
    plain_c=$(el "$t0" "$t1")
    rm -f "$work/plain.fdb"
    # The jobs run gbak with -v (its lines are the progress shown): the same restore with -v.
    t0=$(now); gbak -c -v "$work/plain.gbk" "$work/plain.fdb" >/dev/null 2>&1; t1=$(now)
    plain_cv=$(el "$t0" "$t1")
    gbk=$(ls "$work"/arch/*.gbk)
    cp "$db" "$work/target.fdb"
    t0=$(now); out=$("$bin/stelmar-admin" restore "$gbk" "$work/target.fdb"); t1=$(now)
    ours_r=$(el "$t0" "$t1")
    rm -f "$work"/target.fdb.20*
    echo "round $round: gbak -b ${plain_b} s | backup+verification ${ours_b} s (gbak -b part ${inner% *} ms, test restore ${inner#* } ms)"
    echo "round $round: gbak -c ${plain_c} s, gbak -c -v ${plain_cv} s | safe restore ${ours_r} s ($(echo "$out" | tail -1 | sed 's/.*(//; s/)//'))"
done
uptime
