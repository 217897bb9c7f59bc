#pragma once

#include "core/reportdata.h"
#include "db/tools/toollabels.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace stelmar::db {

class Transaction;

namespace inspections {

// The two reports of the inspections. Each is a plain function, parameters in, ReportData out
// (read in the given transaction), with the statement it runs exposed for comparison; every typed
// text and every choice reaches the statement as a bound parameter.

inline constexpr auto kAllChoice = "Wszystko";

// A statement with its named parameters.
struct BoundQuery
{
    QString sql;
    QVariantMap params;
};

// The kinds (RODZAJ) and groups (GRUPA) of tools by name, for the "Rodzaj" and "Grupa" lists
// ("Wszystko", without a key, goes before them on the screens).
QList<tools::KeyedName> toolKindsByName(Transaction& tr);
QList<tools::KeyedName> toolGroupsByName(Transaction& tr);

// "Koszty przeglądów technicznych": the inspections dated from `from` to `to` (both included) of
// the tools whose index begins with `indexPrefix` (as typed: case, apostrophes, % and _ are plain
// characters; blanks at the ends ignored), of a kind and a group (null keys: any).
struct CostReportFilter
{
    QDate from;
    QDate to;
    QString indexPrefix;
    QVariant rodzajPk;
    QVariant grupaPk;
    QString rodzajText = QString::fromUtf8(kAllChoice); // printed as "Rodzaj narzędzia "
    QString grupaText = QString::fromUtf8(kAllChoice);  // printed as "Grupa  narzędzi "
};
// The refusal of a filter that cannot be reported (a missing date, "od" after "do"), empty when
// it can.
QString costReportRefusal(const CostReportFilter& filter);
BoundQuery costReportQuery(const CostReportFilter& filter);
// Values rodzaj, grupa, data_od, data_do and RAZEM (the sum of the costs as printed, each rounded
// to grosze); the list "przeglady" ordered by date and number: DATA, NR_BADANIA,
// DATA_NASTEPNEGO_BADANIA, UWAGI, PRZEDMIOT (index, name and description of the tool), OSOBA
// (first name and surname of the inspector; a missing part is left out), OCENA, KOSZT (grosze).
ReportData inspectionCostReportData(Transaction& tr, const CostReportFilter& filter);

// "Przyrządy do wezwania na kontrolę": every tool card whose control date is at most `days` days
// after `today` (overdue ones included) that a person holds (the balance of issues W and rentals Y
// against returns Z of that card for that person above 0), one row per holder. Cards of warehouse
// `magPk`, or of every warehouse; index prefix, kind and group as in the cost report.
struct RecallFilter
{
    int days = 14;
    QDate today;
    QString indexPrefix;
    QVariant rodzajPk;
    QVariant grupaPk;
    bool allWarehouses = false;
    int magPk = 0;
    QString rodzajText = QString::fromUtf8(kAllChoice);
    QString grupaText = QString::fromUtf8(kAllChoice);
};
QString recallListRefusal(const RecallFilter& filter);
BoundQuery recallListQuery(const RecallFilter& filter);
// Values dni, do_dnia, rodzaj, grupa, magazyny; the list "przyrzady" ordered by control date, then
// holder: INDEKS, NAZWA, OPIS, PRZEDMIOT (name and description), OSOBA, WYDZIAL, MIEJSCE and
// DATA_WYDANIA (place and date of his latest issue or rental of the card), ILOSC, TERMIN_KONTR,
// DNI (days from today to the control date, negative when past), NARZ_PK, KONT_PK.
ReportData recallListData(Transaction& tr, const RecallFilter& filter);

// The rows of a report as a table for a spreadsheet (titles, one row per record).
struct ReportTable
{
    QStringList titles;
    QList<QVariantList> rows;
};
ReportTable costReportTable(const ReportData& data);
ReportTable recallListTable(const ReportData& data);

} // namespace inspections
} // namespace stelmar::db
