#!/usr/bin/env bash
# Times the schema upgrade of a version-2 database holding a generated crib to the current version.
set -euo pipefail
cd "$(dirname "$0")/.."
tools=${1:-100000}
lines=${2:-1000000}
bin=${STELMAR_BIN_DIR:-build/bin}
work=$(mktemp -d /tmp/stelmar-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
db="$work/stara.fdb"
export FIREBIRD=${STELMAR_FIREBIRD_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/stelmar/firebird3}
"$bin/stelmar-admin" version /nonexistent >/dev/null 2>&1 || true # prepares the private runtime

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }

# The version-2 schema, then a crib: employees, tool cards, one document per 100 lines, lines that
# cycle over the cards (receipts first, then issues and returns); the generators continue after the
# keys written, as a program that wrote them would have left them.
{
    echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250 COLLATION PXW_PLK;"
    cat tests/db/upgrade/wersja2.sql
    cat <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 500) DO BEGIN
    INSERT INTO KONT (KONT_PK, KONT, ID, NAZWA, AKTYWNY) VALUES (:I, :I, 'P' || :I, 'PRACOWNIK ' || :I, 'T');
    I = I + 1;
  END
  I = 1;
  WHILE (I <= $tools) DO BEGIN
    INSERT INTO NARZ (NARZ_PK, INDEKS, NAZWA, JM, STAN_AKT, SKLADANE, ZLIKWIDOWANE)
      VALUES (:I, 'IND' || :I, 'NARZĘDZIE ' || :I, 'szt', 0, 'N', 'N');
    I = I + 1;
  END
  I = 1;
  WHILE (I <= $lines / 100) DO BEGIN
    INSERT INTO WYD (WYD_PK, ROZCHOD, DOKUMENT, KONT_PK, DATA, CEL)
      VALUES (:I, IIF(MOD(:I, 3) = 2, 'N', 'T'), :I, MOD(:I, 500) + 1, DATEADD(MOD(:I, 3000) DAY TO DATE '2004-01-01'), 'cel');
    I = I + 1;
  END
  I = 1;
  WHILE (I <= $lines) DO BEGIN
    INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, PRZYCHOD, ROZCHOD)
      VALUES (:I, (:I - 1) / 100 + 1, MOD(:I - 1, $tools) + 1, IIF(:I <= $tools, 10, 0), IIF(:I <= $tools, 0, 1));
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
ALTER SEQUENCE GEN_KONT_PK RESTART WITH 500;
ALTER SEQUENCE GEN_NARZ_PK RESTART WITH $tools;
ALTER SEQUENCE GEN_WYD_PK RESTART WITH $((lines / 100));
ALTER SEQUENCE GEN_WYDP_PK RESTART WITH $lines;
COMMIT;
SQL
} > "$work/stara.sql"
t0=$(now); isql-fb -q -ch UTF8 -i "$work/stara.sql"; t1=$(now)
echo "version-2 crib:       $(printf '%.2f' "$(elapsed "$t0" "$t1")") s ($tools tool cards, $lines lines)"

# Documents and lines counted by isql, independently of the upgrade's own check.
counts() {
    printf 'select count(*) from wyd;\nselect count(*) from wydp;\n' |
        isql-fb -q -user SYSDBA "$db" | awk '$1 ~ /^[0-9]+$/ { printf "%s ", $1 }'
}
read -r docs_before lines_before <<< "$(counts)"

# The log is read as it comes, so each version block gets its own time; blocks of a second or
# more are listed.
block=""
t0=$(now); tb=$t0
while IFS= read -r line; do
    printf '%s\n' "$line" >> "$work/upgrade.log"
    if [[ $line == "AKTUALIZYJE DO WERSJI = "* ]]; then
        t=$(now)
        [[ -n $block ]] && echo "$block $(elapsed "$tb" "$t")" >> "$work/blocks.txt"
        block=${line#AKTUALIZYJE DO WERSJI = }; tb=$t
    elif [[ $line == "Wykonuję kopię bazy przed aktualizacją: "* ]]; then
        tk=$(now)
    elif [[ $line == "Kopia bazy przed aktualizacją: "* ]]; then
        echo "backup (gbak):        $(printf '%.2f' "$(elapsed "$tk" "$(now)")") s" >> "$work/extra.txt"
    fi
done < <(rc=0; "$bin/stelmar-admin" upgrade "$db" || rc=$?; echo "stelmar-admin exit code: $rc" > "$work/status")
t1=$(now)
[[ -n $block ]] && echo "$block $(elapsed "$tb" "$t1")" >> "$work/blocks.txt"
cat "$work/status"
grep '^Liczba błędów: ' "$work/upgrade.log" | tail -1
cp "$work/upgrade.log" "${UPGRADE_LOG:-/tmp/upgrade_from_v2.log}"
echo "log: ${UPGRADE_LOG:-/tmp/upgrade_from_v2.log}"
echo "version blocks of 1 s or more:"
awk '$2 >= 1 { printf "  block %3d  %10.2f s\n", $1, $2 }' "$work/blocks.txt"
echo "upgrade 2 -> $("$bin/stelmar-admin" version "$db"):      $(printf '%.2f' "$(elapsed "$t0" "$t1")") s"
[[ -f $work/extra.txt ]] && cat "$work/extra.txt"
echo "closing steps of the upgrade (from its log):"
grep -E '^(Stan przed aktualizacją|Włączenie wyzwalaczy|Zabezpieczenie haseł|Uprawnienia administratorów|Przeliczenie stanów|Kontrola dokumentów i pozycji)[^(]* \([0-9]+ ms\)$' \
    "$work/upgrade.log" | sed 's/^/  /' || true
grep -E '^Dokumenty: przed ' "$work/upgrade.log" | sed 's/^/  upgrade check: /' || true
read -r docs_after lines_after <<< "$(counts)"
echo "documents before/after: $docs_before / $docs_after"
echo "lines before/after:     $lines_before / $lines_after"
[[ $docs_before == "$docs_after" && $lines_before == "$lines_after" ]] || echo "LINES OR DOCUMENTS LOST"
