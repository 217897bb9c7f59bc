#pragma once

#include <QObject>
#include <QString>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace inspections {

// The test dictionary: test groups (PRZE_GRUPY) and their test items (PRZE_GRUPYP), each saying
// what is checked and which indication errors are allowed.
//
// The schema deletes a group's items with the group (FK_PRZE_GRUPYP_1 cascades). Deleting is
// therefore decided here, with the reason in Polish: a group that a tool card names, or whose items
// have results in inspections, stays; an item with results stays; an unused group goes with its
// items.

// The reason why the group cannot be deleted, empty when it can.
QString testGroupDeleteRefusal(Transaction& tr, int groupPk);
// The reason why the item cannot be deleted, empty when it can.
QString testItemDeleteRefusal(Transaction& tr, int itemPk);

// The dictionary's data sets on `tr` (trMain), not opened: qrPrze_Grupy (the groups by name) and
// qrPrze_GrupyP (the items of the current group, sortable by "Co robiono" and "Błędy wskazań").
// Their deletes refuse as above (InspectionRefused), the group's required "Nazwa", the item's "Co
// zrobione".
struct TestDictionaryDatasets
{
    Dataset* qrPrze_Grupy = nullptr;
    Dataset* qrPrze_GrupyP = nullptr;
};
TestDictionaryDatasets createTestDictionaryDatasets(Transaction& tr, QObject* parent);

} // namespace inspections
} // namespace stelmar::db
