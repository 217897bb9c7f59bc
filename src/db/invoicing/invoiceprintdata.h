#pragma once

#include "core/decimal.h"
#include "core/reportdata.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace stelmar::db {

class Transaction;

namespace invoicing {

// The printed sales invoice (faktura.html), correction invoice (faktura_korygujaca.html) or rental
// invoice (faktura_wynajem.html, "Do umowy najmu:" with the contract as "number/UW/year") of a
// saved invoice, read in `tr`. Amounts are what the invoice stores, shown to grosze; each
// "Słownie złotych" spells the amount printed above it. Two copies ("egzemplarze": ORYGINAŁ and
// KOPIA), each the whole invoice. `hideFooter`: FIRMY.UKRYJ_STOPKE. Throws DbError.
ReportData invoicePrintData(Transaction& tr, int faPk, bool hideFooter);

// The invoice register ("Rejestr faktur") of the dialog's choices.
struct RegisterFilter
{
    QDate from;
    QDate to;
    int kind = 0;    // 0 "Wszystkie", 1 "Faktury VAT" (sales and rental), 2 "Korekty faktur VAT"
    QVariant kontPk; // empty: "Wszyscy"
    int magPk = 0;   // the current warehouse, when not all warehouses
    bool allWarehouses = false;
};

// One row of the register: each amount as the invoice prints it (its stored value to grosze).
struct RegisterRow
{
    QDate date;
    QString faktura;
    QString kontrahent;
    Decimal netto;
    Decimal vat;
    Decimal brutto;
};

// The invoices of the period (both days included) by date and number, the conditions bound as
// parameters; an invoice without a buyer is listed with an empty name.
QList<RegisterRow> invoiceRegister(Transaction& tr, const RegisterFilter& filter);
// Its statement, with the parameters :DATA_OD, :DATA_DO and, as the filter asks, :KONT_PK,
// :MAG_PK, :TYP (for the benchmark's comparison with the same SQL in isql-fb).
QString invoiceRegisterSql(const RegisterFilter& filter);

// The register's parties: everybody named on a movement document, by name (key, name).
QList<std::pair<int, QString>> registerParties(Transaction& tr);

// The data of the register's printout (rejestr_faktur.html): the rows with "Lp.", "Razem:" the sums
// of the printed rows, and the dialog's texts (`rodzaj`, `grupa`, `magazyn`).
ReportData registerPrintData(const QList<RegisterRow>& rows, const RegisterFilter& filter,
                             const QString& rodzaj, const QString& grupa, const QString& magazyn,
                             bool hideFooter);

// The register as a spreadsheet: the columns of the printout, amounts as numbers with two decimals.
QStringList registerTitles();
QList<QVariantList> registerTable(const QList<RegisterRow>& rows);

} // namespace invoicing
} // namespace stelmar::db
