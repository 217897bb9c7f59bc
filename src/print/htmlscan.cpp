#include "print/htmlscan.h"

#include <QSet>

namespace stelmar::print {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

const QSet<QString>& blockElements()
{
    static const QSet<QString> names = {
        QStringLiteral("p"),          QStringLiteral("div"),    QStringLiteral("h1"),
        QStringLiteral("h2"),         QStringLiteral("h3"),     QStringLiteral("h4"),
        QStringLiteral("h5"),         QStringLiteral("h6"),     QStringLiteral("ul"),
        QStringLiteral("ol"),         QStringLiteral("dl"),     QStringLiteral("pre"),
        QStringLiteral("blockquote"), QStringLiteral("center"), QStringLiteral("hr"),
        QStringLiteral("address"),    QStringLiteral("table")};
    return names;
}

// The index of the token that closes the element opened at `open` (-1 when the markup ends first).
int matchingClose(const QList<HtmlToken>& tokens, int open)
{
    const QString& name = tokens[open].name;
    int depth = 0;
    for (int i = open; i < tokens.size(); ++i) {
        const HtmlToken& t = tokens[i];
        if (t.name != name)
            continue;
        if (t.kind == HtmlToken::Kind::Open && !t.selfClosing)
            ++depth;
        else if (t.kind == HtmlToken::Kind::Close && --depth == 0)
            return i;
    }
    return -1;
}

bool isBlank(const QString& html, const HtmlToken& t)
{
    for (qsizetype i = t.start; i < t.end; ++i)
        if (!html[i].isSpace())
            return false;
    return true;
}

int colspanOf(const HtmlToken& t)
{
    bool ok = false;
    const int span = t.attributes.value(QStringLiteral("colspan")).toInt(&ok);
    return ok && span > 1 ? span : 1;
}

// Tables at the top level of a span of tokens (not inside another table).
int topLevelTables(const QList<HtmlToken>& tokens, int from, int to)
{
    int count = 0;
    int depth = 0;
    for (int i = from; i <= to; ++i) {
        if (tokens[i].name != u"table")
            continue;
        if (tokens[i].kind == HtmlToken::Kind::Open) {
            if (depth == 0)
                ++count;
            ++depth;
        } else if (tokens[i].kind == HtmlToken::Kind::Close) {
            --depth;
        }
    }
    return count;
}

struct RowCells
{
    QList<int> lengths;
    int columns = 0;
    bool single = true;
};

// The cells of the row between tokens `open` and `close`.
RowCells rowCells(const QString& html, const QList<HtmlToken>& tokens, int open, int close)
{
    RowCells row;
    for (int i = open + 1; i < close; ++i) {
        const HtmlToken& t = tokens[i];
        if (t.kind != HtmlToken::Kind::Open || (t.name != u"td" && t.name != u"th"))
            continue;
        const int end = matchingClose(tokens, i);
        if (end < 0 || end > close)
            break;
        const int span = colspanOf(t);
        row.single = row.single && span == 1;
        row.lengths << int(htmlText(html.mid(t.end, tokens[end].start - t.end)).size());
        for (int extra = 1; extra < span; ++extra)
            row.lengths << 0;
        row.columns += span;
        i = end;
    }
    return row;
}

// Tag names share the text of the known ones: a long report has hundreds of thousands of tags.
QString internedName(QStringView text)
{
    static const QStringList known = {
        QStringLiteral("td"),    QStringLiteral("tr"),     QStringLiteral("th"),    QStringLiteral("b"),
        QStringLiteral("br"),    QStringLiteral("p"),      QStringLiteral("table"), QStringLiteral("thead"),
        QStringLiteral("tbody"), QStringLiteral("tfoot"),  QStringLiteral("span"),  QStringLiteral("div"),
        QStringLiteral("i"),     QStringLiteral("u"),      QStringLiteral("img"),   QStringLiteral("a"),
        QStringLiteral("font"),  QStringLiteral("center"), QStringLiteral("small"), QStringLiteral("h1"),
        QStringLiteral("h2"),    QStringLiteral("h3"),     QStringLiteral("hr"),    QStringLiteral("meta")};
    for (const QString& name : known)
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return name;
    return text.toString().toLower();
}

} // namespace

bool isVoidElement(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("br"),  QStringLiteral("hr"),    QStringLiteral("img"),  QStringLiteral("meta"),
        QStringLiteral("col"), QStringLiteral("input"), QStringLiteral("link"), QStringLiteral("wbr")};
    return names.contains(name);
}

QList<HtmlToken> tokenizeHtml(const QString& html)
{
    QList<HtmlToken> tokens;
    const qsizetype n = html.size();
    qsizetype pos = 0;
    while (pos < n) {
        if (html[pos] != u'<') {
            qsizetype end = html.indexOf(u'<', pos);
            if (end < 0)
                end = n;
            tokens.append(HtmlToken{HtmlToken::Kind::Text, {}, {}, pos, end, false});
            pos = end;
            continue;
        }
        if (QStringView(html).mid(pos).startsWith(u"<!--")) {
            qsizetype end = html.indexOf(QStringLiteral("-->"), pos + 4);
            end = end < 0 ? n : end + 3;
            tokens.append(HtmlToken{HtmlToken::Kind::Comment, {}, {}, pos, end, false});
            pos = end;
            continue;
        }
        // A tag: up to the '>' outside quotes.
        qsizetype end = pos + 1;
        QChar quote;
        while (end < n) {
            const QChar c = html[end];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
            ++end;
        }
        end = qMin(n, end + 1);
        HtmlToken token;
        token.start = pos;
        token.end = end;
        qsizetype i = pos + 1;
        token.kind = HtmlToken::Kind::Open;
        if (i < n && html[i] == u'/') {
            token.kind = HtmlToken::Kind::Close;
            ++i;
        }
        const qsizetype nameStart = i;
        while (i < end && isNameChar(html[i]))
            ++i;
        token.name = internedName(QStringView(html).mid(nameStart, i - nameStart));
        if (token.name.isEmpty()) {
            // A lone '<': text as Qt reads it.
            tokens.append(HtmlToken{HtmlToken::Kind::Text, {}, {}, pos, pos + 1, false});
            pos = pos + 1;
            continue;
        }
        // Attributes.
        while (i < end - 1) {
            while (i < end - 1 && (html[i].isSpace() || html[i] == u'/'))
                ++i;
            const qsizetype attrStart = i;
            while (i < end - 1 && isNameChar(html[i]))
                ++i;
            if (i == attrStart) {
                ++i;
                continue;
            }
            const QString attr = html.mid(attrStart, i - attrStart).toLower();
            QString value;
            while (i < end - 1 && html[i].isSpace())
                ++i;
            if (i < end - 1 && html[i] == u'=') {
                ++i;
                while (i < end - 1 && html[i].isSpace())
                    ++i;
                if (i < end - 1 && (html[i] == u'"' || html[i] == u'\'')) {
                    const QChar q = html[i];
                    const qsizetype close = html.indexOf(q, i + 1);
                    const qsizetype stop = close < 0 || close > end ? end - 1 : close;
                    value = html.mid(i + 1, stop - i - 1);
                    i = stop + 1;
                } else {
                    const qsizetype valueStart = i;
                    while (i < end - 1 && !html[i].isSpace())
                        ++i;
                    value = html.mid(valueStart, i - valueStart);
                }
            }
            token.attributes.insert(attr, value);
        }
        token.selfClosing = isVoidElement(token.name) || (end >= 2 && html[end - 2] == u'/');
        tokens.append(token);
        pos = end;
    }
    return tokens;
}

QString htmlText(const QString& html)
{
    QString out;
    bool space = false;
    const auto addSpace = [&] {
        if (!out.isEmpty() && !out.endsWith(u'\n'))
            space = true;
    };
    for (const HtmlToken& t : tokenizeHtml(html)) {
        if (t.kind == HtmlToken::Kind::Open && t.name == u"br") {
            out += u'\n';
            space = false;
            continue;
        }
        if (t.kind != HtmlToken::Kind::Text) {
            if ((t.name == u"p" || t.name == u"div" || t.name == u"tr") && t.kind == HtmlToken::Kind::Close &&
                !out.isEmpty() && !out.endsWith(u'\n'))
                out += u'\n';
            else if (t.name == u"td" || t.name == u"th")
                addSpace();
            continue;
        }
        for (qsizetype i = t.start; i < t.end; ++i) {
            const QChar c = html[i];
            if (c.isSpace()) {
                addSpace();
                continue;
            }
            if (space) {
                out += u' ';
                space = false;
            }
            if (c != u'&') {
                out += c;
                continue;
            }
            const qsizetype semi = html.indexOf(u';', i);
            if (semi < 0 || semi >= t.end || semi - i > 10) {
                out += c;
                continue;
            }
            const QStringView entity = QStringView(html).mid(i + 1, semi - i - 1);
            if (entity == u"amp")
                out += u'&';
            else if (entity == u"lt")
                out += u'<';
            else if (entity == u"gt")
                out += u'>';
            else if (entity == u"quot")
                out += u'"';
            else if (entity == u"apos" || entity == u"#39")
                out += u'\'';
            else if (entity == u"nbsp")
                out += u' ';
            else if (entity.startsWith(u'#'))
                out += QChar(entity.mid(1).toInt());
            else
                out += html.mid(i, semi - i + 1);
            i = semi;
        }
    }
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

BodyItems splitBody(const QString& html)
{
    BodyItems result;
    const QList<HtmlToken> tokens = tokenizeHtml(html);
    const auto span = [&](int from, int to) {
        return html.mid(tokens[from].start, tokens[to].end - tokens[from].start);
    };
    qsizetype inlineStart = -1;
    qsizetype inlineEnd = -1;
    const auto flushInline = [&] {
        if (inlineStart >= 0) {
            const QString text = html.mid(inlineStart, inlineEnd - inlineStart);
            if (!text.trimmed().isEmpty()) {
                BodyItem item;
                item.html = text;
                result.items.append(item);
            }
        }
        inlineStart = -1;
    };

    int i = 0;
    while (i < tokens.size()) {
        const HtmlToken& t = tokens[i];
        if (t.kind == HtmlToken::Kind::Comment) {
            ++i;
            continue;
        }
        if (t.kind == HtmlToken::Kind::Close)
            return result; // a close without its opening tag: not ours to cut
        const bool block = t.kind == HtmlToken::Kind::Open && blockElements().contains(t.name);
        if (!block) {
            // Inline content (text, <b>, <br>, <img>): one run up to the next block.
            int end = i;
            if (t.kind == HtmlToken::Kind::Open && !t.selfClosing) {
                end = matchingClose(tokens, i);
                if (end < 0)
                    return result;
            }
            if (t.kind == HtmlToken::Kind::Text && isBlank(html, t) && inlineStart < 0) {
                i = end + 1;
                continue;
            }
            if (inlineStart < 0)
                inlineStart = t.start;
            inlineEnd = tokens[end].end;
            i = end + 1;
            continue;
        }
        flushInline();
        const int close = t.selfClosing ? i : matchingClose(tokens, i);
        if (close < 0)
            return result;
        if (t.name != u"table") {
            BodyItem item;
            item.html = span(i, close);
            item.innerTables = topLevelTables(tokens, i + 1, close - 1);
            result.items.append(item);
            i = close + 1;
            continue;
        }
        // A table: its opening tag, heading and rows.
        BodyTable table;
        table.openTag = html.mid(t.start, t.end - t.start);
        table.closeTag = html.mid(tokens[close].start, tokens[close].end - tokens[close].start);
        const int tableIndex = int(result.tables.size());
        QList<BodyItem> rows;
        bool cut = true;
        for (int j = i + 1; j < close && cut; ++j) {
            const HtmlToken& c = tokens[j];
            if (c.kind == HtmlToken::Kind::Comment || (c.kind == HtmlToken::Kind::Text && isBlank(html, c)))
                continue;
            if (c.kind == HtmlToken::Kind::Open && (c.name == u"tbody" || c.name == u"tfoot"))
                continue; // their rows are the table's rows
            if (c.kind == HtmlToken::Kind::Close && (c.name == u"tbody" || c.name == u"tfoot"))
                continue;
            if (c.kind == HtmlToken::Kind::Open && c.name == u"thead" && rows.isEmpty() &&
                table.head.isEmpty()) {
                const int end = matchingClose(tokens, j);
                if (end < 0 || end > close) {
                    cut = false;
                    break;
                }
                table.head = span(j, end);
                for (int k = j + 1; k < end; ++k) {
                    if (tokens[k].kind == HtmlToken::Kind::Open && tokens[k].name == u"tr") {
                        const int rowEnd = matchingClose(tokens, k);
                        if (rowEnd < 0 || rowEnd > end)
                            break;
                        ++table.headRows;
                        table.columns = qMax(table.columns, rowCells(html, tokens, k, rowEnd).columns);
                        k = rowEnd;
                    }
                }
                j = end;
                continue;
            }
            if (c.kind == HtmlToken::Kind::Open && c.name == u"tr") {
                const int end = matchingClose(tokens, j);
                if (end < 0 || end > close) {
                    cut = false;
                    break;
                }
                const RowCells cells = rowCells(html, tokens, j, end);
                BodyItem row;
                row.html = span(j, end);
                row.table = tableIndex;
                row.cellLengths = cells.lengths;
                row.allSingleCells = cells.single;
                table.columns = qMax(table.columns, cells.columns);
                rows.append(row);
                j = end;
                continue;
            }
            cut = false; // <caption>, <colgroup> or text between rows: keep the table whole
        }
        if (!cut || rows.isEmpty()) {
            BodyItem item;
            item.html = span(i, close);
            item.innerTables = 1;
            result.items.append(item);
        } else {
            result.tables.append(table);
            result.items.append(rows);
        }
        i = close + 1;
    }
    flushInline();
    result.ok = true;
    return result;
}

QString withCellWidths(const QString& rowHtml, const QList<double>& percentages)
{
    const QList<HtmlToken> tokens = tokenizeHtml(rowHtml);
    QString out;
    qsizetype copied = 0;
    int column = 0;
    int depth = 0; // nested tables inside cells keep their own widths
    for (const HtmlToken& t : tokens) {
        if (t.name == u"table") {
            depth += t.kind == HtmlToken::Kind::Open ? 1 : (t.kind == HtmlToken::Kind::Close ? -1 : 0);
            continue;
        }
        if (depth > 0 || t.kind != HtmlToken::Kind::Open || (t.name != u"td" && t.name != u"th"))
            continue;
        if (column >= percentages.size())
            break;
        const qsizetype insertAt = t.end - 1 - (t.selfClosing && rowHtml[t.end - 2] == u'/' ? 1 : 0);
        out += QStringView(rowHtml).mid(copied, insertAt - copied);
        out += QStringLiteral(" width=\"%1%\"").arg(percentages[column], 0, 'f', 2);
        copied = insertAt;
        ++column;
    }
    out += QStringView(rowHtml).mid(copied);
    return out;
}

} // namespace stelmar::print
