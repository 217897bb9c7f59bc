#pragma once

#include "core/decimal.h"
#include "core/reportchart.h"
#include "core/reportdata.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace stelmar::print {

class ReportTemplate;

// A printout's body as spreadsheet rows, read from the template's own markup filled with the data:
// every table row is a row (its heading rows in bold), every block outside tables (title, filter
// captions, totals) a row of its text and values. A cell that prints exactly one value holds it
// typed (Decimal and integers as numbers in the template's picture, dates as dates); a cell of one
// number and a short unit ("12,50 zł") keeps the unit in its number format; anything else is its
// printed text. What the printout hides is not there; markup marked data-xlsx="skip" is left out
// (a signature block, "Koniec tabulogramu."). Master-detail tables mark their rows
// data-xlsx="master" and data-xlsx="detail" (and their heading rows likewise): each detail row
// becomes one row with its master's cells in front, a master without details a row of its own.
struct SheetCell
{
    QVariant value;       // QString, Decimal, qint64, QDate or QDateTime; empty: a blank cell
    QString numberFormat; // the Excel format of a number or date
    int span = 1;         // columns the cell covers
};

struct SheetRow
{
    QList<SheetCell> cells;
    bool heading = false;
};

struct ReportSheet
{
    QList<SheetRow> rows;
    int frozenRows = 0; // rows kept in view: down to the first table's heading
};

ReportSheet buildReportSheet(const ReportTemplate& report, const ReportData& data);

// Writes the sheet as "Raport" and, with a chart, its categories and series on "Wykres" with a
// native chart of them. The file's creation time is the start of `created`, so the same data
// written on one day is the same file byte for byte. Throws PrintError when it cannot be written.
void writeReportXlsx(const QString& path, const ReportSheet& sheet, const std::optional<ReportChart>& chart,
                     const QString& title, const QDate& created = QDate::currentDate());

// The Excel number format for a value printed with a template's picture: the same grouping and
// decimals ("#,##0.00"), optional decimals only as many as the value has ("#,##0.###" of 2.5
// gives "#,##0.0"), 0 printed empty when the picture prints it so ("#,###").
QString excelNumberFormat(const QString& picture, const Decimal& value);

} // namespace stelmar::print
