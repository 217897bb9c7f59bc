#pragma once

#include "core/reportdata.h"
#include "db/reports/reportcommon.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace reports {

// Work orders (ZLECENIE) and the tools planned for them (ZLECENIE_PLAN): the registry
// "Słownik zleceń" (TfrmKarZlecen), its "Zużycia" report and the cost summary
// "Zestawienie kosztów zleceń" (TfrmKosztyZlecen). Consumption counts on documents of kinds "L"
// (liquidation) and "V" (consumption issue) only.

// The registry's datasets on `tr`: qrZlecenie (the company's orders by number, key ZLECENIE_PK from
// GEN_ZLECENIE_PK, new orders "A" and started now, number and name in upper case, the delete check
// below) and qrNarz_plan (the plan of the current order, key ZLECENIE_PLAN from
// GEN_ZLECENIE_PLAN_PK, the tool's index and name beside it, quantity 1 by default).
struct WorkOrderDatasets
{
    Dataset* orders = nullptr;
    Dataset* plan = nullptr;
    Dataset* tools = nullptr;  // the plan's tool picker: every card of every warehouse by name
    Dataset* people = nullptr; // "Zamawiający": the company's KONT rows, shown by ID
};
WorkOrderDatasets createWorkOrderDatasets(Transaction& tr, QObject* parent, int companyId = 1);

inline const char* const kOrderStatusItems[] = {"A - aktywne", "Z - zakończone"};
// "Zlecenie nie zostało przyporządkowane żadnemu dokumentowi zużycia lub likwidacji!"
extern const char* const kNoConsumptionText;
// The refusal of deleting an order that documents name (its plan goes with it by the schema).
QString orderDeleteRefusal(Transaction& tr, const QVariant& zleceniePk);

// "Powiel": a new order with every column of the source, a new key and status "A", and a copy of
// each of its plan rows (same tool and quantity). Returns the new key; nothing is committed.
int duplicateOrder(Transaction& tr, int zleceniePk);

// "Zużycia" of one order: one row per tool planned or consumed: planned = the sum of its plan rows,
// consumed = the sum of its L and V lines of the order's documents, empty where none; by index and
// name. Throws ReportRefused (kNoConsumptionText) when no L or V document names the order.
ReportData orderUsageData(Transaction& tr, int zleceniePk);
// The same by the order's number (ZLECENIE), for the command line; ReportRefused when none has it.
ReportData orderUsageDataByNumber(Transaction& tr, const QString& number);

// "Zestawienie kosztów zleceń": the orders with L or V lines dated in the period (both days), of
// the chosen status ("Wszystkie zlecenia"; "Zlecenia aktywne" = any status but "Z", the schema's
// default "N" included; "Zlecenia zakończone" = "Z") and ordering person; under each its lines per
// tool and purchase lot: quantity, the lot's price, value (rounded to grosze once) and the order's
// sum; "Razem wszystkie zlecenia" the sum of the orders' sums.
struct OrderCostSelection
{
    QDate from;
    QDate to;
    int status = 0; // 0 all, 1 active, 2 closed
    QVariant zamawialPk;
};
QStringList orderStatusFilterItems();
ReportData orderCostsData(Transaction& tr, const ReportContext& context, const OrderCostSelection& selection);
OrderCostSelection orderCostSelection(const QVariantMap& parameters, const ReportContext& context);

} // namespace reports
} // namespace stelmar::db
