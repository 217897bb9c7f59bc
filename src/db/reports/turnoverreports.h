#pragma once

#include "core/reportdata.h"
#include "db/reports/reportcommon.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace stelmar::db {

class Transaction;

namespace reports {

// "Obrót narzędziami" (TfrmToolTurnover): per tool record, the lines of documents with a party
// dated in the period (both days), summed: issued and received quantities and their values at
// purchase prices (each value rounded to grosze once), "Razem:" the sums of the rows, and the chart
// of the quantities issued and received per month of the period (its sums are the report's).
struct TurnoverSelection
{
    QDate from;
    QDate to;
    QVariant kontPk;
    QVariant documentKind; // WYD.RODZAJ code, null: "Wszystkie"
    QVariant rodzajPk;
    QVariant grupaPk;
    QVariant miejscePk;
    QString indexPrefix;
    bool allWarehouses = false;
};
ReportData turnoverData(Transaction& tr, const ReportContext& context, const TurnoverSelection& selection);
TurnoverSelection turnoverSelection(const QVariantMap& parameters, const ReportContext& context);

// "Terminy Zwrotów Narzędzi" (TfrmTerminyZwrotow): per party and tool (every warehouse), what is
// still out with its return deadline on or before the day. Returns settle a party's oldest loans
// first, so what is out belongs to the latest issue and rental lines; the deadline is the earliest
// WYD.TERMIN among them that differs from its document's date (none otherwise; such a loan is not
// listed). Orders: "Pracownika", "Narzędzia", "Terminu zwrotu", "Miejsca użytkowania".
struct DeadlineSelection
{
    QDate day;
    QVariant rodzajPk;
    QVariant grupaPk;
    QString indexPrefix;
    int sort = 0;
};
QStringList deadlineSortItems();
ReportData returnDeadlinesData(Transaction& tr, const ReportContext& context,
                               const DeadlineSelection& selection);
DeadlineSelection deadlineSelection(const QVariantMap& parameters, const ReportContext& context);

// "Narzędzia unikatowe przeterminowane" (TfrmOverdueTools): the same rule per tool record of unique
// tools over issues, returns and rentals; listed when the deadline lies before the day, with the
// whole days after it ("Dni po terminie" = the day − the deadline).
struct OverdueSelection
{
    QDate day;
    QVariant rodzajPk;
    QVariant grupaPk;
    QString indexPrefix;
    bool allWarehouses = false;
};
ReportData overdueToolsData(Transaction& tr, const ReportContext& context, const OverdueSelection& selection);
OverdueSelection overdueSelection(const QVariantMap& parameters, const ReportContext& context);

// "Przebieg lub zużycie narzędzi unikatowych" (TfrmToolsOutside): per tool record the days or
// cycles entered on its return lines (LICZBA_DNI set and not 0), summed; by name, then index.
struct UsageSelection
{
    QVariant rodzajPk;
    QVariant grupaPk;
    QString indexPrefix;
    bool allWarehouses = false;
};
ReportData toolUsageData(Transaction& tr, const ReportContext& context, const UsageSelection& selection);
UsageSelection usageSelection(const QVariantMap& parameters, const ReportContext& context);

} // namespace reports
} // namespace stelmar::db
