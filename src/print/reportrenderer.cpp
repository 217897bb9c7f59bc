#include "print/reportrenderer.h"

#include "print/barcode.h"
#include "print/htmlscan.h"
#include "print/printerror.h"
#include "print/reportchartpainter.h"
#include "print/reportsheet.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace stelmar::print {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kBandGapMm = 2.0;
// Device pixels at the layout resolution (1/48 000 inch): invisible, but not zero.
constexpr double kNoLigatureSpacing = 1.0 / 32;
// Rich text measures paddings and borders in CSS pixels and scales them to the layout device.
constexpr double kLayoutUnitsPerCssPixel = RenderedReport::kLayoutDpi / 96.0;
// Rows of a table laid out to learn its column widths (its first rows and its widest ones).
constexpr int kProbeRows = 40;
// Page documents kept laid out: up to this many rows and blocks (a few megabytes each hundred).
constexpr int kCacheItemBudget = 3000;
constexpr const char* kAnchorPrefix = "stelmar-";

double mm(double millimetres)
{
    return millimetres * RenderedReport::kLayoutDpi / kMmPerInch;
}

// Text is measured at the layout resolution; every device then paints the same layout scaled.
QPaintDevice* layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(RenderedReport::kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

// A document whose images (barcodes) come from the report's own list.
class ReportDocument : public QTextDocument
{
public:
    explicit ReportDocument(const QHash<QUrl, QImage>* images) : m_images(images) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource && m_images) {
            const auto found = m_images->constFind(name);
            if (found != m_images->cend())
                return *found;
        }
        return QTextDocument::loadResource(type, name);
    }

private:
    const QHash<QUrl, QImage>* m_images;
};

std::unique_ptr<QTextDocument>
newDocument(const QString& styleSheet, const QHash<QUrl, QImage>* images = nullptr, bool wrapAnywhere = false)
{
    auto document = std::make_unique<ReportDocument>(images);
    document->documentLayout()->setPaintDevice(layoutDevice());
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    // No ligatures: the PDF would hold "ﬁ" for "fi" and a search for "fi" would fail. Qt's shaper
    // leaves ligatures out whenever letter spacing is set, and this one is far below a printer dot.
    font.setLetterSpacing(QFont::AbsoluteSpacing, kNoLigatureSpacing);
    document->setDefaultFont(font);
    document->setDefaultStyleSheet(styleSheet);
    // Words and numbers are broken only when a column cannot hold them.
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(wrapAnywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    return document;
}

QString anchorName(int item)
{
    return QLatin1String(kAnchorPrefix) + QString::number(item);
}

// The item's markup with an anchor at its first line, so that its blocks are found in the layout;
// blocks that take none (lists, rules) are measured with the item before them.
QString anchored(const QString& html, int item)
{
    const QString anchor = QStringLiteral("<a name=\"%1\"></a>").arg(anchorName(item));
    if (!html.startsWith(u'<'))
        return anchor + html;
    static const QStringList blocks = {
        QStringLiteral("p"),          QStringLiteral("div"),    QStringLiteral("h1"),
        QStringLiteral("h2"),         QStringLiteral("h3"),     QStringLiteral("h4"),
        QStringLiteral("h5"),         QStringLiteral("h6"),     QStringLiteral("pre"),
        QStringLiteral("blockquote"), QStringLiteral("center"), QStringLiteral("address")};
    const QList<HtmlToken> first = tokenizeHtml(html.left(html.indexOf(u'>') + 1));
    if (first.isEmpty() || first[0].kind != HtmlToken::Kind::Open)
        return html;
    if (blocks.contains(first[0].name))
        return html.left(first[0].end) + anchor + html.mid(first[0].end);
    if (first[0].name == u"ul" || first[0].name == u"ol" || first[0].name == u"dl" ||
        first[0].name == u"hr" || first[0].name == u"table")
        return html;
    return anchor + html; // inline markup
}

QTextTable* asTable(QTextFrame* frame)
{
    return qobject_cast<QTextTable*>(frame);
}

double cellTopPadding(const QTextTable* table, const QTextTableCell& cell)
{
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    const double css = format.hasProperty(QTextFormat::TableCellTopPadding) ? format.topPadding()
                                                                            : table->format().cellPadding();
    return css * kLayoutUnitsPerCssPixel;
}

// The top of a table row's cells (their border line), -1 for a row without a cell starting in it.
double rowTop(QTextDocument& document, QTextTable* table, int row)
{
    double top = std::numeric_limits<double>::max();
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const double border = table->format().border() * kLayoutUnitsPerCssPixel;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (!cell.isValid() || cell.row() != row || cell.column() != column)
            continue;
        const QRectF rect = layout->blockBoundingRect(cell.firstCursorPosition().block());
        top = qMin(top, rect.top() - cellTopPadding(table, cell) - border);
    }
    return top == std::numeric_limits<double>::max() ? -1 : top;
}

// What one assembled page document holds: which items make which top-level frames.
struct Assembled
{
    QString html;
    struct Frame
    {
        int table = -1;    // a piece of this table ...
        int firstItem = 0; // ... holding these rows (local indexes)
        int lastItem = 0;
        int flowItem = -1; // or a table inside a block
        bool setWidths = false;
    };
    QList<Frame> frames;
};

} // namespace

struct RenderedReport::Body
{
    BodyItems split;
    QString wholeHtml; // the whole body when it could not be cut
    QHash<QUrl, QImage> images;
    QList<QList<double>> widths; // per table: forced column percentages, empty when the template gave them
    QStringList heads;           // per table: its heading, with the widths when they were put there
    QList<bool> headHasWidths;
    bool wrapAnywhere = false;
    QString styleSheet;
    double width = 0;
    double height = 0;

    Assembled assemble(int first, int end) const;
    std::unique_ptr<QTextDocument> layOut(const Assembled& assembled, bool* fits) const;
    std::unique_ptr<QTextDocument> layOutWhole(const QString& html, bool* fits) const;
    void learnColumnWidths();
};

Assembled RenderedReport::Body::assemble(int first, int end) const
{
    Assembled out;
    int openTable = -1;
    bool firstRowOfPiece = false;
    const auto closeTable = [&] {
        if (openTable >= 0)
            out.html += split.tables[openTable].closeTag;
        openTable = -1;
    };
    for (int i = first; i < end; ++i) {
        const BodyItem& item = split.items[i];
        const int local = i - first;
        if (item.table != openTable) {
            closeTable();
            if (item.table >= 0) {
                openTable = item.table;
                out.html += split.tables[openTable].openTag;
                out.html += heads[openTable];
                Assembled::Frame frame;
                frame.table = openTable;
                frame.firstItem = local;
                out.frames.append(frame);
                firstRowOfPiece = true;
            }
        }
        if (item.table >= 0) {
            Assembled::Frame& frame = out.frames.back();
            frame.lastItem = local;
            const QList<double>& forced = widths[item.table];
            if (firstRowOfPiece && !forced.isEmpty() && !headHasWidths[item.table]) {
                if (item.allSingleCells && item.cellLengths.size() == forced.size())
                    out.html += withCellWidths(item.html, forced);
                else {
                    out.html += item.html;
                    frame.setWidths = true;
                }
            } else {
                out.html += item.html;
            }
            firstRowOfPiece = false;
            continue;
        }
        out.html += anchored(item.html, local);
        for (int t = 0; t < item.innerTables; ++t) {
            Assembled::Frame frame;
            frame.flowItem = local;
            out.frames.append(frame);
        }
    }
    closeTable();
    return out;
}

std::unique_ptr<QTextDocument> RenderedReport::Body::layOut(const Assembled& assembled, bool* fits) const
{
    std::unique_ptr<QTextDocument> document = newDocument(styleSheet, &images, wrapAnywhere);
    document->setTextWidth(width);
    document->setHtml(assembled.html);
    // A piece whose rows could not carry the table's widths gets them through its format.
    bool anyFormat = false;
    for (const Assembled::Frame& f : assembled.frames)
        anyFormat = anyFormat || f.setWidths;
    if (anyFormat) {
        int index = 0;
        for (QTextFrame* frame : document->rootFrame()->childFrames()) {
            if (index >= assembled.frames.size())
                break;
            const Assembled::Frame& plan = assembled.frames[index++];
            QTextTable* table = asTable(frame);
            if (!plan.setWidths || !table)
                continue;
            QList<QTextLength> lengths;
            for (double percent : widths[plan.table])
                lengths << QTextLength(QTextLength::PercentageLength, percent);
            QTextTableFormat format = table->format();
            format.setColumnWidthConstraints(lengths);
            table->setFormat(format);
        }
    }
    const bool within = document->documentLayout()->documentSize().width() <= width + 1;
    if (!within && !wrapAnywhere) {
        // A word or number wider than its column would push the table past the page edge: only
        // then may lines break inside words.
        QTextOption option = document->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
        document->setHtml(assembled.html);
    }
    if (fits)
        *fits = document->documentLayout()->documentSize().width() <= width + 1;
    return document;
}

std::unique_ptr<QTextDocument> RenderedReport::Body::layOutWhole(const QString& html, bool* fits) const
{
    std::unique_ptr<QTextDocument> document = newDocument(styleSheet, &images, wrapAnywhere);
    document->setPageSize(QSizeF(width, height));
    document->setHtml(html);
    if (document->documentLayout()->documentSize().width() > width + 1) {
        QTextOption option = document->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
        document->setHtml(html);
    }
    if (fits)
        *fits = document->documentLayout()->documentSize().width() <= width + 1;
    return document;
}

// Every table cut into pieces keeps one set of column widths: those the template gives, else the
// widths Qt chooses for its first rows and its widest ones, put on each piece.
void RenderedReport::Body::learnColumnWidths()
{
    const int tableCount = int(split.tables.size());
    widths.resize(tableCount);
    headHasWidths.fill(false, tableCount);
    heads.clear();
    for (const BodyTable& table : split.tables)
        heads << table.head;
    QList<QList<int>> rowsOf(tableCount);
    for (int i = 0; i < split.items.size(); ++i)
        if (split.items[i].table >= 0)
            rowsOf[split.items[i].table] << i;
    for (int t = 0; t < tableCount; ++t) {
        const BodyTable& table = split.tables[t];
        const QList<int>& rows = rowsOf[t];
        QList<int> probe = rows.mid(0, kProbeRows);
        // The rows with the longest text of each column.
        for (int column = 0; column < table.columns; ++column) {
            int best = -1;
            int bestLength = -1;
            for (int row : rows) {
                const int length = split.items[row].cellLengths.value(column, -1);
                if (length > bestLength) {
                    bestLength = length;
                    best = row;
                }
            }
            if (best >= 0 && !probe.contains(best))
                probe << best;
        }
        std::sort(probe.begin(), probe.end());
        QString html = table.openTag + table.head;
        for (int row : probe)
            html += split.items[row].html;
        html += table.closeTag;
        std::unique_ptr<QTextDocument> document = newDocument(styleSheet, &images, wrapAnywhere);
        document->setTextWidth(width);
        document->setHtml(html);
        if (document->documentLayout()->documentSize().width() > width + 1)
            wrapAnywhere = true; // see layOut: every page then breaks words that do not fit
        QTextTable* laid = nullptr;
        for (QTextFrame* frame : document->rootFrame()->childFrames())
            if ((laid = asTable(frame)))
                break;
        if (!laid)
            continue;
        const QList<QTextLength> given = laid->format().columnWidthConstraints();
        const bool allGiven = given.size() == laid->columns() &&
                              std::all_of(given.begin(), given.end(), [](const QTextLength& l) {
                                  return l.type() != QTextLength::VariableLength;
                              });
        if (allGiven || laid->columns() < 2)
            continue;
        // Column edges from the cells that span one column.
        QList<double> left(laid->columns(), -1);
        QAbstractTextDocumentLayout* layout = document->documentLayout();
        for (int row = 0; row < laid->rows(); ++row) {
            for (int column = 0; column < laid->columns(); ++column) {
                const QTextTableCell cell = laid->cellAt(row, column);
                if (!cell.isValid() || cell.column() != column || cell.columnSpan() != 1 || left[column] >= 0)
                    continue;
                left[column] = layout->blockBoundingRect(cell.firstCursorPosition().block()).left() -
                               cellTopPadding(laid, cell);
            }
        }
        if (std::any_of(left.begin(), left.end(), [](double x) { return x < 0; }))
            continue;
        const QRectF frameRect = layout->frameBoundingRect(laid);
        QList<double> percent;
        double total = 0;
        for (int column = 0; column < left.size(); ++column) {
            const double right = column + 1 < left.size() ? left[column + 1] : frameRect.right();
            percent << qMax(1.0, right - left[column]);
            total += percent.back();
        }
        for (double& p : percent)
            p = p * 100.0 / total;
        widths[t] = percent;
        // Into the heading when one of its rows spans every column one by one.
        if (!table.head.isEmpty()) {
            const QList<HtmlToken> tokens = tokenizeHtml(table.head);
            for (int i = 0; i < tokens.size(); ++i) {
                if (tokens[i].kind != HtmlToken::Kind::Open || tokens[i].name != u"tr")
                    continue;
                int end = i + 1;
                int cells = 0;
                bool single = true;
                while (end < tokens.size() &&
                       !(tokens[end].kind == HtmlToken::Kind::Close && tokens[end].name == u"tr")) {
                    if (tokens[end].kind == HtmlToken::Kind::Open &&
                        (tokens[end].name == u"td" || tokens[end].name == u"th")) {
                        ++cells;
                        single = single && tokens[end].attributes.value(QStringLiteral("colspan"),
                                                                        QStringLiteral("1")) == u"1";
                    }
                    ++end;
                }
                if (end < tokens.size() && single && cells == percent.size()) {
                    const qsizetype from = tokens[i].start;
                    const qsizetype to = tokens[end].end;
                    heads[t] = table.head.left(from) +
                               withCellWidths(table.head.mid(from, to - from), percent) + table.head.mid(to);
                    headHasWidths[t] = true;
                    break;
                }
                i = end;
            }
        }
    }
}

RenderedReport::RenderedReport(const ReportTemplate& report, ReportData data, const CompanyBlock& company)
    : m_template(report), m_data(std::move(data)), m_layout(report.pageLayout()),
      m_body(std::make_unique<Body>())
{
    company.addTo(m_data);
    m_chart = reportChart(m_data);
    if (m_chart && m_chart->isEmpty())
        m_chart.reset();
    m_title = report.name();

    const QSizeF paperMm = m_layout.fullRect(QPageLayout::Millimeter).size();
    const QMarginsF marginsMm = m_layout.margins(QPageLayout::Millimeter);
    m_paper = QRectF(0, 0, mm(paperMm.width()), mm(paperMm.height()));
    const QRectF printable(mm(marginsMm.left()), mm(marginsMm.top()),
                           m_paper.width() - mm(marginsMm.left() + marginsMm.right()),
                           m_paper.height() - mm(marginsMm.top() + marginsMm.bottom()));
    if (printable.width() <= 0 || printable.height() <= 0)
        throw PrintError(
            QStringLiteral("Marginesy szablonu %1 nie zostawiają miejsca na wydruk.").arg(m_title));

    // Bands are measured with the largest page numbers they may show.
    m_bodyRect = printable;
    m_header = pageBand(report.header(), 0);
    m_footer = pageBand(report.footer(), 0);
    const double headerHeight = m_header ? m_header->size().height() + mm(kBandGapMm) : 0;
    const double footerHeight = m_footer ? m_footer->size().height() + mm(kBandGapMm) : 0;
    m_headerTop = printable.top();
    m_bodyRect = QRectF(printable.left(), printable.top() + headerHeight, printable.width(),
                        printable.height() - headerHeight - footerHeight);
    m_footerTop = m_bodyRect.bottom() + mm(kBandGapMm);
    if (m_bodyRect.height() < mm(5))
        throw PrintError(
            QStringLiteral("Nagłówek i stopka szablonu %1 nie zostawiają miejsca na treść.").arg(m_title));

    m_body->styleSheet = report.styleSheet();
    m_body->width = m_bodyRect.width();
    m_body->height = m_bodyRect.height();
    TemplatePart::Extras extras;
    extras.barcode = [this](const BarcodeTag& tag, const QVariant& value) {
        const std::optional<Symbology> symbology = symbologyFromName(tag.symbology);
        if (!symbology)
            throw PrintError(
                QStringLiteral("Szablon wydruku %1: nieznany rodzaj kodu „%2”.").arg(m_title, tag.symbology));
        const QString text = value.toString();
        if (text.isEmpty())
            return QString();
        const Barcode barcode = Barcode::encode(*symbology, text);
        // Whole device pixels per module at the layout resolution keep the edges sharp. The image
        // has the tag's proportions, so the document scales it evenly and the human-readable text
        // is drawn at its own size, never stretched with the bars.
        const int ppm = qMax(2, int(std::ceil(mm(tag.widthMm) / barcode.size().width())));
        const double width = barcode.size().width() * ppm;
        const QSize pixels(qCeil(width), qMax(1, qRound(width * tag.heightMm / tag.widthMm)));
        const QUrl name(QStringLiteral("barcode:%1").arg(++m_barcodeCount));
        m_body->images.insert(name, barcode.toImage(pixels));
        // Rich text sizes images in CSS pixels (96 per inch) and scales them to the device.
        return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
            .arg(name.toString())
            .arg(tag.widthMm * 96 / kMmPerInch, 0, 'f', 2)
            .arg(tag.heightMm * 96 / kMmPerInch, 0, 'f', 2);
    };
    const QString html = report.body().fill(m_data, extras);
    m_body->split = splitBody(html);
    if (!m_body->split.ok)
        m_body->wholeHtml = html;
    paginate();
    if (m_header && report.header().usesPageNumbers())
        m_header.reset();
    if (m_footer && report.footer().usesPageNumbers())
        m_footer.reset();
}

RenderedReport::~RenderedReport() = default;

namespace {

thread_local LayoutProgress t_layoutProgress;

} // namespace

LayoutProgressScope::LayoutProgressScope(LayoutProgress progress) : m_previous(std::move(t_layoutProgress))
{
    t_layoutProgress = std::move(progress);
}

LayoutProgressScope::~LayoutProgressScope()
{
    t_layoutProgress = std::move(m_previous);
}

void RenderedReport::paginate()
{
    Body& body = *m_body;
    const double pageHeight = m_bodyRect.height();
    const auto addTall = [&](QTextDocument& document, int item, const QString& text) {
        const int pages = qMax(1, document.pageCount());
        for (int p = 0; p < pages; ++p) {
            Page page;
            page.kind = Page::Kind::Tall;
            page.first = item;
            page.fitted = 1;
            page.measuredEnd = item + 1;
            page.tallPage = p;
            m_pages.push_back(page);
            m_pageTexts << text;
        }
    };
    if (!body.split.ok) {
        bool fits = true;
        std::unique_ptr<QTextDocument> document = body.layOutWhole(body.wholeHtml, &fits);
        m_fitsWidth = fits;
        addTall(*document, -1, htmlText(body.wholeHtml));
    } else {
        body.learnColumnWidths();
        const QList<BodyItem>& items = body.split.items;
        const int count = int(items.size());
        int first = 0;
        int estimate = kProbeRows;
        while (first < count) {
            int end = qMin(count, first + estimate);
            while (true) {
                const Assembled assembled = body.assemble(first, end);
                bool fits = true;
                std::shared_ptr<QTextDocument> document = body.layOut(assembled, &fits);
                m_fitsWidth = m_fitsWidth && fits;
                const int local = end - first;
                std::vector<double> bottom(size_t(local), std::numeric_limits<double>::lowest());
                std::vector<bool> joinedWithNext(size_t(local), false);
                QAbstractTextDocumentLayout* layout = document->documentLayout();
                int current = 0;
                int frameIndex = 0;
                const auto extend = [&](int item, double y) {
                    if (item >= 0 && item < local)
                        bottom[size_t(item)] = qMax(bottom[size_t(item)], y);
                };
                for (QTextFrame::iterator it = document->rootFrame()->begin(); !it.atEnd(); ++it) {
                    if (QTextFrame* frame = it.currentFrame()) {
                        const Assembled::Frame plan = assembled.frames.value(frameIndex++);
                        const QRectF rect = layout->frameBoundingRect(frame);
                        QTextTable* table = asTable(frame);
                        if (plan.table < 0 || !table) {
                            extend(plan.flowItem >= 0 ? plan.flowItem : current, rect.bottom());
                            continue;
                        }
                        const int headRows = table->format().headerRowCount();
                        const int rows = plan.lastItem - plan.firstItem + 1;
                        for (int r = 0; r < rows; ++r) {
                            const int tableRow = headRows + r;
                            const double below =
                                r + 1 < rows ? rowTop(*document, table, tableRow + 1) : rect.bottom();
                            extend(plan.firstItem + r, below < 0 ? rect.bottom() : below);
                        }
                        current = plan.lastItem;
                        continue;
                    }
                    const QTextBlock block = it.currentBlock();
                    int firstAnchor = -1;
                    int lastAnchor = -1;
                    for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f) {
                        for (const QString& name : f.fragment().charFormat().anchorNames()) {
                            if (!name.startsWith(QLatin1String(kAnchorPrefix)))
                                continue;
                            const int item = name.mid(int(qstrlen(kAnchorPrefix))).toInt();
                            if (firstAnchor < 0)
                                firstAnchor = item;
                            lastAnchor = item;
                        }
                    }
                    if (firstAnchor >= 0) {
                        for (int j = firstAnchor; j < lastAnchor; ++j)
                            joinedWithNext[size_t(j)] = true;
                        current = lastAnchor;
                    } else if (block.text().isEmpty()) {
                        continue; // Qt's empty block beside a table
                    }
                    const QRectF rect = layout->blockBoundingRect(block);
                    extend(firstAnchor >= 0 ? firstAnchor : current, rect.bottom());
                    extend(current, rect.bottom());
                }
                // Items that left no trace take the place of the one before them.
                for (int j = 1; j < local; ++j)
                    if (bottom[size_t(j)] == std::numeric_limits<double>::lowest())
                        bottom[size_t(j)] = bottom[size_t(j - 1)];
                int fitted = 0;
                while (fitted < local && bottom[size_t(fitted)] <= pageHeight + 0.5)
                    ++fitted;
                while (fitted > 0 && fitted < local && joinedWithNext[size_t(fitted - 1)])
                    --fitted;
                if (fitted == local && end < count) {
                    end = qMin(count, first + 2 * local + 8); // all of it fits: more of the body
                    continue;
                }
                if (fitted == 0) {
                    // One item taller than the page: it gets pages of its own, broken where Qt breaks it.
                    const Assembled alone = body.assemble(first, first + 1);
                    std::unique_ptr<QTextDocument> tall = body.layOutWhole(alone.html, &fits);
                    m_fitsWidth = m_fitsWidth && fits;
                    if (items[first].table >= 0) {
                        int row = 0;
                        for (int j = 0; j < first; ++j)
                            row += items[j].table == items[first].table ? 1 : 0;
                        m_splitRows.append(SplitRow{items[first].table,
                                                    body.split.tables[items[first].table].headRows + row});
                    }
                    addTall(*tall, first, htmlText(items[first].html));
                    first += 1;
                    break;
                }
                Page page;
                page.first = first;
                page.fitted = fitted;
                page.measuredEnd = end;
                page.clip = fitted < local ? bottom[size_t(fitted - 1)] + 1
                                           : qMax(pageHeight, layout->documentSize().height()) + 1;
                m_pages.push_back(page);
                QString text;
                for (int j = first; j < first + fitted; ++j) {
                    // A piece of a table starts with the table's heading.
                    if (items[j].table >= 0 && (j == first || items[j - 1].table != items[j].table))
                        text += htmlText(body.split.tables[items[j].table].head) + u'\n';
                    text += htmlText(items[j].html) + u'\n';
                }
                m_pageTexts << text;
                // The first pages are what a preview shows first; the rest is laid out again
                // when painted.
                if (m_cachedItems + local <= kCacheItemBudget)
                    remember(int(m_pages.size()) - 1, std::move(document), local);
                first += fitted;
                estimate = fitted + fitted / 4 + 4;
                if (t_layoutProgress && !t_layoutProgress(first, count))
                    throw PrintError(QString::fromUtf8(kLayoutStopped));
                break;
            }
        }
    }
    if (m_pages.empty()) {
        m_pages.push_back(Page{});
        m_pageTexts << QString();
    }
    if (m_chart) {
        Page page;
        page.kind = Page::Kind::Chart;
        m_pages.push_back(page);
        m_pageTexts << m_chart->title;
    }
}

std::shared_ptr<QTextDocument> RenderedReport::pageDocument(int page, bool keep) const
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->first == page) {
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front().second;
        }
    }
    const Page& shown = m_pages[size_t(page)];
    std::shared_ptr<QTextDocument> document;
    if (shown.kind == Page::Kind::Tall) {
        const QString html =
            shown.first < 0 ? m_body->wholeHtml : m_body->assemble(shown.first, shown.first + 1).html;
        document = m_body->layOutWhole(html, nullptr);
    } else {
        // Only what the page shows: with the columns' widths fixed, the rows after the cut never
        // moved those before it.
        document = m_body->layOut(m_body->assemble(shown.first, shown.first + shown.fitted), nullptr);
    }
    if (keep)
        remember(page, document, shown.fitted);
    return document;
}

void RenderedReport::remember(int page, std::shared_ptr<QTextDocument> document, int items) const
{
    m_cache.emplace_front(page, std::move(document));
    m_cacheItems.emplace_front(items);
    m_cachedItems += items;
    while (m_cachedItems > kCacheItemBudget && m_cache.size() > 1) {
        m_cachedItems -= m_cacheItems.back();
        m_cache.pop_back();
        m_cacheItems.pop_back();
    }
}

std::unique_ptr<QTextDocument> RenderedReport::pageBand(const TemplatePart& part, int page) const
{
    if (part.isEmpty())
        return nullptr;
    TemplatePart::Extras extras;
    extras.page = page > 0 ? page : 9999;
    extras.pages = page > 0 ? pageCount() : 9999;
    auto band = newDocument(m_template.styleSheet());
    band->setHtml(part.fill(m_data, extras));
    band->setTextWidth(m_bodyRect.width());
    return band;
}

void RenderedReport::paintBand(QPainter& painter, QTextDocument& band, double top) const
{
    painter.save();
    painter.translate(m_bodyRect.left(), top);
    band.drawContents(&painter);
    painter.restore();
}

void RenderedReport::paintPage(QPainter& painter, int page, double dpiX, double dpiY) const
{
    if (page < 0 || page >= pageCount())
        return;
    painter.save();
    painter.scale(dpiX / kLayoutDpi, dpiY / kLayoutDpi);

    const auto band = [&](const std::unique_ptr<QTextDocument>& fixed, const TemplatePart& part, double top) {
        if (fixed) {
            paintBand(painter, *fixed, top);
        } else if (!part.isEmpty()) {
            const std::unique_ptr<QTextDocument> perPage = pageBand(part, page + 1);
            paintBand(painter, *perPage, top);
        }
    };
    band(m_header, m_template.header(), m_headerTop);

    const Page& shown = m_pages[size_t(page)];
    if (shown.kind == Page::Kind::Chart) {
        paintChartPage(painter, m_bodyRect, *m_chart);
    } else if (shown.kind == Page::Kind::Tall || shown.measuredEnd > shown.first) {
        const std::shared_ptr<QTextDocument> document = pageDocument(page, m_keepPainted);
        const double height = m_bodyRect.height();
        const QRectF view = shown.kind == Page::Kind::Tall
                                ? QRectF(0, shown.tallPage * height, m_bodyRect.width(), height)
                                : QRectF(0, 0, m_bodyRect.width(), qMin(shown.clip, height + 1));
        painter.save();
        painter.translate(m_bodyRect.left(), m_bodyRect.top() - view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
    }

    band(m_footer, m_template.footer(), m_footerTop);
    painter.restore();
}

QPageLayout RenderedReport::paperLayout() const
{
    // Pages are painted from the paper's corner, margins included; a device that offsets the
    // painting by the page margins (the print preview does) would push the right-hand columns and
    // the footer past the paper's edge.
    QPageLayout layout = m_layout;
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    return layout;
}

void RenderedReport::print(QPrinter& printer) const
{
    printer.setFullPage(true);
    printer.setPageLayout(paperLayout());
    if (printer.docName().isEmpty())
        printer.setDocName(m_title);
    int first = 0;
    int last = pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qMax(0, printer.fromPage() - 1);
        last = qMin(last, printer.toPage() > 0 ? printer.toPage() - 1 : last);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(QStringLiteral("Nie można rozpocząć drukowania „%1”.").arg(m_title));
    const bool keep = std::exchange(m_keepPainted, false);
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        paintPage(painter, page, printer.logicalDpiX(), printer.logicalDpiY());
    }
    m_keepPainted = keep;
    painter.end();
}

void RenderedReport::writePdf(const QString& path) const
{
    QPdfWriter writer(path);
    writer.setResolution(int(kLayoutDpi));
    writer.setTitle(m_title);
    writer.setCreator(QStringLiteral("Stelmar"));
    writer.setPageLayout(paperLayout());
    QPainter painter;
    if (!painter.begin(&writer))
        throw PrintError(
            QStringLiteral("Nie można zapisać pliku PDF %1.").arg(QFileInfo(path).absoluteFilePath()));
    // Pages painted once in order: those laid out for it are not kept.
    const bool keep = std::exchange(m_keepPainted, false);
    for (int page = 0; page < pageCount(); ++page) {
        if (page > 0)
            writer.newPage();
        paintPage(painter, page, writer.logicalDpiX(), writer.logicalDpiY());
    }
    m_keepPainted = keep;
    if (!painter.end())
        throw PrintError(
            QStringLiteral("Nie można zapisać pliku PDF %1.").arg(QFileInfo(path).absoluteFilePath()));
}

int RenderedReport::findText(const QString& text, int fromPage) const
{
    if (text.isEmpty())
        return -1;
    for (int page = qMax(0, fromPage); page < m_pageTexts.size(); ++page)
        if (m_pageTexts[page].contains(text, Qt::CaseInsensitive))
            return page;
    return -1;
}

ReportSheet RenderedReport::sheet() const
{
    return buildReportSheet(m_template, m_data);
}

void RenderedReport::writeXlsx(const QString& path) const
{
    writeReportXlsx(path, sheet(), m_chart, m_title);
}

} // namespace stelmar::print
