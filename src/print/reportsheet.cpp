#include "print/reportsheet.h"

#include "core/format.h"
#include "print/htmlscan.h"
#include "print/printerror.h"
#include "print/reporttemplate.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <xlsxwriter.h>

namespace stelmar::print {

namespace {

constexpr QChar kMarkOpen = QChar(0xE000);
constexpr QChar kMarkClose = QChar(0xE001);
constexpr int kMaxColumnWidth = 60;

struct Marked
{
    QVariant value;
    QString picture;
};

bool isNumber(const QVariant& v)
{
    const QMetaType t = v.metaType();
    return t == QMetaType::fromType<Decimal>() || t == QMetaType::fromType<int>() ||
           t == QMetaType::fromType<qint64>() || t == QMetaType::fromType<uint>() ||
           t == QMetaType::fromType<short>() || t == QMetaType::fromType<double>();
}

Decimal asDecimal(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    if (v.metaType() == QMetaType::fromType<double>())
        return Decimal::fromString(QString::number(v.toDouble(), 'f', 6)).value_or(Decimal());
    return Decimal::fromInt(v.toLongLong());
}

QString quoted(const QString& literal)
{
    if (literal.isEmpty())
        return {};
    QString text = literal;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// A piece of a cell's or paragraph's text: literal text or one of the marked values.
struct Piece
{
    QString text;
    int marked = -1;
};

QList<Piece> piecesOf(const QString& text)
{
    QList<Piece> pieces;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(kMarkOpen, pos);
        if (open < 0) {
            pieces.append(Piece{text.mid(pos), -1});
            break;
        }
        if (open > pos)
            pieces.append(Piece{text.mid(pos, open - pos), -1});
        const qsizetype close = text.indexOf(kMarkClose, open);
        if (close < 0)
            break;
        pieces.append(Piece{{}, text.mid(open + 1, close - open - 1).toInt()});
        pos = close + 1;
    }
    return pieces;
}

class SheetBuilder
{
public:
    SheetBuilder(const QList<Marked>& marked) : m_marked(marked) {}

    ReportSheet build(const QString& html)
    {
        m_html = html;
        const QList<HtmlToken> tokens = tokenizeHtml(html);
        int skipUntil = -1;
        for (int i = 0; i < tokens.size(); ++i) {
            const HtmlToken& t = tokens[i];
            if (skipUntil >= 0) {
                if (i == skipUntil)
                    skipUntil = -1;
                continue;
            }
            if (t.kind == HtmlToken::Kind::Open &&
                t.attributes.value(QStringLiteral("data-xlsx")) == u"skip") {
                if (m_inRow && (t.name == u"td" || t.name == u"th"))
                    ++m_rowSkipped;
                if (!t.selfClosing)
                    skipUntil = closeOf(tokens, i);
                if (skipUntil < 0)
                    break;
                continue;
            }
            if (m_tableDepth == 0)
                flow(tokens, i);
            else
                inTable(tokens, i);
        }
        flushFlow();
        return m_sheet;
    }

private:
    static int closeOf(const QList<HtmlToken>& tokens, int open)
    {
        int depth = 0;
        for (int i = open; i < tokens.size(); ++i) {
            if (tokens[i].name != tokens[open].name)
                continue;
            if (tokens[i].kind == HtmlToken::Kind::Open && !tokens[i].selfClosing)
                ++depth;
            else if (tokens[i].kind == HtmlToken::Kind::Close && --depth == 0)
                return i;
        }
        return -1;
    }

    static bool isBlock(const QString& name)
    {
        return name == u"p" || name == u"div" || name == u"h1" || name == u"h2" || name == u"h3" ||
               name == u"h4" || name == u"h5" || name == u"h6" || name == u"li" || name == u"center" ||
               name == u"pre" || name == u"blockquote" || name == u"hr" || name == u"ul" || name == u"ol";
    }

    // Outside tables: every block (and every <br>-separated line) is a row of its pieces.
    void flow(const QList<HtmlToken>& tokens, int i)
    {
        const HtmlToken& t = tokens[i];
        if (t.kind == HtmlToken::Kind::Open && t.name == u"table") {
            flushFlow();
            m_tableDepth = 1;
            startTable();
            return;
        }
        if (t.kind == HtmlToken::Kind::Text) {
            m_flow += m_html.mid(t.start, t.end - t.start);
            return;
        }
        if (t.name == u"br" || isBlock(t.name))
            flushFlow();
    }

    void flushFlow()
    {
        const QString text = htmlText(m_flow);
        m_flow.clear();
        for (const QString& line : text.split(u'\n')) {
            if (line.trimmed().isEmpty())
                continue;
            SheetRow row;
            row.cells = flowCells(line);
            if (!row.cells.isEmpty()) {
                separate(false);
                m_sheet.rows.append(row);
                m_lastWasTable = false;
            }
        }
    }

    // A blank row between a table and what is around it.
    void separate(bool table)
    {
        if (!m_sheet.rows.isEmpty() && (table || m_lastWasTable) && !m_sheet.rows.back().cells.isEmpty())
            m_sheet.rows.append(SheetRow{});
    }

    void startTable()
    {
        separate(true);
        m_inHead = false;
        m_master.clear();
        m_masterColumns = 0;
        m_detailSkipped = 0;
        m_masterPending = false;
        m_masterHeading.clear();
        m_detailHeading.clear();
    }

    void endTable()
    {
        flushMaster();
        flushHeadings();
        m_lastWasTable = true;
    }

    void inTable(const QList<HtmlToken>& tokens, int i)
    {
        const HtmlToken& t = tokens[i];
        if (t.name == u"table") {
            if (t.kind == HtmlToken::Kind::Open && !t.selfClosing) {
                ++m_tableDepth;
            } else if (t.kind == HtmlToken::Kind::Close && --m_tableDepth == 0) {
                endTable();
                return;
            }
        }
        if (m_tableDepth > 1) {
            // A table inside a cell: its text belongs to the cell.
            if (m_inCell) {
                if (t.kind == HtmlToken::Kind::Text)
                    m_cell += m_html.mid(t.start, t.end - t.start);
                else if (t.name == u"tr" || t.name == u"br" || t.name == u"td" || t.name == u"th")
                    m_cell +=
                        t.name == u"tr" || t.name == u"br" ? QStringLiteral("<br>") : QStringLiteral(" ");
            }
            return;
        }
        if (t.name == u"thead") {
            m_inHead = t.kind == HtmlToken::Kind::Open;
            if (!m_inHead)
                flushHeadings();
            return;
        }
        if (t.name == u"tr") {
            if (t.kind == HtmlToken::Kind::Open) {
                m_row = SheetRow{};
                m_row.heading = m_inHead;
                m_rowRole = t.attributes.value(QStringLiteral("data-xlsx"));
                m_rowSkipped = 0;
                m_inRow = true;
            } else if (m_inRow) {
                endRow();
            }
            return;
        }
        if (!m_inRow)
            return;
        if (t.name == u"td" || t.name == u"th") {
            if (t.kind == HtmlToken::Kind::Open) {
                m_inCell = true;
                m_cell.clear();
                bool ok = false;
                const int span = t.attributes.value(QStringLiteral("colspan")).toInt(&ok);
                m_cellSpan = ok && span > 1 ? span : 1;
                m_cellHeading = t.name == u"th";
                m_skipCell = t.attributes.value(QStringLiteral("data-xlsx")) == u"skip";
            } else if (m_inCell) {
                m_inCell = false;
                if (!m_skipCell) {
                    SheetCell cell = cellOf(htmlText(m_cell));
                    cell.span = m_cellSpan;
                    m_row.cells.append(cell);
                    m_row.heading = m_row.heading || m_cellHeading;
                }
            }
            return;
        }
        if (!m_inCell)
            return;
        if (t.kind == HtmlToken::Kind::Text)
            m_cell += m_html.mid(t.start, t.end - t.start);
        else if (t.name == u"br")
            m_cell += QStringLiteral("<br>");
        else if (t.kind == HtmlToken::Kind::Close && (t.name == u"p" || t.name == u"div"))
            m_cell += QStringLiteral("<br>");
    }

    static int columnsOf(const QList<SheetCell>& cells)
    {
        int columns = 0;
        for (const SheetCell& c : cells)
            columns += c.span;
        return columns;
    }

    void endRow()
    {
        m_inRow = false;
        // Master and detail rows become columns side by side: each cell one column.
        if (m_rowRole == u"master" || m_rowRole == u"detail")
            for (SheetCell& cell : m_row.cells)
                cell.span = 1;
        if (m_row.heading && m_rowRole == u"master") {
            m_masterHeading = m_row.cells;
            return;
        }
        if (m_row.heading && m_rowRole == u"detail") {
            m_detailHeading = m_row.cells;
            return;
        }
        if (m_rowRole == u"master") {
            flushMaster();
            m_master = m_row.cells;
            m_masterColumns = columnsOf(m_master);
            m_masterPending = true;
            return;
        }
        if (m_rowRole == u"detail" && !m_master.isEmpty()) {
            m_detailSkipped = m_rowSkipped;
            SheetRow row;
            row.cells = m_master;
            row.cells += m_row.cells;
            m_sheet.rows.append(row);
            m_masterPending = false;
            return;
        }
        flushMaster();
        // A row of the table's own (a total) under master and detail rows: its cells stand where
        // they stood under the detail's columns, now after the master's and without the detail's
        // skipped (leading) cells.
        if (m_masterColumns > 0 && m_row.cells.size() > 1)
            m_row.cells.first().span = qMax(1, m_row.cells.first().span + m_masterColumns - m_detailSkipped);
        bool empty = true;
        for (const SheetCell& c : m_row.cells)
            empty = empty && !c.value.isValid();
        if (!empty) {
            m_sheet.rows.append(m_row);
            if (m_row.heading && m_sheet.frozenRows == 0)
                m_sheet.frozenRows = int(m_sheet.rows.size());
        }
    }

    void flushMaster()
    {
        if (m_masterPending) {
            SheetRow row;
            row.cells = m_master;
            m_sheet.rows.append(row);
        }
        m_masterPending = false;
    }

    void flushHeadings()
    {
        if (m_masterHeading.isEmpty() && m_detailHeading.isEmpty())
            return;
        SheetRow row;
        row.heading = true;
        row.cells = m_masterHeading + m_detailHeading;
        m_sheet.rows.append(row);
        m_masterHeading.clear();
        m_detailHeading.clear();
        if (m_sheet.frozenRows == 0)
            m_sheet.frozenRows = int(m_sheet.rows.size());
    }

    SheetCell typed(const Marked& m, const QString& prefix = {}, const QString& suffix = {}) const
    {
        SheetCell cell;
        const QVariant& v = m.value;
        if (!v.isValid() || v.isNull())
            return cell;
        if (isNumber(v)) {
            const Decimal d = asDecimal(v);
            if (!m.picture.isEmpty() && formatNumber(d, m.picture).isEmpty())
                return cell; // the printout leaves it empty
            cell.value = v.metaType() == QMetaType::fromType<Decimal>() ||
                                 v.metaType() == QMetaType::fromType<double>()
                             ? QVariant::fromValue(d)
                             : QVariant::fromValue(qint64(v.toLongLong()));
            QString format =
                m.picture.isEmpty()
                    ? excelNumberFormat(d.scale() > 0 ? QStringLiteral("0.") + QString(d.scale(), u'0')
                                                      : QStringLiteral("0"),
                                        d)
                    : excelNumberFormat(m.picture, d);
            cell.numberFormat = quoted(prefix) + format + quoted(suffix);
            return cell;
        }
        if (v.metaType() == QMetaType::fromType<QDate>() ||
            v.metaType() == QMetaType::fromType<QDateTime>()) {
            cell.value = v;
            cell.numberFormat = v.metaType() == QMetaType::fromType<QDate>()
                                    ? QStringLiteral("yyyy.mm.dd")
                                    : QStringLiteral("yyyy.mm.dd hh:mm");
            return cell;
        }
        cell.value = prefix + formatValue(v, m.picture) + suffix;
        return cell;
    }

    QString printed(const QList<Piece>& pieces) const
    {
        QString text;
        for (const Piece& p : pieces)
            text += p.marked >= 0
                        ? formatValue(m_marked.value(p.marked).value, m_marked.value(p.marked).picture)
                        : p.text;
        return text.trimmed();
    }

    // A short unit beside a number stays in its format: "12,50 zł", "15 %".
    static bool isUnit(const QString& text)
    {
        const QString t = text.trimmed();
        if (t.size() > 4)
            return false;
        for (QChar c : t)
            if (c.isDigit())
                return false;
        return true;
    }

    SheetCell cellOf(const QString& text) const
    {
        const QList<Piece> pieces = piecesOf(text);
        int values = 0;
        int which = -1;
        for (int i = 0; i < pieces.size(); ++i)
            if (pieces[i].marked >= 0) {
                ++values;
                which = i;
            }
        // A number and its unit ("2,5 m"): the number, the unit in its format.
        if (values == 2 && pieces.size() <= 5) {
            int first = -1;
            int second = -1;
            bool onlyBlanks = true;
            for (int i = 0; i < pieces.size(); ++i) {
                if (pieces[i].marked < 0)
                    onlyBlanks = onlyBlanks && pieces[i].text.trimmed().isEmpty();
                else if (first < 0)
                    first = i;
                else
                    second = i;
            }
            const Marked& number = m_marked.value(pieces[first].marked);
            const Marked& unit = m_marked.value(pieces[second].marked);
            const QString unitText = unit.value.toString().trimmed();
            if (onlyBlanks && isNumber(number.value) &&
                unit.value.metaType() == QMetaType::fromType<QString>() && isUnit(unitText)) {
                SheetCell cell = typed(number, {}, unitText.isEmpty() ? QString() : u' ' + unitText);
                if (cell.value.isValid() || unitText.isEmpty())
                    return cell;
            }
        }
        if (values == 1) {
            QString before;
            QString after;
            for (int i = 0; i < pieces.size(); ++i) {
                if (i < which)
                    before += pieces[i].text;
                else if (i > which)
                    after += pieces[i].text;
            }
            const Marked& m = m_marked.value(pieces[which].marked);
            if (before.trimmed().isEmpty() && after.trimmed().isEmpty())
                return typed(m);
            if (isNumber(m.value) && isUnit(before) && isUnit(after) &&
                !formatNumber(asDecimal(m.value), m.picture.isEmpty() ? QStringLiteral("0.##") : m.picture)
                     .isEmpty())
                return typed(m, before.trimmed().isEmpty() ? QString() : before.trimmed() + u' ',
                             after.trimmed().isEmpty() ? QString() : u' ' + after.trimmed());
        }
        SheetCell cell;
        const QString shown = printed(pieces);
        if (!shown.isEmpty())
            cell.value = shown;
        return cell;
    }

    // A line outside tables: its literal texts and its values, each a cell ("Razem:" | 123,45 zł).
    QList<SheetCell> flowCells(const QString& line) const
    {
        const QList<Piece> pieces = piecesOf(line);
        QList<SheetCell> cells;
        for (int i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            if (p.marked < 0) {
                if (!p.text.trimmed().isEmpty())
                    cells.append(SheetCell{p.text.trimmed(), {}, 1});
                continue;
            }
            const Marked& m = m_marked.value(p.marked);
            QString unit;
            if (i + 1 < pieces.size() && pieces[i + 1].marked < 0 && isNumber(m.value) &&
                isUnit(pieces[i + 1].text) && !pieces[i + 1].text.trimmed().isEmpty()) {
                unit = u' ' + pieces[i + 1].text.trimmed();
                ++i;
            }
            SheetCell cell = typed(m, {}, unit);
            if (!cell.value.isValid() && !unit.isEmpty())
                cell.value = unit.trimmed();
            if (cell.value.isValid())
                cells.append(cell);
        }
        return cells;
    }

    const QList<Marked>& m_marked;
    QString m_html;
    ReportSheet m_sheet;
    QString m_flow;
    int m_tableDepth = 0;
    bool m_lastWasTable = false;
    bool m_inHead = false;
    bool m_inRow = false;
    bool m_inCell = false;
    bool m_cellHeading = false;
    bool m_skipCell = false;
    int m_cellSpan = 1;
    QString m_cell;
    QString m_rowRole;
    SheetRow m_row;
    QList<SheetCell> m_master;
    int m_masterColumns = 0;
    int m_rowSkipped = 0;    // cells of the row being read left out (data-xlsx="skip")
    int m_detailSkipped = 0; // those of the table's last detail row
    bool m_masterPending = false;
    QList<SheetCell> m_masterHeading;
    QList<SheetCell> m_detailHeading;
};

lxw_datetime toLxw(const QDate& date, const QTime& time = QTime(0, 0))
{
    return lxw_datetime{date.year(), date.month(),  date.day(),
                        time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

[[noreturn]] void failed(const QString& path, lxw_error error)
{
    throw PrintError(QStringLiteral("Nie można zapisać arkusza %1: %2")
                         .arg(QFileInfo(path).absoluteFilePath(), QString::fromUtf8(lxw_strerror(error))));
}

QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

} // namespace

QString excelNumberFormat(const QString& picture, const Decimal& value)
{
    const auto isPlaceholder = [](QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; };
    qsizetype first = 0;
    while (first < picture.size() && !isPlaceholder(picture[first]))
        ++first;
    qsizetype last = picture.size();
    while (last > first && !isPlaceholder(picture[last - 1]))
        --last;
    const QString prefix = picture.left(first);
    const QString suffix = picture.mid(last);
    const QString body = picture.mid(first, last - first);
    const qsizetype point = body.indexOf(u'.');
    const QString integerPart = point < 0 ? body : body.left(point);
    const QString fractionPart = point < 0 ? QString() : body.mid(point + 1);
    const int minInteger = int(integerPart.count(u'0'));
    const int minDecimals = int(fractionPart.count(u'0'));
    const int maxDecimals = minDecimals + int(fractionPart.count(u'#'));
    // As many decimals as the printed value shows.
    QString digits = value.rescaled(maxDecimals).toString();
    int decimals = 0;
    if (const qsizetype dot = digits.indexOf(u'.'); dot >= 0) {
        while (digits.endsWith(u'0'))
            digits.chop(1);
        decimals = int(digits.size() - dot - 1);
    }
    decimals = qMax(decimals, minDecimals);
    QString integer = minInteger > 0 ? QString(minInteger, u'0') : QStringLiteral("#");
    if (integerPart.contains(u','))
        integer = QStringLiteral("#,##") +
                  (minInteger > 0 ? QString(minInteger, u'0').right(1) : QStringLiteral("#"));
    QString format = integer;
    if (decimals > 0)
        format += u'.' + QString(decimals, u'0');
    return quoted(prefix) + format + quoted(suffix);
}

ReportSheet buildReportSheet(const ReportTemplate& report, const ReportData& data)
{
    QList<Marked> marked;
    TemplatePart::Extras extras;
    extras.value = [&marked](const QVariant& value, const QString& picture) {
        marked.append(Marked{value, picture});
        return kMarkOpen + QString::number(marked.size() - 1) + kMarkClose;
    };
    const QString html = report.body().fill(data, extras);
    return SheetBuilder(marked).build(html);
}

void writeReportXlsx(const QString& path, const ReportSheet& sheet, const std::optional<ReportChart>& chart,
                     const QString& title, const QDate& created)
{
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook)
        throw PrintError(QStringLiteral("Nie można utworzyć arkusza %1.").arg(path));
    lxw_error error = LXW_NO_ERROR;
    const auto check = [&error](lxw_error result) {
        if (error == LXW_NO_ERROR && result != LXW_NO_ERROR)
            error = result;
    };
    QByteArray titleText = title.toUtf8();
    lxw_doc_properties properties{};
    properties.title = titleText.data();
    properties.created = time_t(QDateTime(created, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch());
    check(workbook_set_properties(workbook, &properties));

    lxw_worksheet* ws = workbook_add_worksheet(workbook, "Raport");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    QHash<QString, lxw_format*> formats;
    const auto formatFor = [&](const QString& numberFormat, bool heading) -> lxw_format* {
        if (numberFormat.isEmpty())
            return heading ? bold : nullptr;
        const QString key = numberFormat + (heading ? QStringLiteral("|b") : QString());
        lxw_format*& f = formats[key];
        if (!f) {
            f = workbook_add_format(workbook);
            format_set_num_format(f, numberFormat.toUtf8().constData());
            if (heading)
                format_set_bold(f);
        }
        return f;
    };
    QList<int> widths;
    const auto widen = [&widths](int column, int span, int length) {
        if (span > 1)
            return;
        while (widths.size() <= column)
            widths << 0;
        widths[column] = qMax(widths[column], length);
    };
    for (int r = 0; r < sheet.rows.size() && error == LXW_NO_ERROR; ++r) {
        const SheetRow& row = sheet.rows[r];
        int column = 0;
        for (const SheetCell& cell : row.cells) {
            const lxw_row_t rr = lxw_row_t(r);
            const lxw_col_t cc = lxw_col_t(column);
            lxw_format* format = formatFor(cell.numberFormat, row.heading);
            const QVariant& v = cell.value;
            const QMetaType type = v.metaType();
            if (row.heading && cell.span > 1) {
                check(worksheet_merge_range(ws, rr, cc, rr, lxw_col_t(column + cell.span - 1),
                                            v.toString().toUtf8().constData(), bold));
            } else if (!v.isValid()) {
                // blank
            } else if (type == QMetaType::fromType<Decimal>()) {
                const Decimal d = v.value<Decimal>();
                check(worksheet_write_number(ws, rr, cc, d.toDouble(), format));
                widen(column, cell.span, int(formatNumber(d, QStringLiteral("#,##0.###")).size()) + 2);
            } else if (type == QMetaType::fromType<qint64>()) {
                check(worksheet_write_number(ws, rr, cc, double(v.toLongLong()), format));
                widen(column, cell.span, int(QString::number(v.toLongLong()).size()) + 1);
            } else if (type == QMetaType::fromType<QDate>()) {
                lxw_datetime dt = toLxw(v.toDate());
                check(worksheet_write_datetime(ws, rr, cc, &dt, format));
                widen(column, cell.span, 11);
            } else if (type == QMetaType::fromType<QDateTime>()) {
                const QDateTime value = v.toDateTime();
                lxw_datetime dt = toLxw(value.date(), value.time());
                check(worksheet_write_datetime(ws, rr, cc, &dt, format));
                widen(column, cell.span, 17);
            } else {
                const QString text = v.toString();
                check(worksheet_write_string(ws, rr, cc, text.toUtf8().constData(), format));
                int longest = 0;
                for (const QString& line : text.split(u'\n'))
                    longest = qMax(longest, int(line.size()));
                // Captions and titles (a single cell of a row) do not widen the data columns.
                if (row.cells.size() > 1 || row.heading)
                    widen(column, cell.span, longest + 1);
            }
            column += cell.span;
        }
    }
    for (int c = 0; c < widths.size(); ++c)
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qBound(6, widths[c], kMaxColumnWidth),
                                   nullptr));
    if (sheet.frozenRows > 0)
        worksheet_freeze_panes(ws, lxw_row_t(sheet.frozenRows), 0);

    if (chart && !chart->isEmpty()) {
        lxw_worksheet* data = workbook_add_worksheet(workbook, "Wykres");
        const int n = int(chart->categories.size());
        check(worksheet_write_string(data, 0, 0, chart->categoryTitle.toUtf8().constData(), bold));
        lxw_format* amount = formatFor(excelNumberFormat(chart->valuePicture, Decimal(1, 2)), false);
        for (int s = 0; s < chart->series.size(); ++s)
            check(worksheet_write_string(data, 0, lxw_col_t(s + 1),
                                         chart->series[s].name.toUtf8().constData(), bold));
        for (int i = 0; i < n; ++i) {
            check(worksheet_write_string(data, lxw_row_t(i + 1), 0, chart->categories[i].toUtf8().constData(),
                                         nullptr));
            for (int s = 0; s < chart->series.size(); ++s)
                check(worksheet_write_number(data, lxw_row_t(i + 1), lxw_col_t(s + 1),
                                             chart->series[s].values.value(i).toDouble(), amount));
        }
        check(worksheet_set_column(data, 0, 0, 30, nullptr));
        check(worksheet_set_column(data, 1, lxw_col_t(chart->series.size()), 16, nullptr));
        lxw_chart* native = workbook_add_chart(
            workbook, chart->kind == ReportChart::Kind::Bars ? LXW_CHART_BAR : LXW_CHART_COLUMN);
        const QString categories = QStringLiteral("=Wykres!$A$2:$A$%1").arg(n + 1);
        for (int s = 0; s < chart->series.size(); ++s) {
            const QString column = columnName(s + 1);
            const QByteArray cat = categories.toUtf8();
            const QByteArray values = QStringLiteral("=Wykres!$%1$2:$%1$%2").arg(column).arg(n + 1).toUtf8();
            lxw_chart_series* series = chart_add_series(native, cat.constData(), values.constData());
            const QByteArray name = QStringLiteral("=Wykres!$%1$1").arg(column).toUtf8();
            chart_series_set_name(series, name.constData());
        }
        const QByteArray chartTitle = chart->title.toUtf8();
        chart_title_set_name(native, chartTitle.constData());
        const QByteArray categoryTitle = chart->categoryTitle.toUtf8();
        const QByteArray valueTitle = chart->valueTitle.toUtf8();
        chart_axis_set_name(native->x_axis, chart->kind == ReportChart::Kind::Bars
                                                ? categoryTitle.constData()
                                                : categoryTitle.constData());
        chart_axis_set_name(native->y_axis, valueTitle.constData());
        if (chart->kind == ReportChart::Kind::Bars)
            chart_axis_set_reverse(native->x_axis); // the largest on top, as printed
        if (chart->series.size() < 2)
            chart_legend_set_position(native, LXW_CHART_LEGEND_NONE);
        lxw_chart_options placement{};
        placement.x_scale = 2.2;
        placement.y_scale = 2.4;
        check(worksheet_insert_chart_opt(data, 1, lxw_col_t(chart->series.size() + 2), native, &placement));
    }
    const lxw_error closed = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        failed(path, error);
    if (closed != LXW_NO_ERROR)
        failed(path, closed);
}

} // namespace stelmar::print
