/*
 * Turns a table of variants into an .xlsx workbook with libxlsxwriter. The workbook is built in
 * memory, header first and then the rows, with each cell's writer chosen by the variant's exact
 * type. Write errors are not thrown at once: the first is remembered, the row loop stops, and
 * closeOrThrow closes the workbook before it reports. The file itself is written by that close, so
 * a path that cannot be written may show up only there.
 */
#include "print/xlsxexport.h"

#include "core/decimal.h"
#include "print/printerror.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <xlsxwriter.h>

namespace stelmar::print {

namespace {

[[noreturn]] void failed(const QString& path, lxw_error error)
{
    throw PrintError(QStringLiteral("Nie można zapisać arkusza %1: %2")
                         .arg(QFileInfo(path).absoluteFilePath(), QString::fromUtf8(lxw_strerror(error))));
}

// Milliseconds become a fraction of the seconds: 12 s and 250 ms give 12.25. Without a time the
// result is midnight.
lxw_datetime toLxw(const QDate& date, const QTime& time = QTime(0, 0))
{
    return lxw_datetime{date.year(), date.month(),  date.day(),
                        time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

} // namespace

void exportXlsx(const QString& path, const QStringList& titles, const QList<QVariantList>& rows,
                const QString& sheetName)
{
    // Made absolute and kept in a named variable, so that the pointer handed to the library stays
    // valid while it is used.
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook)
        throw PrintError(QStringLiteral("Nie można utworzyć arkusza %1.").arg(path));
    // workbook_close also frees the workbook and its sheets and formats, so it must run exactly
    // once, and before anything is thrown. An earlier write error takes precedence over one from
    // closing, since it is nearer to the cause.
    const auto closeOrThrow = [&](lxw_error pending) {
        const lxw_error closed = workbook_close(workbook);
        if (pending != LXW_NO_ERROR)
            failed(path, pending);
        if (closed != LXW_NO_ERROR)
            failed(path, closed);
    };

    // Excel limits sheet names to 31 characters without []:*?/\.
    QString name = sheetName.left(31);
    // One character replaces one, so the name stays within 31: "a/b" becomes "a_b". An empty name
    // is passed on as null, which lets the library pick its default.
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        name.replace(bad, u'_');
    lxw_worksheet* sheet =
        workbook_add_worksheet(workbook, name.isEmpty() ? nullptr : name.toUtf8().constData());
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy.mm.dd");
    lxw_format* dateTime = workbook_add_format(workbook);
    format_set_num_format(dateTime, "yyyy.mm.dd hh:mm:ss");
    QHash<int, lxw_format*> decimals;
    // One format per number of decimals, created when first met and shared by later cells: scale 2
    // gives "0.00", scale 0 gives "0".
    const auto decimalFormat = [&](int scale) {
        lxw_format*& format = decimals[scale];
        if (!format) {
            format = workbook_add_format(workbook);
            const QByteArray picture = scale > 0 ? "0." + QByteArray(scale, '0') : QByteArray("0");
            format_set_num_format(format, picture.constData());
        }
        return format;
    };

    // Holds the first failure only; later results cannot overwrite it.
    lxw_error error = LXW_NO_ERROR;
    const auto check = [&error](lxw_error result) {
        if (error == LXW_NO_ERROR && result != LXW_NO_ERROR)
            error = result;
    };
    for (int c = 0; c < titles.size(); ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), bold));

    // A failed title already keeps this loop from starting. A failing cell lets the rest of its
    // row run, then ends the loop.
    for (int r = 0; r < rows.size() && error == LXW_NO_ERROR; ++r) {
        // Sheet row 0 belongs to the titles, so rows[0] lands in sheet row 1, even when there are
        // no titles.
        const lxw_row_t row = lxw_row_t(r + 1);
        const QVariantList& cells = rows[r];
        for (int c = 0; c < cells.size(); ++c) {
            const QVariant& v = cells[c];
            const lxw_col_t col = lxw_col_t(c);
            // Skipping the cell still advances the column, so the values after it stay under their
            // titles.
            if (!v.isValid() || v.isNull())
                continue;
            const QMetaType type = v.metaType();
            if (type == QMetaType::fromType<Decimal>()) {
                const Decimal d = v.value<Decimal>();
                check(worksheet_write_number(sheet, row, col, d.toDouble(), decimalFormat(d.scale())));
            } else if (type == QMetaType::fromType<QDate>()) {
                lxw_datetime dt = toLxw(v.toDate());
                check(worksheet_write_datetime(sheet, row, col, &dt, date));
            } else if (type == QMetaType::fromType<QDateTime>()) {
                const QDateTime value = v.toDateTime();
                lxw_datetime dt = toLxw(value.date(), value.time());
                check(worksheet_write_datetime(sheet, row, col, &dt, dateTime));
            } else if (type == QMetaType::fromType<bool>()) {
                // Needs its own branch: the last one would write "true" or "false".
                check(worksheet_write_string(sheet, row, col, v.toBool() ? "T" : "N", nullptr));
            } else if (type == QMetaType::fromType<int>() || type == QMetaType::fromType<qint64>() ||
                       type == QMetaType::fromType<uint>() || type == QMetaType::fromType<double>() ||
                       type == QMetaType::fromType<short>() || type == QMetaType::fromType<float>()) {
                check(worksheet_write_number(sheet, row, col, v.toDouble(), nullptr));
            } else {
                // Takes each type not named above, so a new numeric type must be added to the list
                // before it is exported as a number.
                check(worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr));
            }
        }
    }
    if (!titles.isEmpty())
        worksheet_freeze_panes(sheet, 1, 0);
    closeOrThrow(error);
}

QString proposedXlsxName(const QString& proposed)
{
    if (proposed.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return proposed;
    // Only the missing letter is added, so the rest of the name keeps its case. Another extension
    // is not replaced: "stany.csv" becomes "stany.csv.xlsx".
    if (proposed.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return proposed + u'x';
    return proposed + QStringLiteral(".xlsx");
}

} // namespace stelmar::print
