/*
 * Prefix search over a list plus the upkeep of a fixed prefix in an edit; the functions are pure,
 * and narrowing applies the one-entry test to each entry in turn.
 */
#include "core/fastsearchlist.h"

namespace stelmar {

QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return out;
}

bool fastSearchMatches(const QString& text, const QString& typed)
{
    if (typed.size() > text.size())
        return false;
    return asciiUpper(text.left(typed.size())) == asciiUpper(typed);
}

QList<FastSearchEntry> narrowFastSearch(const QList<FastSearchEntry>& entries, const QString& typed)
{
    QList<FastSearchEntry> out;
    for (const FastSearchEntry& e : entries) {
        if (fastSearchMatches(e.text, typed))
            out.append(e);
    }
    return out;
}

QString protectPattern(const QString& text, const QString& pattern, bool deleteKey)
{
    if (pattern.isEmpty() || text.left(pattern.size()) == pattern)
        return text;
    // With pattern "ABC", typing X gives "ABXCdef" and drops 4 characters; deleting B gives
    // "ACdef" and drops 2. Both leave "def" and return "ABCdef".
    const qsizetype drop = deleteKey ? pattern.size() - 1 : pattern.size() + 1;
    return pattern + text.mid(drop);
}

} // namespace stelmar
