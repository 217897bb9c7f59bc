#pragma once

// The employee and contractor register (KONT): its datasets, the numbers and barcodes it gives, the
// badge look-up and the data of its printouts. All SQL of the registry screens lives here.

#include "core/reportdata.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class QObject;

namespace stelmar::db {

class Dataset;
class Session;
class Transaction;

namespace employees {

// The company whose rows the registry shows: FIRMY_ID of the session's company row, 1 without one.
int companyId(const Session& session);

// The register query qrKar over KONT of one company (the parameter FIRMY_ID), ordered by NAZWA at
// first, with the group's name GRP_KONT_NAZWA. New rows: the next register number, the group
// "PRACOWNICY" of the company (else its first group), AKTYWNY "T", a city of one blank, LIMIT 0,
// RODZDOK "P", CHGDATE now. NAZWA is required and loses its trailing blanks before a post; a
// changed row gets CHGDATE now (the history trigger keeps the row as it was).
Dataset* createEmployeeDataset(Transaction& tr, int company, QObject* parent);

// The lists of the registry's look-ups (key column set, text): departments, workstations, groups of
// the company, cost centres (by their MPK code) and rental price lists; named qrWydzial,
// qrStanowisko, qrGrupy, qrMpk and qrCennik.
struct LookupLists
{
    Dataset* departments = nullptr;  // WYDZIAL_PK, NAZWA
    Dataset* workstations = nullptr; // STANOWISKOROB_PK, NAZWA
    Dataset* groups = nullptr;       // GRP_KONT_PK, NAZWA
    Dataset* costCentres = nullptr;  // MPK_PK, MPK
    Dataset* priceLists = nullptr;   // NAJEM_CENY_PK, NAZWA
};
LookupLists createLookupLists(Transaction& tr, int company, QObject* parent);

// Details of the current person (master: the register query, parameter KONT_PK).
// Turnover: the person's document lines except those of kind "L", by date and document.
Dataset* createTurnoverDataset(Transaction& tr, Dataset* master, QObject* parent);
// Holdings on a day (parameter DZIEN, today at first): what holdingsOnDay() lists, as a dataset.
Dataset* createHoldingsDataset(Transaction& tr, Dataset* master, QObject* parent);
// History: rows of KONT_HIST, newest first. Read-only.
Dataset* createHistoryDataset(Transaction& tr, Dataset* master, QObject* parent);
// Contacts: rows of KONT_K of the person (RODZAJ 1 "praca" ... 7 "inny").
Dataset* createContactDataset(Transaction& tr, Dataset* master, QObject* parent);
// The contact kinds as shown: 1 "praca", 2 "gsm", 3 "dom", 4 "fax", 5 "e-mail", 6 "www", 7 "inny".
QList<std::pair<QString, int>> contactKinds();

// The key of the company's group of that name (exact), if there is one.
std::optional<int> groupKeyByName(Transaction& tr, int company, const QString& name);
// The largest register number KONT of the company plus one (1 for an empty register).
int nextEmployeeNumber(Transaction& tr, int company);
// The next value of GEN_BARCODE_KONT as ten digits with leading zeros ("%10.10d").
QString nextEmployeeBarcode(Transaction& tr);
QString formatEmployeeBarcode(qint64 number);

// The marker "kod wprowadzony" is shown for codes of at least three characters.
bool hasIdentificationCode(const QString& code);

// One tool holding of a person on a day: per tool (NARZPRZ_PK) and purchase lot (WYDP_PK_ZAKUP), or
// per tool and place of use.
struct Holding
{
    int tool = 0; // NARZPRZ_PK
    QVariant lot; // WYDP_PK_ZAKUP (NULL: no lot); empty for the holdings by place
    QString place;
    QString index;
    QString name;
    QString description;
    QString unit;
    QVariant quantity; // Decimal: issued minus received
    QVariant price;    // Decimal: the highest purchase price of the group
    QVariant value;    // Decimal: quantity x price, rounded to grosze
};

// What the person holds at the end of `day`: lines of documents dated up to and including the day,
// without assembled tools and documents of kinds "V", "L" and "KZ", grouped by tool and purchase
// lot, groups whose issued minus received is not zero, by name.
QList<Holding> holdingsOnDay(Transaction& tr, int kontPk, const QDate& day);
// The same grouped by tool and place of use, over documents that name a place, by place and name.
QList<Holding> holdingsByPlace(Transaction& tr, int kontPk, const QDate& day);

// Data of the printouts. `keys` are the listed persons in the registry's order.
// "Wydruk kartoteki kontrahentów": list "osoby" (KONT, ID, NAZWA, NIP, ADRES).
ReportData registerListData(Transaction& tr, const QList<int>& keys);
// "Karta pracownika": NAZWA, ADRES, GRUPA and list "obroty" with "suma_rozchod"/"suma_przychod".
ReportData employeeCardData(Transaction& tr, int kontPk);
// "Stany narzędzi na dzień": the person, na_dzien ('yyyy.MM.dd' in single quotes), list "stany", "razem".
ReportData holdingsData(Transaction& tr, int kontPk, const QDate& day);
// The same by place: list "miejsca", each with its list "stany" and "razem_miejsca".
ReportData holdingsByPlaceData(Transaction& tr, int kontPk, const QDate& day);
// Badge labels: list "wiersze" of up to `perRow` labels each ("etykiety": NAZWA, NAZWA2, ID,
// BARCODE, KONT), in the order of `keys`.
ReportData badgeLabelData(Transaction& tr, const QList<int>& keys, int perRow = 3);

// The person with exactly this badge code in the company (KARTA_MAGN equal), if any.
std::optional<int> employeeByBadge(Transaction& tr, int company, const QString& code);

} // namespace employees
} // namespace stelmar::db
