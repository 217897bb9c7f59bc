#pragma once

#include "core/decimal.h"
#include "core/reportdata.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace stelmar::db {

class Attachment;
class Dataset;
class Transaction;

namespace tools {

// The tool card's queries ("Kartoteka magazynowa"), all on the screen's own transaction:
// - qrNarz: the cards of one warehouse (parameter MAG_PK), editable, key from GEN_NARZ_PK;
// - the lookups of the data page (kinds, groups, statuses, active VAT rates, inspection groups,
//   inspection periods, active employees and contractors for owner and calibration place);
// - qrSkl: the components of the current card (parameter NARZ_PK), with the component's index and
//   name; qrObrot: the turnover of the current card; qrPrzeglady / qrPrzegladyP: its inspections
//   and the tested parameters of the selected one (parameters set by the screen when shown);
// - qrKI: the materials index ("Słownik KL"); qrNarzSl: every card of every warehouse for the
//   component picker;
// - qrNarzNazwa / qrNarzIndeks: the name and index patterns.
struct ToolCardDatasets
{
    Dataset* qrNarz = nullptr;
    Dataset* qrRodzaj = nullptr;
    Dataset* qrGrupa = nullptr;
    Dataset* qrStatus = nullptr;
    Dataset* qrStawkiVat = nullptr;
    Dataset* qrPrzeGrupy = nullptr;
    Dataset* qrCzasookres = nullptr;
    Dataset* qrKont = nullptr;
    Dataset* qrSkl = nullptr;
    Dataset* qrObrot = nullptr;
    Dataset* qrPrzeglady = nullptr;
    Dataset* qrPrzegladyP = nullptr;
    Dataset* qrKI = nullptr;
    Dataset* qrNarzSl = nullptr;
    Dataset* qrNarzNazwa = nullptr;
    Dataset* qrNarzIndeks = nullptr;
};
ToolCardDatasets createToolCardDatasets(Transaction& transaction, QObject* parent);

// The pattern dialogs' query: the name patterns (NARZ_NAZWA.NAZWA) or the index patterns
// (NARZ_INDEKS.INDEKS), restricted to the pattern whose key is the parameter ID (-1: none, for a
// new one); a transaction of its own commits every posted change and delete at once. The pattern
// column is upper case and named by patternColumn().
Dataset* createPatternDataset(Attachment& attachment, bool index, QObject* parent);
QString patternColumn(bool index);

// The select of qrNarz with or without liquidated cards ("Pokaż zlikwidowane"). A card whose flag
// is empty counts as not liquidated.
QString toolCardSelectSql(bool showLiquidated);

// The unique index (UNIKALNY_INDEKS) as the card's save enforces it: installed as the post check of
// the cards, so every way of posting (OK, the bars, a print, "Eksport", a page change, the close
// box) meets it. A new card, or a card whose index is changed, may not take the index of another
// card of any warehouse (upper-cased by ASCII rules, as the pattern lists compare); a card that
// keeps an index it already shares (older data) is not held up. The save takes the index's row of
// NARZ_INDEKS_ZAPIS first, so two workstations saving one new index never both find it free.
void requireUniqueIndex(Dataset* cards);
// The refusal: "Indeks „…” ma już inna kartoteka. Zmień indeks."
QString duplicateIndexText(const QString& index);
// Whether `index` would be a duplicate for the card `narzPk` (null: a new one): another card has it
// and it is not the index the card already has. Reads only (the screen's early check).
bool indexWouldDuplicate(Transaction& transaction, const QString& index, const QVariant& narzPk);

// The delete check: the tool is on at least one document line.
bool toolOnDocumentLines(Transaction& transaction, const QVariant& narzPk);
// The index of another card (any warehouse) equal to `index` upper-cased by ASCII rules; the card
// `exceptPk` itself does not count.
bool indexTaken(Transaction& transaction, const QString& index, const QVariant& exceptPk = {});
// "Dopisz do indeksu kolejny numer": the index, "-" and the next value of GEN_KOLEJNY_INDEKS in six
// digits (WIERTŁO -> WIERTŁO-000042).
QString nextIndexNumber(Transaction& transaction, const QString& index);
// "Wygeneruj nowy kod kreskowy": the next value of GEN_BARCODE in ten digits (0000012345).
QString newBarcode(Transaction& transaction);
// The stored row of a card ("Powiel" copies from it); empty when the card is not stored yet.
std::optional<QVariantMap> storedCard(Transaction& transaction, const QVariant& narzPk);
// The columns "Powiel" copies (NAZWA ... CZASOOKRES_KONTROLI, the last price CENA among them, the
// barcode not: two cards with one code break every scan); those of them copied only when not empty
// are listed by copyOnlyWhenSet().
QStringList copiedColumns();
bool copyOnlyWhenSet(const QString& column);

// One line of the "Cennik" page: a rental price list with the tool's price on it.
struct RentalPrice
{
    int priceListKey = 0; // NAJEM_CENY_PK
    QString name;
    QString unit;
    Decimal vatRate;
    Decimal price; // 0 when the tool has none
    bool operator==(const RentalPrice&) const = default;
};
QList<RentalPrice> rentalPrices(Transaction& transaction, const QVariant& narzPk);
// Writes the prices of every cached card in a transaction of its own: each stored card's prices
// are deleted and the cached ones inserted (a key no card has is passed over); one commit for all.
// Throws DbError (nothing written).
void writeRentalPrices(Attachment& attachment, const QHash<int, QList<RentalPrice>>& cache);
// Deleting a card: its prices go first.
void deleteRentalPrices(Transaction& transaction, const QVariant& narzPk);

// Report data of the card's prints. The card: the card's columns (as qrNarz names them), the kind's
// and group's names, and the list "obrot" (CO, DOKUMENT, NR_PRZYCHODU, DATA, KONT_NAZWA, ROZCHOD,
// PRZYCHOD, CEL) with the sums SUMA_ROZCHOD, SUMA_PRZYCHOD and STAN (receipts minus issues).
ReportData toolCardReportData(Transaction& transaction, const QVariant& narzPk);
// "Położenie": who holds the tool and where (KONT_NAZWA, MIEJSCE_NAZWA, STAN_AKT), list "polozenie",
// with the sum SUMA and the card's NAZWA, INDEKS.
ReportData toolWhereaboutsReportData(Transaction& transaction, const QVariant& magPk, const QVariant& narzPk);
// "Karta przeglądów": the card data as the card print, and the list "przeglady" (NR_BADANIA, DATA,
// KTO, UWAGI, DATA_NASTEPNEGO_BADANIA, OCENA, KOSZT, with the list "parametry": CO_ROBIONE,
// BLEDY_WSKAZAN, WYNIK), total cost RAZEM.
ReportData toolInspectionCardReportData(Transaction& transaction, const QVariant& narzPk);

// The SQL of the turnover and whereabouts reads (for plan checks by benchmarks).
QString turnoverSql();
QString whereaboutsSql();

} // namespace tools
} // namespace stelmar::db
