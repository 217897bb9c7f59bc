/*
 * Takes a select statement apart into its clauses and select-list items, and puts it together
 * again with extra conditions, another ordering or without its limit. All searching is done on a
 * masked copy of the text, in which comments, literals and nested parts cannot pass for keywords
 * or separators. The copy is as long as the original, so a position found in it cuts the original
 * text. SelectSql::parse fills the fields that build(), item() and belongsToMainTable() read
 * later, and sets valid as its last step.
 */
#include "db/dataset/selectsql.h"

#include <QRegularExpression>

namespace stelmar::db {

namespace {

// Blanks comments, literals and (when `nested` is false) the inside of parentheses.
QString mask(const QString& sql, bool blankNested)
{
    // Characters are overwritten in place, never added or removed; callers rely on this when they
    // use positions from the mask on the original.
    QString out = sql;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                out[i++] = u' ';
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            while (i < stop)
                out[i++] = u' ';
            continue;
        }
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped quote inside the literal, so it does not end
                    // it.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Keep the quotes, blank the inside (an identifier in quotes stays a word-less blank).
            for (qsizetype k = i + 1; k < j && k < n; ++k)
                out[k] = u'x';
            // Inside parentheses the quotes and the x filling go too, or they would stay behind as
            // a word in the blanked part.
            if (depth > 0 && blankNested) {
                for (qsizetype k = i; k <= j && k < n; ++k)
                    out[k] = u' ';
            }
            // With no closing quote j is n, so this passes the end and the loop stops.
            i = j + 1;
            continue;
        }
        if (c == u'(') {
            // Tested before depth grows here and after it drops at the closing one, so the
            // outermost pair stays visible: "(A(1))" becomes "(", four blanks and ")".
            if (depth > 0 && blankNested)
                out[i] = u' ';
            ++depth;
            ++i;
            continue;
        }
        if (c == u')') {
            --depth;
            if (depth > 0 && blankNested)
                out[i] = u' ';
            ++i;
            continue;
        }
        if (depth > 0 && blankNested)
            out[i] = u' ';
        ++i;
    }
    return out;
}

qsizetype findKeyword(const QString& masked, const QString& pattern, qsizetype from,
                      qsizetype* length = nullptr)
{
    // The pattern is a regular expression, so "GROUP\s+BY" also matches with several blanks or a
    // line break between the words. That is why the matched length is handed back: "GROUP   BY"
    // takes 10 characters, not 8.
    const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(masked, from);
    if (!m.hasMatch())
        return -1;
    if (length)
        *length = m.capturedLength();
    return m.capturedStart();
}

SelectItem parseItem(const QString& text)
{
    SelectItem item;
    const QString t = text.trimmed();
    const QString masked = maskSql(t);
    item.expression = t;
    static const QRegularExpression asAlias(QStringLiteral("^(.*\\S)\\s+AS\\s+(\"?[\\w$]+\"?)$"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bareAlias(QStringLiteral("^(.*[\\w$\")'])\\s+(\"?[\\w$]+\"?)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    // The form with AS is tried first. The bare form wants a name, quote or closing parenthesis
    // before the blank, so "R.NAZWA RN" gives the alias RN, while "A + B" has an operator there
    // and stays one expression without an alias.
    QRegularExpressionMatch m = asAlias.match(masked);
    if (!m.hasMatch())
        m = bareAlias.match(masked);
    if (m.hasMatch()) {
        // Group 1 starts at 0, so its length in the mask is where the expression ends in the real
        // text.
        item.expression = t.left(m.capturedLength(1)).trimmed();
        QString alias = t.mid(m.capturedStart(2), m.capturedLength(2));
        // A quoted alias keeps its case and loses its quotes; an unquoted one is upper-cased, as
        // Firebird itself does with unquoted names.
        if (alias.startsWith(u'"'))
            item.alias = alias.mid(1, alias.size() - 2);
        else
            item.alias = alias.toUpper();
    }
    static const QRegularExpression plain(QStringLiteral("^(?:([\\w$]+)\\.)?([\\w$]+|\\*)$"));
    const QRegularExpressionMatch p = plain.match(item.expression);
    // "r.nazwa" gives qualifier R, column NAZWA and, with no alias written, alias NAZWA. For a
    // computed expression column stays empty, which belongsToMainTable() takes as not belonging to
    // the table.
    if (p.hasMatch()) {
        item.qualifier = p.captured(1).toUpper();
        if (p.captured(2) == u"*") {
            item.star = true;
        } else {
            item.column = p.captured(2).toUpper();
            if (item.alias.isEmpty())
                item.alias = item.column;
        }
    }
    return item;
}

} // namespace

QString maskSql(const QString& sql)
{
    return mask(sql, true);
}

QStringList splitTopLevel(const QString& text, QChar separator)
{
    // With a comma as separator, "A, COALESCE(B, C)" gives two parts, since the inner comma is
    // blanked. Parts are not trimmed, and an empty text gives one empty part.
    const QString masked = maskSql(text);
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < masked.size(); ++i) {
        if (masked[i] == separator) {
            parts << text.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << text.mid(start);
    return parts;
}

QString reverseOrdering(const QString& ordering)
{
    QStringList out;
    static const QRegularExpression desc(QStringLiteral("\\s+DESC(ENDING)?\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression asc(QStringLiteral("\\s+ASC(ENDING)?\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    // "NAZWA DESC, KOD" becomes "NAZWA ASC, KOD DESC": a term without a direction counts as
    // ascending.
    for (const QString& termText : splitTopLevel(ordering)) {
        QString term = termText.trimmed();
        if (term.isEmpty())
            continue;
        const QString masked = maskSql(term);
        QRegularExpressionMatch m = desc.match(masked);
        if (m.hasMatch()) {
            term = term.left(m.capturedStart()) + QStringLiteral(" ASC") + term.mid(m.capturedEnd());
        } else {
            m = asc.match(masked);
            if (m.hasMatch())
                term = term.left(m.capturedStart()) + QStringLiteral(" DESC") + term.mid(m.capturedEnd());
            else {
                // Insert DESC before a NULLS clause, else at the end.
                static const QRegularExpression nulls(QStringLiteral("\\s+NULLS\\s+(FIRST|LAST)\\b"),
                                                      QRegularExpression::CaseInsensitiveOption);
                // "KOD NULLS LAST" becomes "KOD DESC NULLS LAST"; the NULLS clause is kept as
                // written.
                const QRegularExpressionMatch n = nulls.match(masked);
                if (n.hasMatch())
                    term =
                        term.left(n.capturedStart()) + QStringLiteral(" DESC") + term.mid(n.capturedStart());
                else
                    term += QStringLiteral(" DESC");
            }
        }
        out << term;
    }
    return out.join(QStringLiteral(", "));
}

SelectSql SelectSql::parse(const QString& sqlText)
{
    SelectSql s;
    QString sql = sqlText.trimmed();
    // build() appends clauses after this text, so a closing semicolon must not stay in it.
    while (sql.endsWith(u';'))
        sql.chop(1);
    const QString masked = maskSql(sql);
    qsizetype len = 0;
    const qsizetype selectPos = findKeyword(masked, QStringLiteral("SELECT"), 0, &len);
    if (selectPos < 0)
        return s;
    const qsizetype listStart = selectPos + len;
    // A FROM in a subquery of the select list is blanked in the mask, so this is the outer one.
    const qsizetype fromPos = findKeyword(masked, QStringLiteral("FROM"), listStart);
    if (fromPos < 0)
        return s;
    // build() adds its conditions and ordering to a single select, so a union at the top level is
    // left unparsed. One inside parentheses is masked and does not stop the parse.
    if (findKeyword(masked, QStringLiteral("UNION"), fromPos) >= 0)
        return s;

    struct Clause
    {
        qsizetype pos;
        qsizetype len;
        int kind;
    };
    enum { Where, Group, Having, Plan, Order, Rows, Offset, Fetch, ForUpdate, WithLock };
    const std::pair<const char*, int> patterns[] = {{"WHERE", Where},
                                                    {"GROUP\\s+BY", Group},
                                                    {"HAVING", Having},
                                                    {"PLAN", Plan},
                                                    {"ORDER\\s+BY", Order},
                                                    {"ROWS", Rows},
                                                    {"OFFSET", Offset},
                                                    {"FETCH", Fetch},
                                                    {"FOR\\s+UPDATE", ForUpdate},
                                                    {"WITH\\s+LOCK", WithLock}};
    QList<Clause> clauses;
    for (const auto& [pattern, kind] : patterns) {
        qsizetype l = 0;
        const qsizetype p = findKeyword(masked, QString::fromLatin1(pattern), fromPos + 4, &l);
        if (p >= 0)
            clauses.append({p, l, kind});
    }
    // The clauses were found in the order of the table above; sorted by position, each one ends
    // where the next begins.
    std::sort(clauses.begin(), clauses.end(), [](const Clause& a, const Clause& b) { return a.pos < b.pos; });
    const auto end = [&](qsizetype i) { return i + 1 < clauses.size() ? clauses[i + 1].pos : sql.size(); };
    const qsizetype fromEnd = clauses.isEmpty() ? sql.size() : clauses.first().pos;

    // FIRST, SKIP and DISTINCT stay in the head, so build() sends them even when keepLimit is
    // false.
    s.head = sql.left(fromPos).trimmed();
    s.from = sql.mid(fromPos, fromEnd - fromPos).trimmed();
    for (qsizetype i = 0; i < clauses.size(); ++i) {
        const Clause& c = clauses[i];
        const QString body = sql.mid(c.pos + c.len, end(i) - c.pos - c.len).trimmed();
        const QString whole = sql.mid(c.pos, end(i) - c.pos).trimmed();
        switch (c.kind) {
        case Where:
            s.where = body;
            break;
        case Group:
        case Having:
        case Plan:
            // Kept with their keywords, unlike where and orderBy, whose keywords build() writes
            // itself.
            s.groupBy += (s.groupBy.isEmpty() ? QString() : QStringLiteral(" ")) + whole;
            break;
        case Order:
            s.orderBy = body;
            break;
        case Rows:
        case Offset:
        case Fetch:
            // Pieces are joined in text order, which restores a clause cut at ROWS: "FETCH FIRST
            // 10 ROWS ONLY" is found as "FETCH FIRST 10" and "ROWS ONLY".
            s.limit += (s.limit.isEmpty() ? QString() : QStringLiteral(" ")) + whole;
            break;
        case ForUpdate:
        case WithLock:
            // Only the fact is kept; build() does not write the clause back.
            s.forUpdate = true;
            break;
        }
    }

    // The select list: skip FIRST n / SKIP n / DISTINCT / ALL.
    QString list = sql.mid(listStart, fromPos - listStart);
    static const QRegularExpression modifiers(
        QStringLiteral("^\\s*((FIRST|SKIP)\\s+(\\d+|:[\\w$]+|\\?|\\([^)]*\\))\\s+|DISTINCT\\s+|ALL\\s+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Each pass cuts one modifier from the front: "FIRST 10 SKIP 20 DISTINCT A, B" needs three to
    // leave "A, B".
    for (;;) {
        const QRegularExpressionMatch m = modifiers.match(list);
        if (!m.hasMatch())
            break;
        list = list.mid(m.capturedLength());
    }
    s.selectList = list.trimmed();
    for (const QString& part : splitTopLevel(s.selectList))
        s.items << parseItem(part);

    // The main table: the first name after FROM, with its alias.
    static const QRegularExpression firstTable(
        QStringLiteral("^FROM\\s+(\"?[\\w$]+\"?)(?:\\s+(?:AS\\s+)?(?!(?:LEFT|RIGHT|FULL|INNER|JOIN|OUTER|"
                       "CROSS|NATURAL)\\b)([\\w$]+))?"),
        QRegularExpression::CaseInsensitiveOption);
    // The join words are barred as an alias: "FROM TOWAR LEFT JOIN ..." gives an empty alias,
    // "FROM TOWAR T LEFT JOIN ..." gives T. When FROM starts with a subquery nothing matches and
    // the main table is not set, yet the parse is still valid.
    const QRegularExpressionMatch t = firstTable.match(s.from);
    if (t.hasMatch()) {
        s.mainTable = t.captured(1).remove(u'"').toUpper();
        s.mainAlias = t.captured(2).toUpper();
        const QString maskedFrom = maskSql(s.from);
        s.singleTable = !maskedFrom.contains(u',') && findKeyword(maskedFrom, QStringLiteral("JOIN"), 0) < 0;
    }
    s.valid = true;
    return s;
}

QString SelectSql::build(const QStringList& conditions, const QString& ordering, bool keepLimit) const
{
    QString sql = head + QStringLiteral(" ") + from;
    QStringList all;
    // The parentheses keep an OR inside its own condition: "A = 1 OR B = 2" with "C = 3" gives "(A
    // = 1 OR B = 2) AND (C = 3)".
    if (!where.isEmpty())
        all << QStringLiteral("(%1)").arg(where);
    for (const QString& c : conditions)
        all << QStringLiteral("(%1)").arg(c);
    if (!all.isEmpty())
        sql += QStringLiteral(" WHERE ") + all.join(QStringLiteral(" AND "));
    if (!groupBy.isEmpty())
        sql += QStringLiteral(" ") + groupBy;
    const QString order = effectiveOrder(ordering);
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    if (keepLimit && !limit.isEmpty())
        sql += QStringLiteral(" ") + limit;
    return sql;
}

const SelectItem* SelectSql::item(const QString& alias) const
{
    // The first match wins. The pointer leads into items, so it holds only while that list is
    // unchanged.
    for (const SelectItem& i : items)
        if (!i.star && i.alias.compare(alias, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

bool SelectSql::belongsToMainTable(const SelectItem& item) const
{
    if (item.column.isEmpty())
        return false;
    // Without a qualifier, a column in a join could come from another table, so it counts only
    // when FROM names a single one.
    if (item.qualifier.isEmpty())
        return singleTable;
    // parse() upper-cased all three names, so a plain comparison is enough.
    return item.qualifier == mainTable || (!mainAlias.isEmpty() && item.qualifier == mainAlias);
}

} // namespace stelmar::db
