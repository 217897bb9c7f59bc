#pragma once

#include "core/reportdata.h"
#include "print/reporttemplate.h"

#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;

namespace stelmar::print {

// A report filled and laid out, ready to be painted page by page on the preview, the printer or a PDF
// file. Layout happens once at a fixed resolution; painting scales it to the device.
class RenderedReport
{
public:
    // Fills the template with the data and the company block (values the data holds win), lays it
    // out on the template's page. Throws PrintError when the template asks for what the data lacks.
    RenderedReport(const ReportTemplate& report, ReportData data, const CompanyBlock& company);
    ~RenderedReport();
    RenderedReport(const RenderedReport&) = delete;
    RenderedReport& operator=(const RenderedReport&) = delete;

    QString title() const { return m_title; }
    QPageLayout pageLayout() const { return m_layout; }
    // The page without margins: what printers, the preview and PDF files are given, since every
    // page is painted whole from the paper's corner.
    QPageLayout paperLayout() const;
    int pageCount() const { return m_pageCount; }

    // Paints one page (0-based) with the painter's origin at the paper's top left corner, in device
    // pixels of the given resolution.
    void paintPage(QPainter& painter, int page, double dpiX, double dpiY) const;
    // Prints the printer's page range (all pages when none is set) on full pages.
    void print(QPrinter& printer) const;
    // Writes the whole report as a PDF file; throws PrintError when the file cannot be written.
    void writePdf(const QString& path) const;
    // The first page (0-based) at or after `fromPage` whose body holds the text (case-insensitive),
    // or -1.
    int findText(const QString& text, int fromPage = 0) const;

    static constexpr double kLayoutDpi = 1200;

    // Whether the body stays within the page width (no table pushed past the edge).
    bool fitsPageWidth() const;
    // Table rows (table in document order, row) whose text lines lie on two pages: only rows
    // taller than a page are ever left so.
    struct SplitRow
    {
        int table = 0;
        int row = 0;
        bool operator==(const SplitRow&) const = default;
    };
    QList<SplitRow> splitTableRows() const;

private:
    std::unique_ptr<QTextDocument> pageBand(const TemplatePart& part, int page) const;
    void paintBand(QPainter& painter, QTextDocument& band, double top) const;
    void keepTableRowsWhole();

    const ReportTemplate m_template;
    ReportData m_data;
    QString m_title;
    QPageLayout m_layout;
    std::unique_ptr<QTextDocument> m_body;
    std::unique_ptr<QTextDocument> m_header;
    std::unique_ptr<QTextDocument> m_footer;
    QRectF m_paper;    // layout units
    QRectF m_bodyRect; // one page of the body on the paper
    double m_headerTop = 0;
    double m_footerTop = 0;
    int m_pageCount = 0;
    int m_barcodeCount = 0;
};

} // namespace stelmar::print
