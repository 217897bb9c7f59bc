#include "print/reportrenderer.h"

#include "print/barcode.h"
#include "print/printerror.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <cmath>

namespace stelmar::print {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kBandGapMm = 2.0;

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
    document->setDefaultFont(font);
    document->setDefaultStyleSheet(styleSheet);
    return document;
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
        // Whole device pixels per module at the layout resolution keep the edges sharp.
        const int ppm = qMax(2, int(std::ceil(mm(tag.widthMm) / barcode.size().width())));
        const QUrl name(QStringLiteral("barcode:%1").arg(++m_barcodeCount));
        m_body->addResource(QTextDocument::ImageResource, name, barcode.toImage(ppm));
        // Rich text sizes images in CSS pixels (96 per inch) and scales them to the device.
        return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
            .arg(name.toString())
            .arg(tag.widthMm * 96 / kMmPerInch, 0, 'f', 2)
            .arg(tag.heightMm * 96 / kMmPerInch, 0, 'f', 2);
    };
    // The page size first: setting it after the text would lay the whole text out twice.
    m_body->setPageSize(m_bodyRect.size());
    m_body->setHtml(report.body().fill(m_data, extras));
    m_pageCount = qMax(1, m_body->pageCount());
    if (m_header && report.header().usesPageNumbers())
        m_header.reset();
    if (m_footer && report.footer().usesPageNumbers())
        m_footer.reset();
}

RenderedReport::~RenderedReport() = default;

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

void RenderedReport::print(QPrinter& printer) const
{
    printer.setFullPage(true);
    printer.setPageLayout(m_layout);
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
    QPageLayout layout = m_layout;
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    writer.setPageLayout(layout);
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
