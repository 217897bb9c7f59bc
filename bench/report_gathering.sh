#!/usr/bin/env bash
# Every registered report's data gathering on generated cribs, with its final SQL (the values
# written in) as an isql-fb script beside it, and each statement's plan.
#
#   BENCH_DB=/path/crib.fdb [INSPECTIONS_DB=/path/crib_insp.fdb] bench/report_gathering.sh OUTDIR
#
# BENCH_DB is a crib of `stelmar-admin generate --tools 100000 --lines 2000000 --seed 7`;
# INSPECTIONS_DB the same with --inspections (control dates and inspections). The order reports
# run on a copy of BENCH_DB with the work orders of bench/reports/zlecenia.sql. For each case
# OUTDIR gets CASE.sql (run it as `isql-fb -q -user SYSDBA DB -i CASE.sql`: it fetches every row
# into /dev/null) and CASE.plan; one line per case gives the gathering's own milliseconds, its rows
# and their checksum, and the seconds of CASE.sql in isql-fb run once after it. With PAIRS=N the
# two whole processes are also run in turn N times by farm-bench (CASE.pairs holds its report) and
# the line ends with the median wall times and the median of the pairs' ratios, the figures of
# bench/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?OUTDIR}
bin=build/bin
: "${BENCH_DB:?BENCH_DB must name a generated crib}"
export FIREBIRD=${STELMAR_FIREBIRD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/stelmar/firebird3}
mkdir -p "$out"
orders=$out/crib_zlecenia.fdb
if [ ! -e "$orders" ]; then
    cp "$BENCH_DB" "$orders"
    isql-fb -q -user SYSDBA "$orders" -i bench/reports/zlecenia.sql
    "$bin/stelmar-admin" statistics "$orders" >/dev/null
fi

# CASE REPORT [KLUCZ=WARTOŚĆ]...: the default filters, warehouse 1 and (where offered) every warehouse;
# periods of a year where the dialog's default (today) would find nothing on a generated crib.
run() {
    local db=$1 name=$2
    shift 2
    local line
    line=$("$bin/report_gathering" "$db" "$@" --sql "$out/$name.sql" 2>/dev/null | grep gathering)
    sed -e 's/^SET PLAN ON;/SET PLANONLY ON;/' -e '/^OUTPUT/d' "$out/$name.sql" |
        isql-fb -q -user SYSDBA "$db" 2>&1 | { grep -v "^$" || true; } >"$out/$name.plan"
    local start end
    start=$(date +%s.%N)
    isql-fb -q -user SYSDBA "$db" -i "$out/$name.sql" >/dev/null
    end=$(date +%s.%N)
    local pairs=""
    if [ -n "${PAIRS:-}" ]; then
        farm-bench -n "$PAIRS" --timeout 900 \
            --vs "sh -c 'isql-fb -q -user SYSDBA $db -i $out/$name.sql >/dev/null'" -- \
            "$bin/report_gathering" "$db" "$@" >"$out/$name.pairs" 2>&1
        pairs=$(awk '/^A wall s/ {a=$5} /^B wall s/ {b=$5} /^A\/B wall/ {r=$4}
                     END {printf "; pairs: %s s / %s s, ratio %s", a, b, r}' "$out/$name.pairs")
    fi
    printf '%-34s %s; isql-fb %.2f s%s\n' "$name" "${line#*: }" "$(echo "$end - $start" | bc)" "$pairs"
}

year=(od_dnia=2026.01.01 do_dnia=2026.12.31)
run "$BENCH_DB" stany stany
run "$BENCH_DB" stany-wszystkie stany wszystkie_mag=T
run "$BENCH_DB" stany-na-dzien stany na_dzien=2026.06.01
run "$BENCH_DB" stany-na-dzien-wszystkie stany na_dzien=2026.06.01 wszystkie_mag=T
run "$BENCH_DB" stany-ceny stany ceny=T
run "$BENCH_DB" stany-z-wypozyczonymi stany obejmuje=1
run "$BENCH_DB" stany-tylko-wypozyczone stany obejmuje=2
run "$BENCH_DB" stany-indeks stany na_dzien=2026.06.01 indeks=N-00001
run "$BENCH_DB" stany-minimalne stany-minimalne
run "$BENCH_DB" stany-minimalne-wszystkie stany-minimalne wszystkie_mag=T
run "$BENCH_DB" stany-wg-celow stany-wg-celow
run "$BENCH_DB" stany-wg-celow-wszystkie stany-wg-celow wszystkie_mag=T
run "$BENCH_DB" stany-info stany-info
run "$BENCH_DB" stany-info-wszystkie stany-info wszystkie_mag=T
run "$BENCH_DB" rejestr rejestr-dokumentow "${year[@]}"
run "$BENCH_DB" rejestr-wszystkie rejestr-dokumentow "${year[@]}" wszystkie_mag=T
run "$BENCH_DB" rejestr-szczegolowy rejestr-dokumentow-szczegolowy od_dnia=2026.12.01 do_dnia=2026.12.31
run "$BENCH_DB" obrot obrot-narzedziami "${year[@]}"
run "$BENCH_DB" obrot-wszystkie obrot-narzedziami "${year[@]}" wszystkie_mag=T
run "$BENCH_DB" terminy terminy-zwrotow
run "$BENCH_DB" przeterminowane narzedzia-przeterminowane
run "$BENCH_DB" przeterminowane-wszystkie narzedzia-przeterminowane wszystkie_mag=T
run "$BENCH_DB" przebieg przebieg-narzedzi
run "$BENCH_DB" przebieg-wszystkie przebieg-narzedzi wszystkie_mag=T
run "$BENCH_DB" karty karty-zwrotu "${year[@]}"
run "$BENCH_DB" karty-zbiorczo karty-zwrotu-zbiorczo "${year[@]}"
run "$orders" koszty-zlecen koszty-zlecen "${year[@]}"
run "$orders" koszty-zlecen-aktywne koszty-zlecen "${year[@]}" status=1
run "$orders" zuzycie-zlecenia zuzycie-zlecenia zlecenie=Z/1
if [ -n "${INSPECTIONS_DB:-}" ]; then
    run "$INSPECTIONS_DB" stany-iso stany-iso od_dnia=2027.01.01 do_dnia=2027.12.31
    run "$INSPECTIONS_DB" stany-iso-wszystkie stany-iso od_dnia=2027.01.01 do_dnia=2027.12.31 wszystkie_mag=T obejmuje=1
    run "$INSPECTIONS_DB" stany-harmonogram stany-harmonogram od_dnia=2027.01.04
    run "$INSPECTIONS_DB" stany-harmonogram-wszystkie stany-harmonogram od_dnia=2027.01.04 wszystkie_mag=T obejmuje=1
    run "$INSPECTIONS_DB" koszty-przegladow koszty-przegladow "${year[@]}"
    run "$INSPECTIONS_DB" przyrzady-do-wezwania przyrzady-do-wezwania
    run "$INSPECTIONS_DB" przyrzady-do-wezwania-wszystkie przyrzady-do-wezwania wszystkie_mag=T
fi

# The deadline rule beside the plain grouped pass over the same lines (latest date against latest
# deadline per party and tool), which it must stay within 1.5 times of.
cp bench/reports/terminy_grupowane.sql "$out/terminy-grupowane.sql"
start=$(date +%s.%N)
isql-fb -q -user SYSDBA "$BENCH_DB" -i "$out/terminy-grupowane.sql" >/dev/null
end=$(date +%s.%N)
printf '%-34s isql-fb %.2f s\n' terminy-grupowane "$(echo "$end - $start" | bc)"
