#pragma once

#include "core/reportdata.h"
#include "db/tools/toollabels.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace rental {

// What the loan period report ("Okres wypożyczenia narzędzi unikatowych") asks of
// ILE_DNI_WYPOZYCZONE: the contractor and the period, and the optional conditions on the tool's
// home warehouse, kind, group and the first characters of its index.
struct LoanPeriodFilter
{
    QDate from;
    QDate to;
    int kontPk = 0;
    std::optional<int> magPk;    // none: every warehouse ("Obejmuj wszystkie mag.")
    std::optional<int> rodzajPk; // none: "Wszystko"
    std::optional<int> grupaPk;  // none: "Wszystko"
    QString indexPrefix;         // empty: any index
};

// The report's select: "select * from ile_dni_wypozyczone(...) where 1=1" with one condition per
// restriction given, in the order of the index and the loan's start. Every value is a named
// parameter (bindLoanPeriods binds them); nothing typed becomes part of the text.
QString loanPeriodSql(const LoanPeriodFilter& filter);
// Declares the report's dataset (read-only; MAG_PK, GRUPA_PK and RODZAJ_PK hidden, Polish titles)
// with the select and the values of `filter`. The dataset must be inactive.
void describeLoanPeriods(Dataset& dataset, const LoanPeriodFilter& filter);

// The lists of the report's dialog.
using KeyedName = tools::KeyedName;
QList<KeyedName>
activeParties(Transaction& tr); // SELECT NAZWA, KONT_PK FROM KONT where aktywny='T' ORDER BY NAZWA
QList<KeyedName> toolKindsByName(Transaction& tr);  // RODZAJ ORDER BY NAZWA
QList<KeyedName> toolGroupsByName(Transaction& tr); // GRUPA ORDER BY NAZWA

// The values the printout shows besides the rows.
struct LoanPeriodHeading
{
    QDate from;
    QDate to;
    QString kind;       // the chosen item's text ("Wszystko")
    QString group;      // the chosen item's text
    QString contractor; // the contractor's name
    QString warehouse;  // "Wszystkie magazyny" or the current warehouse's name
};
// The printout's data (template okres_wypozyczenia.html): startdata, stopdata (dates
// "yyyy.MM.dd"), rodzaj, grupa, KONTRAHENT, magazyn and the list "wiersze" of every row of the
// open dataset (all fetched): INDEKS, NAZWA (name and description), DATA_POCZATKOWA,
// DATA_KONCOWA, ILEDNI.
ReportData loanPeriodReportData(Dataset& rows, const LoanPeriodHeading& heading);
inline constexpr const char* kAllWarehouses = "Wszystkie magazyny";

} // namespace rental
} // namespace stelmar::db
