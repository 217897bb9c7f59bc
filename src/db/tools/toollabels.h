#pragma once

#include "core/reportdata.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace tools {

// Which tools the label dialog prints: every tool record of every warehouse, narrowed by the
// beginning of the index, the kind and the group (a null key: any). Barcode labels leave out the
// tools without a barcode and come in barcode order; the other labels in index order.
struct LabelSelection
{
    QString indexPrefix; // blanks at both ends are ignored; matched literally, apostrophe and % too
    QVariant rodzajPk;
    QVariant grupaPk;
    bool barcodes = false;
};

// The label dialog's query: NAZWA, INDEKS, OPIS, NARZ_PK, RODZAJ_PK, GRUPA_PK, BARCODE per tool in
// the list "etykiety". Every condition is a bound parameter.
ReportData labelReportData(Transaction& transaction, const LabelSelection& selection);

// A row of a drop-down list: the key held beside the name shown.
struct KeyedName
{
    QVariant key;
    QString name;
};
// The tool kinds (RODZAJ) and groups (GRUPA) in the tables' key order.
QList<KeyedName> toolKinds(Transaction& transaction);
QList<KeyedName> toolGroups(Transaction& transaction);

// One tool card's label fields: NAZWA, OPIS, INDEKS, BARCODE, INDEKS_GMM, NR_KATALOG, NR_DKJ,
// POLOZENIE, UWAGI, STAN_MINIM, STAN_MAX. Read in `transaction`, so a card posted but not yet
// committed prints too; nothing when no such card is stored.
std::optional<ReportData> toolCardLabelData(Transaction& transaction, const QVariant& narzPk);

} // namespace tools
} // namespace stelmar::db
