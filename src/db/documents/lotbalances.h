#pragma once

#include "core/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace documents {

// Stock per tool record and purchase lot, read from the balances the database keeps up to date
// with every line (table NARZ_PARTIE_STAN of the schema extension) instead of summing the lines.
// A reader sees the committed stock of other workstations plus its own transaction's lines.

// One row of the tool picker of a warehouse: a tool record with the balance of one lot (value
// records) or of the whole record.
struct PickerRow
{
    int narzPk = 0;
    QVariant lot; // WYDP_PK_ZAKUP; null: the record as a whole, or stock without a lot
    Decimal stock;
    Decimal price; // the lot's receipt price, else the record's CENA
    QString nazwa;
    QString indeks;
    QString barcode;
    QString opis;
    QString jm;
    bool unikatowe = false;
    bool skladane = false;
};

struct PickerQuery
{
    int magPk = 0;
    bool valueRecords = true; // one row per lot; else one row per tool record
    bool includeZero = false; // issuing below stock allowed: negative balances and records without stock too
    QString fromName;         // start at this name (a locate); empty: from the first
    int limit = 50;           // rows read (a screenful)
};

// The tool picker of a warehouse in name order: its tool records (NARZ.MAG_PK) with stock, each
// with its lots. Reads `limit` rows; the cost does not grow with the number of lines.
QList<PickerRow> readToolPicker(Transaction& tr, const PickerQuery& query);

struct LotRow
{
    QVariant lot; // WYDP_PK_ZAKUP, null for stock without a lot
    Decimal stock;
    Decimal price;
    QDate latestDocument; // the date of the lot's latest document
};

// The lots of one tool record, oldest first (by the date of their latest document, then key),
// with stock above 0 (`includeZero`: every balance other than 0).
QList<LotRow> readToolLots(Transaction& tr, int narzPk, bool includeZero = false);

// The balance of one lot of a tool record (`lot` null: stock without a lot).
Decimal lotBalance(Transaction& tr, int narzPk, const QVariant& lot);

// The balance of a tool record, all lots together (what STAN_AKT caches).
Decimal toolBalance(Transaction& tr, int narzPk);

} // namespace documents
} // namespace stelmar::db
