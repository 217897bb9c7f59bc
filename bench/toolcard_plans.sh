#!/bin/bash
# The plans Firebird chooses for the tool card's reads on a database (a copy of a generated crib):
# the cards of a warehouse, the turnover of a card and its whereabouts. The SQL is the program's own
# (src/db/tools/toolcard.cpp), with its parameters as "?".
#
#   bench/toolcard_plans.sh DATABASE
set -euo pipefail
db=${1:?usage: toolcard_plans.sh DATABASE}
src=$(dirname "$0")/../src/db/tools/toolcard.cpp

# The text of a C++ string function of toolcard.cpp, joined, its :PARAMETERS as ?.
sql_of() {
    awk -v fn="$1" '$0 ~ "^QString " fn "\\(" {on=1} on && /"/ {print} on && /^}/ {exit}' "$src" |
        grep -o '"[^"]*"' | tr -d '"' | tr -d '\n' | sed -E 's/:[A-Z_]+/?/g'
}
plan() {
    printf 'set planonly;\n%s;\n' "$1" | isql-fb -q -user SYSDBA "$db" 2>&1 | grep PLAN | tail -1 | cut -c1-400
}
echo "turnover:    $(plan "$(sql_of turnoverSql)")"
echo "whereabouts: $(plan "$(sql_of whereaboutsSql)")"
columns=$(awk '/^const QString kCardColumns/ {on=1} on {print} on && /;$/ {exit}' "$src" | grep -o '"[^"]*"' |
    tr -d '"' | tr -d '\n')
cards="${columns}WHERE MAG_PK = ? AND (ZLIKWIDOWANE IS NULL OR ZLIKWIDOWANE <> 'T') ORDER BY NAZWA"
echo "cards:       $(plan "$cards")"
