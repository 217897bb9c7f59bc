#pragma once

#include <QList>
#include <QString>

namespace stelmar::db {

// One item of a select list: "expression [AS] alias".
struct SelectItem
{
    QString expression; // as written
    QString alias;      // upper case; the column name for a plain column without alias
    QString qualifier;  // upper-case table or alias before the dot of a plain column ("W" of W.NAZWA)
    QString column;     // upper-case column of a plain column item, empty for an expression
    bool star = false;  // "*" or "T.*"
};

// A select statement cut at its top-level clauses, so that conditions and an ordering can be added
// to the program's own SQL without touching text inside parentheses, strings or comments.
// Handles one SELECT (no UNION); CTEs are not expected.
struct SelectSql
{
    bool valid = false;
    QString head;             // "SELECT [FIRST/SKIP/DISTINCT] list"
    QString selectList;       // the list alone
    QString from;             // "FROM ..." (joins included)
    QString where;            // the condition, without WHERE
    QString groupBy;          // "GROUP BY ... HAVING ... PLAN ..." as written
    QString orderBy;          // the ordering, without ORDER BY
    QString limit;            // "ROWS ..." / "OFFSET ..." / "FETCH ..." as written
    bool forUpdate = false;   // "FOR UPDATE [OF ...] [WITH LOCK]" (dropped from the text)
    QString mainTable;        // upper-case first table of FROM
    QString mainAlias;        // its alias (upper case), empty when none
    bool singleTable = false; // FROM names one table and no join
    QList<SelectItem> items;

    static SelectSql parse(const QString& sql);

    // The statement with extra conditions (ANDed to the own WHERE) and an ordering replacing the
    // own one (empty: keep the own).
    QString build(const QStringList& conditions, const QString& ordering = {}, bool keepLimit = true) const;
    // The effective ordering: `ordering` when given, else the own.
    QString effectiveOrder(const QString& ordering) const { return ordering.isEmpty() ? orderBy : ordering; }
    // The item with this alias (case-insensitive), nullptr when none.
    const SelectItem* item(const QString& alias) const;
    // Whether the item is a column of the main table.
    bool belongsToMainTable(const SelectItem& item) const;
};

// The same text with string literals, quoted identifiers, comments and everything inside parentheses
// blanked out (positions kept), so that top-level keywords and commas can be found with plain search.
QString maskSql(const QString& sql);

// Splits a top-level comma-separated list (respecting parentheses, strings and comments).
QStringList splitTopLevel(const QString& text, QChar separator = QLatin1Char(','));

// Each term of an ordering ("A, B DESC") reversed ("A DESC, B ASC"); NULLS FIRST/LAST kept as written.
QString reverseOrdering(const QString& ordering);

} // namespace stelmar::db
