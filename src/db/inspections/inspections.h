#pragma once

#include "core/decimal.h"
#include "core/reportdata.h"
#include "db/firebird/dberror.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace inspections {

// Technical inspections of tools (PRZE_BADANIA) with one result per test item of the tool's test
// group (PRZE_BADANIAP), and the control date of the tool (NARZ.TERMIN_KONTR) they keep.

inline constexpr auto kInspectionDeleteQuestion = "Czy na pewno chcesz wykasować ten dokument ?\?!!?\?";

// A rule of the inspections refused what was to be stored; nothing was written. It is a DbError,
// so that a dataset's post keeps the row in edit with its text.
class InspectionRefused : public DbError
{
public:
    explicit InspectionRefused(const QString& text, QList<qint64> codes = {})
        : DbError(text, std::move(codes))
    {}
};

// The next inspection date: the same day `intervalMonths` calendar months after `inspected`, the
// last day of the month when that month is shorter (31 January + 1 gives 28 or 29 February); for
// an interval of 0, below 0 or none (NULL, not a number), the inspection date itself.
QDate nextInspectionDate(const QDate& inspected, const QVariant& intervalMonths);

// What an inspection holds (the columns of PRZE_BADANIA the program writes; the number is given by
// the save).
struct Inspection
{
    int key = 0; // PRZE_BADANIA_PK
    int narzPk = 0;
    QDate date;            // DATA
    QDate nextDate;        // DATA_NASTEPNEGO_BADANIA
    int inspectorPk = 0;   // KTO_PRZEPROWADZAL_PK: the operator who created it
    QString qualification; // NR_UPRAWNIEN
    QVariant gradePk;      // OCENA_OGOLNA_PK
    Decimal cost;          // KOSZT
    QString remarks;       // UWAGI
};
// The inspection held by a row with those column names (a dataset's edit buffer).
Inspection inspectionFromRow(const std::function<QVariant(const QString&)>& value);

// The rules an inspection meets before it is stored, without the database: a date, a next date not
// before it, a grade, a tool, a cost not below 0 with at most two decimals. The first refusal,
// empty when none.
QString inspectionRefusal(const Inspection& inspection);

struct SavedInspection
{
    int number = 0;  // NR_BADANIA
    int results = 0; // result rows created (a new inspection: one per test item of the group)
    // Whether the tool's control date was written, and what it holds now (invalid: empty).
    bool toolDateChanged = false;
    QDate toolDate;
    QDate nextDate;       // the saved inspection's
    int latestNumber = 0; // the number of the tool's latest inspection after the save
};

// The save of an inspection (every way of posting it), in one savepoint of `tr`: the rules above;
// a new one must be of a tool of warehouse `magPk` with a test group, a stored one keeps its tool.
// A new inspection gets its number from GEN_PRZE_NR_BADANIA (never given twice; a number the
// database holds already is skipped) and one empty result per test item of the tool's group. Then
// the tool's control date follows its latest inspection (largest DATA, then NR_BADANIA): it is
// written when this save changed which inspection is the latest or that one's next date, and
// left alone otherwise (saving an older inspection, or a date set by hand since). Throws
// InspectionRefused (nothing written; also, in Polish, for a tool card another workstation holds
// locked beyond the lock timeout, keeping the lock's codes) or DbError (everything undone).
SavedInspection saveInspection(Transaction& tr, const Inspection& inspection, bool isNew, int magPk);

struct DeletedInspection
{
    int narzPk = 0;
    QString tool;          // index and name of the tool
    bool noneLeft = false; // the tool has no inspection any more; its date stays as it was
    bool toolDateChanged = false;
    QDate toolDate; // the tool's control date after the delete (invalid: empty)
    // What the operator is told: the tool's date now follows inspection N, or none is left.
    QString message;
};
// Deletes an inspection with its results (FK_PRZE_BADANIAP_1 cascades) in one savepoint; the
// tool's control date then follows its latest remaining inspection (none left: unchanged).
DeletedInspection deleteInspection(Transaction& tr, int key);

struct LatestInspection
{
    int key = 0;
    int number = 0;
    QDate date;
    QDate nextDate;
};
// The tool's latest inspection: largest DATA, then NR_BADANIA, then key.
std::optional<LatestInspection> latestInspection(Transaction& tr, int narzPk);

// The data sets of the inspection screen on `tr` (trMain), not opened:
// - qrPrze_Badania: every inspection with its tool, grade and inspector, newest number first; its
//   posts go through saveInspection and its deletes through deleteInspection;
// - qrPrze_BadaniaP: the results of the current inspection, only WYNIK written;
// - qrPrze_Oceny: the grades by name;
// - qrNarz: the tools of warehouse `magPk` with a test group (liquidated ones left out).
struct InspectionDatasets
{
    Dataset* qrPrze_Badania = nullptr;
    Dataset* qrPrze_BadaniaP = nullptr;
    Dataset* qrPrze_Oceny = nullptr;
    Dataset* qrNarz = nullptr;
    // What the last post and the last delete of qrPrze_Badania did (the screen tells the operator).
    struct Outcomes
    {
        std::optional<SavedInspection> saved;
        std::optional<DeletedInspection> deleted;
    };
    std::shared_ptr<Outcomes> outcomes;
};
InspectionDatasets createInspectionDatasets(Transaction& tr, QObject* parent, int magPk);

// The sort choices of the inspection list ("Data przeglądu", "Nr badania", "Indeks", "NAZWA",
// "Data następnego badania", "UWAGI", "OPIS", "TERMIN_KONTR"), in their order: ordering item n is
// the n-th, -n the same descending.
QStringList inspectionSortChoices();

// "Protokół": the inspection `key` as stored in `tr` (posted work included), its tool read by key
// in whichever warehouse it is, the results in item order, today as `data_wydruku`. Throws DbError
// when there is no such inspection.
ReportData protocolReportData(Transaction& tr, int key);

// For `stelmar-admin check`: an inspection number given more than once (databases numbered by
// MAX + 1 on several workstations), one line each.
void checkInspectionNumbers(Transaction& tr, QStringList& out);

} // namespace inspections
} // namespace stelmar::db
