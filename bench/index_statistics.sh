#!/usr/bin/env bash
# Query plans with the index statistics a generated crib used to keep (selectivity 0 everywhere,
# as left by CREATE INDEX on empty tables) against fresh ones (`stelmar-admin statistics`), side
# by side in one run; then every plan forced in our SQL against the optimizer's own plan on fresh
# statistics; and the time of the refresh itself.
#
#   BENCH_DB=/path/crib.fdb bench/index_statistics.sh [REPEATS]
#
# BENCH_DB is a crib of `stelmar-admin generate` (it is copied, never changed). Its statistics must
# be stale for the first column: a crib generated before `generate` refreshed them, or any crib
# filled after it was created without a refresh. STALE_DB may name another such crib.
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-3}
bin=build/bin
: "${BENCH_DB:?BENCH_DB must name a generated crib}"
export FIREBIRD=${STELMAR_FIREBIRD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/stelmar/firebird3}
work=$(mktemp -d /tmp/stelmar-stats.XXXXXX)
trap 'rm -rf "$work"' EXIT
stale=$work/stale.fdb
fresh=$work/fresh.fdb
cp "${STALE_DB:-$BENCH_DB}" "$stale"
cp "$BENCH_DB" "$fresh"

# Indexes of tables with rows, and how many of them have selectivity 0 (stale).
selectivity() {
    printf 'set heading off; set term ^;\n%s ^\n' "execute block returns (n integer, z integer) as declare r varchar(63); declare s double precision;
  declare c integer; begin n = 0; z = 0;
  for select trim(rdb\$relation_name), coalesce(rdb\$statistics, 0) from rdb\$indices
      where coalesce(rdb\$system_flag, 0) = 0 and coalesce(rdb\$index_inactive, 0) = 0 into :r, :s do begin
    execute statement 'select count(*) from (select first 1 1 x from \"' || r || '\")' into :c;
    if (c > 0) then begin n = n + 1; if (s = 0) then z = z + 1; end end suspend; end" | isql-fb -q -user SYSDBA "$1" |
        awk 'NF {print ($2 > 0 ? "stale" : "fresh") " (" $2 " of " $1 " indexes of tables with rows have selectivity 0)"}'
}

echo "stale copy: $(selectivity "$stale")"
echo "refreshing the fresh copy:"
"$bin/stelmar-admin" statistics "$fresh"
"$bin/stelmar-admin" statistics "$fresh"
echo "fresh copy: $(selectivity "$fresh")"

# The seconds isql reports for one statement (best of $repeats, page cache warmed by a first run).
timed() {
    local db=$1 sql=$2 best=999999 t
    for _ in $(seq 0 "$repeats"); do
        t=$(printf 'set stats on;\n%s\n' "$sql" | isql-fb -q -user SYSDBA "$db" 2>&1 |
            awk -F'= ' '/Elapsed time/ {print $2+0}' | tail -1)
        [ -z "$t" ] && { echo "failed: $sql" >&2; return 1; }
        best=$(echo "if ($t < $best) $t else $best" | bc -l)
    done
    printf '%.3f' "$best"
}

plan() {
    printf 'set planonly;\n%s\n' "$2" | isql-fb -q -user SYSDBA "$1" 2>&1 | grep -m1 PLAN | cut -c1-150
}

# Queries of the kind the reports, pickers and procedures run (each counted, so no rows are sent).
declare -a names sqls
add() { names+=("$1"); sqls+=("$2"); }
add "turnover of a year by card" \
    "select count(*), sum(p_in), sum(p_out) from (select n.narz_pk, sum(p.przychod) p_in, sum(p.rozchod) p_out
       from wyd w join wydp p on p.wyd_pk = w.wyd_pk join narz n on n.narz_pk = p.narz_pk
       where w.data between '2025-01-01' and '2025-12-31' and w.mag_pk = 1 group by n.narz_pk);"
add "document register, one month, lines" \
    "select count(*), sum(p.rozchod) from wyd w join wydp p on p.wyd_pk = w.wyd_pk join narz n on n.narz_pk = p.narz_pk
       join kont k on k.kont_pk = w.kont_pk join rodzaj_dok r on r.rodzaj_dok_pk = w.rodzaj_dok_pk
       where w.data between '2025-03-01' and '2025-03-31' and w.rodzaj = 'W';"
add "stock statement by lot, one warehouse" \
    "select count(*), sum(s) from (select p.narz_pk, p.wydp_pk_zakup, sum(p.przychod - p.rozchod) s
       from wydp p join wyd w on w.wyd_pk = p.wyd_pk join narz n on n.narz_pk = p.narz_pk
       where w.mag_pk = 2 and n.stan_akt > 0 group by 1, 2 having sum(p.przychod - p.rozchod) > 0);"
add "what one person holds (ZWROT)" \
    "select count(*), sum(s) from (select p.narz_pk, p.wydp_pk_zakup, sum(p.rozchod - p.przychod) s
       from wyd w join wydp p on p.wyd_pk = w.wyd_pk
       where w.kont_pk = (select min(kont_pk) + 20 from kont) and w.mag_pk = 1 and w.rodzaj in ('W', 'Z', 'Y')
       group by 1, 2 having sum(p.rozchod - p.przychod) > 0);"
add "lots of 200 cards (STAN_PARTII)" \
    "select count(*), sum(s) from (select p.narz_pk, p.wydp_pk_zakup, sum(p.przychod - p.rozchod) s
       from wydp p join wyd w on w.wyd_pk = p.wyd_pk
       where p.narz_pk between 5000 and 5199 and w.mag_pk = 1 group by 1, 2);"
add "issues of a card to people (PODMIEN_NARZ)" \
    "select count(*), sum(s) from (select w.kont_pk, sum(p.rozchod - p.przychod) s from wyd w join wydp p on p.wyd_pk = w.wyd_pk
       where p.narz_pk = 777 and w.rodzaj in ('W', 'Z', 'Y') group by 1);"

printf '\n%-42s %10s %10s %7s\n' "query" "stale s" "fresh s" "ratio"
for i in "${!names[@]}"; do
    a=$(timed "$stale" "${sqls[$i]}")
    b=$(timed "$fresh" "${sqls[$i]}")
    printf '%-42s %10s %10s %7.1f\n' "${names[$i]}" "$a" "$b" "$(echo "$a / $b" | bc -l)"
    echo "    stale: $(plan "$stale" "${sqls[$i]}")"
    echo "    fresh: $(plan "$fresh" "${sqls[$i]}")"
done

# Forced plans of our procedures against the optimizer's own choice, both on fresh statistics.
echo
printf '%-42s %10s %10s\n' "forced plan (fresh statistics)" "forced s" "own s"
group_forced="select count(*), sum(s) from (select p.narz_pk, sum(coalesce(p.przychod, 0) - coalesce(p.rozchod, 0)) s
   from wydp p group by p.narz_pk plan sort (p natural));"
group_own="select count(*), sum(s) from (select p.narz_pk, sum(coalesce(p.przychod, 0) - coalesce(p.rozchod, 0)) s
   from wydp p group by p.narz_pk);"
printf '%-42s %10s %10s\n' "PRZELICZ_STANY / KONTROLA_STANOW grouping" \
    "$(timed "$fresh" "$group_forced")" "$(timed "$fresh" "$group_own")"
echo "    own: $(plan "$fresh" "$group_own")"
# The lot repair asks MIN(WYDP_PK) of the receipt lines per card; a card without a receipt is the
# case that walked the whole primary key. Here: 50 cards with receipts, and the same 50 cards asked
# for a kind no document of the crib has (as a card without a receipt is asked).
lot_forced="execute block returns (n integer) as declare c integer; declare m integer; begin n = 0;
  for select narz_pk from narz where narz_pk between 1000 and 1049 into :c do begin
    select min(p.wydp_pk) from wydp p join wyd w on w.wyd_pk = p.wyd_pk where p.narz_pk = :c and w.rodzaj in ('P', 'MM+')
      plan join (p index (wydp_idx2), w index (pk_wyd)) into :m; n = n + 1; end suspend; end"
lot_own="${lot_forced/plan join (p index (wydp_idx2), w index (pk_wyd)) /}"
nolot_forced="${lot_forced//\'P\', \'MM+\'/\'PZK\'}"
nolot_own="${lot_own//\'P\', \'MM+\'/\'PZK\'}"
printf '%-42s %10s %10s\n' "NAPRAW_WYDP_PK_ZAKUP, cards with receipts" \
    "$(timed "$fresh" "set term ^; $lot_forced ^ set term ;^")" "$(timed "$fresh" "set term ^; $lot_own ^ set term ;^")"
printf '%-42s %10s %10s\n' "NAPRAW_WYDP_PK_ZAKUP, cards without them" \
    "$(timed "$fresh" "set term ^; $nolot_forced ^ set term ;^")" "$(timed "$fresh" "set term ^; $nolot_own ^ set term ;^")"

echo
echo "refresh of every index on the crib ($(basename "$BENCH_DB")):"
for _ in 1 2 3; do "$bin/stelmar-admin" statistics "$fresh"; done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
