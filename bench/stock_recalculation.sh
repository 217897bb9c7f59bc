#!/usr/bin/env bash
# Times the stock recalculation against the plain aggregate over the same lines.
set -euo pipefail
cd "$(dirname "$0")/.."
tools=${1:-100000}
lines=${2:-2000000}
bin=build/bin
work=$(mktemp -d /tmp/stelmar-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
# BENCH_DB=file reuses (or keeps) a generated crib between runs.
db=${BENCH_DB:-$work/crib.fdb}
export FIREBIRD=${STELMAR_FIREBIRD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/stelmar/firebird3}

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }

if [ ! -e "$db" ]; then
    t0=$(now); "$bin/stelmar-admin" create-db "$db" >/dev/null; t1=$(now)
    echo "create-db:            $(printf '%.2f' "$(elapsed "$t0" "$t1")") s"
    t0=$(now); "$bin/stelmar-admin" generate "$db" --tools "$tools" --lines "$lines" --seed 1 2>/dev/null; t1=$(now)
    echo "generate:             $(printf '%.2f' "$(elapsed "$t0" "$t1")") s"
fi

echo "index statistics: $(printf 'set heading off; set term ^;\n%s ^\n' "execute block returns (n integer, z integer) as declare r varchar(63); declare s double precision;
  declare c integer; begin n = 0; z = 0;
  for select trim(rdb\$relation_name), coalesce(rdb\$statistics, 0) from rdb\$indices
      where coalesce(rdb\$system_flag, 0) = 0 and coalesce(rdb\$index_inactive, 0) = 0 into :r, :s do begin
    execute statement 'select count(*) from (select first 1 1 x from \"' || r || '\")' into :c;
    if (c > 0) then begin n = n + 1; if (s = 0) then z = z + 1; end end suspend; end" |
  isql-fb -q -user SYSDBA "$db" |
  awk 'NF {print ($2 > 0 ? "stale" : "fresh") " (" $2 " of " $1 " indexes of tables with rows have selectivity 0)"}')"

# Warm the page cache the same way for both measurements.
aggregate="select count(*), sum(s) from (select narz_pk, sum(przychod - rozchod) s from wydp group by narz_pk);"
# The optimizer walks the NARZ_PK index for the plain query; the procedure sorts a natural scan.
sorted="select count(*), sum(s) from (select narz_pk, sum(przychod - rozchod) s from wydp p group by narz_pk plan sort (p natural));"
echo "$aggregate" | isql-fb -q -user SYSDBA "$db" >/dev/null

best_recalc=999999; best_agg=999999; best_sorted=999999
for _ in 1 2 3; do
    t0=$(now); "$bin/stelmar-admin" recalc "$db" >/dev/null; t1=$(now)
    r=$(elapsed "$t0" "$t1")
    t0=$(now); echo "$aggregate" | isql-fb -q -user SYSDBA "$db" >/dev/null; t1=$(now)
    a=$(elapsed "$t0" "$t1")
    best_recalc=$(echo "if ($r < $best_recalc) $r else $best_recalc" | bc -l)
    best_agg=$(echo "if ($a < $best_agg) $a else $best_agg" | bc -l)
    t0=$(now); echo "$sorted" | isql-fb -q -user SYSDBA "$db" >/dev/null; t1=$(now)
    a=$(elapsed "$t0" "$t1")
    best_sorted=$(echo "if ($a < $best_sorted) $a else $best_sorted" | bc -l)
done
echo "PRZELICZ_STANY:       $(printf '%.2f' "$best_recalc") s (best of 3, includes process start)"
echo "plain aggregate:      $(printf '%.2f' "$best_agg") s (best of 3, includes process start)"
echo "aggregate, sorted:    $(printf '%.2f' "$best_sorted") s (best of 3, natural scan and sort as the procedure does)"
echo "ratio:                $(printf '%.2f' "$(echo "$best_recalc / $best_agg" | bc -l)") (to the plain aggregate), $(printf '%.2f' "$(echo "$best_recalc / $best_sorted" | bc -l)") (to the sorted one)"
