#pragma once

#include "core/reportchart.h"
#include "core/reportdata.h"
#include "print/reporttemplate.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class QPainter;
class QPrinter;
class QTextDocument;

namespace stelmar::print {

struct ReportSheet;

// The progress of laying a printout out: called after each page with the body's items laid out so
// far and their count. Returning false stops the layout: the RenderedReport being made throws
// PrintError with kLayoutStopped.
using LayoutProgress = std::function<bool(int done, int total)>;
inline constexpr char kLayoutStopped[] = "Przerwano przygotowanie wydruku.";

// While it lives, every RenderedReport made on this thread reports its layout to `progress` (the
// screens show a progress window with "Przerwij" for long printouts). Scopes nest.
class LayoutProgressScope
{
public:
    explicit LayoutProgressScope(LayoutProgress progress);
    ~LayoutProgressScope();
    LayoutProgressScope(const LayoutProgressScope&) = delete;
    LayoutProgressScope& operator=(const LayoutProgressScope&) = delete;

private:
    LayoutProgress m_previous;
};

// A report filled and laid out, ready to be painted page by page on the preview, the printer or a PDF
// file. The body is cut into pages where a page may break (between top-level blocks and between
// table rows, a table piece repeating its heading) and every page is a small document of its own,
// laid out at a fixed resolution and scaled to the device when painted: the cost grows with the
// rows, not with rows times pages, and only a few pages' documents are held at a time. A report
// whose data holds a chart (setReportChart) gets it as its last page.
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
    int pageCount() const { return int(m_pages.size()); }
    const ReportData& data() const { return m_data; }
    // The report's chart (also painted on the last page), none when its data has none.
    const std::optional<ReportChart>& chart() const { return m_chart; }

    // Paints one page (0-based) with the painter's origin at the paper's top left corner, in device
    // pixels of the given resolution.
    void paintPage(QPainter& painter, int page, double dpiX, double dpiY) const;
    // Prints the printer's page range (all pages when none is set) on full pages.
    void print(QPrinter& printer) const;
    // Writes the whole report as a PDF file; throws PrintError when the file cannot be written.
    void writePdf(const QString& path) const;
    // The printed body as spreadsheet rows: the printed columns with typed values, the headings, the
    // totals and the filter captions (see reportsheet.h).
    ReportSheet sheet() const;
    // Writes the sheet (and the chart on a second sheet) as an .xlsx file; the same data written
    // on the same day gives the same bytes. Throws PrintError when the file cannot be written.
    void writeXlsx(const QString& path) const;
    // The first page (0-based) at or after `fromPage` whose body holds the text (case-insensitive),
    // or -1.
    int findText(const QString& text, int fromPage = 0) const;

    static constexpr double kLayoutDpi = 1200;

    // Whether the body stays within the page width (no table pushed past the edge).
    bool fitsPageWidth() const { return m_fitsWidth; }
    // Table rows (table in document order, row) whose text lines lie on two pages: only rows
    // taller than a page are ever left so.
    struct SplitRow
    {
        int table = 0;
        int row = 0;
        bool operator==(const SplitRow&) const = default;
    };
    QList<SplitRow> splitTableRows() const { return m_splitRows; }

    // One printed page: a run of the body's items (laid out in a document of their own, painted
    // down to `clip`), one page of an item taller than a page, or the chart.
    struct Page
    {
        enum class Kind { Items, Tall, Chart };
        Kind kind = Kind::Items;
        int first = 0;       // first item of the page
        int fitted = 0;      // items painted on it
        int measuredEnd = 0; // items of its document (those after `fitted` are clipped away)
        double clip = 0;     // the body is painted down to here
        int tallPage = 0;    // of a tall item's own pages
    };
    struct Body;

private:
    std::unique_ptr<QTextDocument> pageBand(const TemplatePart& part, int page) const;
    void paintBand(QPainter& painter, QTextDocument& band, double top) const;
    void paginate();
    // The page's laid-out document, from the cache or laid out anew (and kept when `keep`).
    std::shared_ptr<QTextDocument> pageDocument(int page, bool keep) const;
    void remember(int page, std::shared_ptr<QTextDocument> document, int items) const;

    const ReportTemplate m_template;
    ReportData m_data;
    std::optional<ReportChart> m_chart;
    QString m_title;
    QPageLayout m_layout;
    std::unique_ptr<QTextDocument> m_header;
    std::unique_ptr<QTextDocument> m_footer;
    QRectF m_paper;    // layout units
    QRectF m_bodyRect; // one page of the body on the paper
    double m_headerTop = 0;
    double m_footerTop = 0;
    std::unique_ptr<Body> m_body;
    std::vector<Page> m_pages;
    QStringList m_pageTexts;
    QList<SplitRow> m_splitRows;
    bool m_fitsWidth = true;
    int m_barcodeCount = 0;
    // Laid-out page documents, most recently used first, within a budget of rows held.
    mutable std::list<std::pair<int, std::shared_ptr<QTextDocument>>> m_cache;
    mutable std::list<int> m_cacheItems; // rows and blocks of each cached document
    mutable int m_cachedItems = 0;
    mutable bool m_keepPainted = true; // false while every page is painted in order (PDF, printer)
};

} // namespace stelmar::print
