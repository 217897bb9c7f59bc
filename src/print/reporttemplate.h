#pragma once

#include "core/reportdata.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace stelmar::print {

// A barcode asked for by a template: {{barcode code128b BARCODE 40 15}} (symbology, value name,
// width and height in millimetres).
struct BarcodeTag
{
    QString symbology;
    QString name;
    double widthMm = 0;
    double heightMm = 0;
};

// One part of a template (page header, body or page footer) parsed into a tree once and filled many
// times. The fill escapes every value; only the template's own text is markup.
class TemplatePart
{
public:
    struct Node;

    TemplatePart();
    ~TemplatePart();
    TemplatePart(TemplatePart&&) noexcept;
    TemplatePart& operator=(TemplatePart&&) noexcept;

    // Throws PrintError on an unbalanced or malformed tag; `where` names the template in the message.
    static TemplatePart parse(const QString& text, const QString& where);

    bool isEmpty() const;
    // Whether the part prints the page number or the page count (and must be filled per page).
    bool usesPageNumbers() const { return m_usesPageNumbers; }

    struct Extras
    {
        int page = 0;
        int pages = 0;
        // Returns the markup that shows the barcode (an image reference).
        std::function<QString(const BarcodeTag&, const QVariant&)> barcode;
        // When set, the text put for each value instead of its escaped print (the spreadsheet
        // export marks where every typed value stands); {{@index}} gives its number as qint64.
        std::function<QString(const QVariant& value, const QString& picture)> value;
    };
    // Throws PrintError naming a variable or list that the data does not hold.
    QString fill(const ReportRecord& data, const Extras& extras) const;

private:
    std::vector<std::unique_ptr<Node>> m_nodes;
    QString m_where;
    bool m_usesPageNumbers = false;
};

// A report template: an HTML file (the subset Qt's rich text understands) with
//   <meta name="page-size" content="A4">           A4, A5, A3, Letter or "50x30" (millimetres)
//   <meta name="page-orientation" content="landscape">
//   <meta name="page-margins" content="15 10 15 10"> top right bottom left, millimetres
//   <style>...</style>                               applies to header, body and footer
//   <header>...</header>, <footer>...</footer>       repeated on every page
// and in all parts {{name}}, {{name|#,##0.00}}, {{#list}}...{{/list}}, {{^list}}...{{/list}},
// {{@index}}, {{! comment}}, {{barcode SYMBOLOGY name W H}}; [PAGE#] and [TOTALPAGES] in the header
// and footer; {{> part}} (read by `load`) stands for the text of "_part.html" of the template's
// folder, the parts several printouts share. See docs/architecture.md.
class ReportTemplate
{
public:
    // Reads a template from a file or a resource (":/print/templates/zestawienie.html").
    // Throws PrintError when it cannot be read or parsed.
    static ReportTemplate load(const QString& path);
    static ReportTemplate fromText(const QString& text, const QString& name);
    // A template compiled into the program (":/print/templates/<fileName>"), read and parsed once
    // per process and kept. Call it from the user-interface thread.
    static const ReportTemplate& builtIn(const QString& fileName);

    QString name() const { return m_name; }
    QPageLayout pageLayout() const { return m_layout; }
    // The same template with another top margin (millimetres): label sheets are aligned by it.
    ReportTemplate withTopMargin(double millimetres) const;
    QString styleSheet() const { return m_style; }
    const TemplatePart& header() const { return *m_header; }
    const TemplatePart& body() const { return *m_body; }
    const TemplatePart& footer() const { return *m_footer; }

private:
    QString m_name;
    QPageLayout m_layout;
    QString m_style;
    std::shared_ptr<TemplatePart> m_header;
    std::shared_ptr<TemplatePart> m_body;
    std::shared_ptr<TemplatePart> m_footer;
};

// The text of a value as printouts show it: Decimal with its own decimals (comma), dates
// "yyyy.MM.dd", timestamps "yyyy.MM.dd hh:mm", numbers through a picture when one is given (see
// formatNumber), dates through a date picture.
QString formatValue(const QVariant& value, const QString& picture = {});

} // namespace stelmar::print
