#include "print/reportrenderer.h"

#include "print/barcode.h"
#include "print/printerror.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <cmath>
#include <functional>
#include <limits>

namespace stelmar::print {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kBandGapMm = 2.0;
// Device pixels at the layout resolution (1/48 000 inch): invisible, but not zero.
constexpr double kNoLigatureSpacing = 1.0 / 32;
// Rich text measures paddings in CSS pixels and scales them to the layout device.
constexpr double kCssPixelsPerLayoutUnit = 96.0 / RenderedReport::kLayoutDpi;
// Each pass moves one row; a long report needs about one pass a page.
constexpr int kMaxRowMoves = 2000;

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

std::unique_ptr<QTextDocument> newDocument(const QString& styleSheet)
{
    auto document = std::make_unique<QTextDocument>();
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
    // Words and numbers are broken only when a column cannot hold them (see layOutBody).
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    return document;
}

void forEachTable(QTextFrame* frame, const std::function<void(QTextTable*)>& visit)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            visit(table);
        forEachTable(child, visit);
    }
}

// The top of the first and the bottom of the last text line of one table row, in document units;
// an empty range for a row without text.
struct RowExtent
{
    double top = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::lowest();
    bool isEmpty() const { return bottom < top; }
};

RowExtent rowExtent(QTextDocument& document, QTextTable* table, int row)
{
    RowExtent extent;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (!cell.isValid() || cell.row() != row || cell.column() != column)
            continue;
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            const QTextBlock block = it.currentBlock();
            if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0)
                continue;
            const QRectF rect = layout->blockBoundingRect(block);
            const QTextLayout* text = block.layout();
            const QTextLine first = text->lineAt(0);
            const QTextLine last = text->lineAt(text->lineCount() - 1);
            extent.top = qMin(extent.top, rect.top() + first.y());
            extent.bottom = qMax(extent.bottom, rect.top() + last.y() + last.height());
        }
    }
    return extent;
}

} // namespace

RenderedReport::RenderedReport(const ReportTemplate& report, ReportData data, const CompanyBlock& company)
    : m_template(report), m_data(std::move(data)), m_layout(report.pageLayout())
{
    company.addTo(m_data);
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

    m_body = newDocument(report.styleSheet());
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
        m_body->addResource(QTextDocument::ImageResource, name, barcode.toImage(pixels));
        // Rich text sizes images in CSS pixels (96 per inch) and scales them to the device.
        return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
            .arg(name.toString())
            .arg(tag.widthMm * 96 / kMmPerInch, 0, 'f', 2)
            .arg(tag.heightMm * 96 / kMmPerInch, 0, 'f', 2);
    };
    // The page size first: setting it after the text would lay the whole text out twice.
    m_body->setPageSize(m_bodyRect.size());
    const QString html = report.body().fill(m_data, extras);
    m_body->setHtml(html);
    if (m_body->documentLayout()->documentSize().width() > m_bodyRect.width() + 1) {
        // A word or number wider than its column would push the table past the page edge: only
        // then may lines break inside words.
        QTextOption option = m_body->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_body->setDefaultTextOption(option);
        m_body->setHtml(html);
    }
    keepTableRowsWhole();
    m_pageCount = qMax(1, m_body->pageCount());
    if (m_header && report.header().usesPageNumbers())
        m_header.reset();
    if (m_footer && report.footer().usesPageNumbers())
        m_footer.reset();
}

RenderedReport::~RenderedReport() = default;

bool RenderedReport::fitsPageWidth() const
{
    return m_body->documentLayout()->documentSize().width() <= m_bodyRect.width() + 1;
}

QList<RenderedReport::SplitRow> RenderedReport::splitTableRows() const
{
    QList<SplitRow> split;
    const double pageHeight = m_bodyRect.height();
    int tableIndex = 0;
    forEachTable(m_body->rootFrame(), [&](QTextTable* table) {
        for (int row = table->format().headerRowCount(); row < table->rows(); ++row) {
            const RowExtent extent = rowExtent(*m_body, table, row);
            if (!extent.isEmpty() && int(extent.top / pageHeight) != int((extent.bottom - 1) / pageHeight))
                split.append(SplitRow{tableIndex, row});
        }
        ++tableIndex;
    });
    return split;
}

// Qt breaks a table row between its text lines at the foot of a page. A row that would be broken
// is moved whole to the next page instead: the row above it gets as much bottom padding as the
// rest of the page holds (Qt then places the row under the repeated header, as it does with a row
// whose first line no longer fits), or, for the first row under the table's header, the table
// starts on the next page. A row taller than a page is left to break. One row moves per pass,
// as moving it shifts every row below.
void RenderedReport::keepTableRowsWhole()
{
    const double pageHeight = m_bodyRect.height();
    QSet<QPair<QTextTable*, int>> tooTall;
    for (int pass = 0; pass < kMaxRowMoves; ++pass) {
        QTextTable* splitTable = nullptr;
        int splitRow = -1;
        RowExtent splitExtent;
        forEachTable(m_body->rootFrame(), [&](QTextTable* table) {
            if (splitTable)
                return;
            const int headerRows = table->format().headerRowCount();
            for (int row = headerRows; row < table->rows(); ++row) {
                const RowExtent extent = rowExtent(*m_body, table, row);
                if (extent.isEmpty() || int(extent.top / pageHeight) == int((extent.bottom - 1) / pageHeight))
                    continue;
                if (tooTall.contains({table, row}))
                    continue;
                splitTable = table;
                splitRow = row;
                splitExtent = extent;
                return;
            }
        });
        if (!splitTable)
            return;
        const int headerRows = splitTable->format().headerRowCount();
        if (splitRow == headerRows) {
            QTextTableFormat format = splitTable->format();
            // A table that already starts at the top of a page gains nothing from a page break.
            const RowExtent first = rowExtent(*m_body, splitTable, 0);
            const double offsetInPage = first.top - int(first.top / pageHeight) * pageHeight;
            if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || offsetInPage < mm(10)) {
                tooTall.insert({splitTable, splitRow});
                continue;
            }
            format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            splitTable->setFormat(format);
            continue;
        }
        const RowExtent above = rowExtent(*m_body, splitTable, splitRow - 1);
        const double pageEnd = (int(splitExtent.top / pageHeight) + 1) * pageHeight;
        // A row that starts at the top of a page and still does not fit never will.
        if (splitExtent.bottom - splitExtent.top >= pageHeight * 0.75 ||
            (!above.isEmpty() && int(above.top / pageHeight) != int(splitExtent.top / pageHeight))) {
            tooTall.insert({splitTable, splitRow});
            continue;
        }
        const double push = (pageEnd - splitExtent.top + 1) * kCssPixelsPerLayoutUnit;
        for (int column = 0; column < splitTable->columns(); ++column) {
            QTextTableCell cell = splitTable->cellAt(splitRow - 1, column);
            if (!cell.isValid() || cell.row() + cell.rowSpan() != splitRow || cell.column() != column)
                continue;
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            const double padding = format.hasProperty(QTextFormat::TableCellBottomPadding)
                                       ? format.bottomPadding()
                                       : splitTable->format().cellPadding();
            format.setBottomPadding(padding + push);
            cell.setFormat(format);
        }
    }
}

std::unique_ptr<QTextDocument> RenderedReport::pageBand(const TemplatePart& part, int page) const
{
    if (part.isEmpty())
        return nullptr;
    TemplatePart::Extras extras;
    extras.page = page > 0 ? page : 9999;
    extras.pages = page > 0 ? m_pageCount : 9999;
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

    painter.save();
    const QRectF view(0, page * m_bodyRect.height(), m_bodyRect.width(), m_bodyRect.height());
    painter.translate(m_bodyRect.left(), m_bodyRect.top() - view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    m_body->documentLayout()->draw(&painter, context);
    painter.restore();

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
    int last = m_pageCount - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qMax(0, printer.fromPage() - 1);
        last = qMin(last, printer.toPage() > 0 ? printer.toPage() - 1 : last);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(QStringLiteral("Nie można rozpocząć drukowania „%1”.").arg(m_title));
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        paintPage(painter, page, printer.logicalDpiX(), printer.logicalDpiY());
    }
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
    for (int page = 0; page < m_pageCount; ++page) {
        if (page > 0)
            writer.newPage();
        paintPage(painter, page, writer.logicalDpiX(), writer.logicalDpiY());
    }
    if (!painter.end())
        throw PrintError(
            QStringLiteral("Nie można zapisać pliku PDF %1.").arg(QFileInfo(path).absoluteFilePath()));
}

int RenderedReport::findText(const QString& text, int fromPage) const
{
    if (text.isEmpty())
        return -1;
    QTextCursor cursor(m_body.get());
    while (true) {
        cursor = m_body->find(text, cursor);
        if (cursor.isNull())
            return -1;
        const QTextBlock block = cursor.block();
        const QRectF blockRect = m_body->documentLayout()->blockBoundingRect(block);
        const QTextLine line =
            block.layout()->lineForTextPosition(cursor.selectionStart() - block.position());
        const double y = blockRect.top() + (line.isValid() ? line.y() : 0);
        const int page = int(y / m_bodyRect.height());
        if (page >= fromPage)
            return page;
    }
}

} // namespace stelmar::print
