#include "db/dataset/searchexpression.h"

namespace stelmar::db {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The select list: the text before the FROM that is not inside parentheses (the whole text when
// there is none). Keeps a column name met again in WHERE or ORDER BY from being taken.
qsizetype selectListEnd(const QString& text)
{
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && (i == 0 || !isNameChar(text.at(i - 1))) &&
                 text.mid(i, 4).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0 &&
                 (i + 4 >= text.size() || !isNameChar(text.at(i + 4))))
            return i;
    }
    return text.size();
}

} // namespace

QString searchExpression(const QString& column, const QString& selectText)
{
    if (column.isEmpty())
        return {};
    // A blank in front lets a column at the very start be found like the others.
    const QString s = QLatin1Char(' ') + selectText.left(selectListEnd(selectText));
    const QString needle = QLatin1Char(' ') + column;
    qsizetype pos = -1;
    for (qsizetype from = 0;;) {
        pos = s.indexOf(needle, from, Qt::CaseInsensitive);
        if (pos < 0)
            return {};
        const qsizetype after = pos + needle.size();
        if (after >= s.size() || !isNameChar(s.at(after)))
            break; // a whole word, not the start of a longer name
        from = pos + 1;
    }
    QString result = column;
    for (qsizetype i = pos - 1; i >= 0; --i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(','))
            return result;
        if (c == QLatin1Char(')'))
            result.clear();
        result.prepend(c);
    }
    return result.trimmed();
}

QString pickerSearchExpression(const QString& column, const QString& selectSql)
{
    QString text = selectSql.toUpper();
    const qsizetype select = text.indexOf(QLatin1String("SELECT"));
    if (select >= 0)
        text.remove(select, 6);
    const QString expression = searchExpression(column.toUpper(), text.trimmed());
    return expression.isEmpty() ? column : expression;
}

} // namespace stelmar::db
