#pragma once

#include "core/decimal.h"
#include "core/documents/documentkinds.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace documents {

using stelmar::documents::DocumentKind;

// The tool picker over the lot balances of a warehouse (qrNarz of the document screen, also the
// invoices' goods picker): rows of PARTIE_MAGAZYNU_OD in the order (name, tool record), BARCODE
// first, with the card's columns and the lot's receipt number (NR_PRZYCHODU), key KLUCZ; a
// scanned code, a typed index and a key are looked up through indexes.
// Parameters: MAG_PK, W (value records "T"/"N"), Z (issuing below stock "T"/"N").
Dataset* createLotToolPicker(Transaction& tr, QObject* parent);

// The queries of the document screen (TfrmWyd), all on the shared transaction trMain:
// - qrWyd: the headers of the kind in the current warehouse and working year (the transfer lists
//   MM+ and MM- of every year), editable, with the party's name and address, the place, the work
//   order, the cost centre, the number prefix and the entering operator as read-only columns;
// - qrWydP: the lines of the current header (PRZYCHOD or ROZCHOD other than 0) with their tool;
// - qrWydP_zwrot: the outstanding loans offered on a return (written through the return services);
// - qrNarz: the tool picker over the lot balances of the warehouse (BARCODE first, so that a
//   scanned code is searched exactly); for receipts the tool records of the warehouse;
// - qrNarzSkladane: the assembled tools of the warehouse (the picker's second list);
// - the lists: active parties (qrKont), active places (qrMiejsce), target warehouses (qrMagazyn),
//   open work orders (qrZlecenie), cost centres (qrMPK), the rental contract (qrNajem_Umowy),
//   payment methods (qrSposobZap), rental price lists (qrNajem_Ceny).
// Parameters are set by the screen: qrWyd MAG_PK, ROK (not for transfers); qrNarz MAG_PK, W (value
// records "T"/"N"), Z (issuing below stock "T"/"N"); qrNarzSkladane MAG_PK; qrMagazyn MAG_PK.
struct DocumentEditorDatasets
{
    Dataset* qrWyd = nullptr;
    Dataset* qrWydP = nullptr;
    Dataset* qrWydP_zwrot = nullptr;
    Dataset* qrNarz = nullptr;
    Dataset* qrNarzSkladane = nullptr;
    Dataset* qrKont = nullptr;
    Dataset* qrMiejsce = nullptr;
    Dataset* qrMagazyn = nullptr;
    Dataset* qrZlecenie = nullptr;
    Dataset* qrMPK = nullptr;
    Dataset* qrNajem_Umowy = nullptr;
    Dataset* qrSposobZap = nullptr;
    Dataset* qrNajem_Ceny = nullptr;
    QList<Dataset*> all() const;
};
DocumentEditorDatasets createDocumentEditorDatasets(Transaction& tr, const DocumentKind& kind,
                                                    QObject* parent);

// The window and lookups of a tool picker over PARTIE_MAGAZYNU_OD(:MAG_PK, :W, :Z, :OD_NAZWY,
// :OD_NARZ_PK, :WSTECZ) with the columns NAZWA, NARZ_PK, BARCODE, INDEKS and the key KLUCZ: rows
// in the order (name, tool record) from wherever the window is placed; a scanned barcode, an index
// typed and a row's key are looked up through indexes first, so no search reads the list up to the
// row (see Dataset::setProcedureWindow).
void setToolPickerWindow(Dataset* picker);

// The date of the latest document of the kind in the warehouse (transfers: MM+ or MM-); none when
// the warehouse has none.
std::optional<QDate> latestDocumentDate(Transaction& tr, int magPk, const DocumentKind& kind);

// A party of a document (KONT) as the header takes it.
struct Party
{
    int kontPk = 0;
    QString name;
    QString address; // city, two blanks, street
    QVariant mpkPk;
    QString badge;      // KARTA_MAGN
    QVariant priceList; // NAJEM_CENY_PK
};
// The active party whose KARTA_MAGN equals `code`.
std::optional<Party> findPartyByBadge(Transaction& tr, const QString& code);
// The active party of that key.
std::optional<Party> findParty(Transaction& tr, int kontPk);
// The first active party (by name) whose name begins with `prefix`, ignoring case.
std::optional<Party> findPartyByName(Transaction& tr, const QString& prefix);

// Whether the tool record still exists (another workstation may have deleted it).
bool toolExists(Transaction& tr, int narzPk);

// The price of a tool record on a rental price list (NAJEM_CENNIK.CENA of that list and tool);
// none when the list gives no price for it.
std::optional<Decimal> rentalPrice(Transaction& tr, int najemCenyPk, int narzPk);

// The ROZCHOD a stored line has in the database; none for a line not stored.
std::optional<Decimal> storedIssueQuantity(Transaction& tr, int wydpPk);

// Deletes a document: its lines and header; a rental also its invoices (lines first) and its
// contract. Returns the tool records of its lines, for the stock recount. Throws DbError.
QSet<int> deleteDocument(Transaction& tr, int wydPk, bool rental);

// The question before a line is deleted (split so that no trigraph is read).
inline constexpr const char* kDeleteLineQuestion = "Na pewno  WYKASOWAĆ  tą pozycję ?"
                                                   "?"
                                                   "?!!!";
// The texts of the two deletion questions.
inline constexpr const char* kDeleteDocumentQuestion =
    "Czy na pewno chcesz wykasować ten deokument? Uwaga - usunięcie dokumentu spowoduje automatyczne "
    "usunięcie pozycji dokumentu!";
inline constexpr const char* kDeleteDocumentTitle = "Usuwanie dokumentu";
inline constexpr const char* kDeleteRentalQuestion =
    "Czy na pewno chcesz wykasować tą umowe? Uwaga - usunięcie tej umowy spowoduje automatyczne usunięcie "
    "powiązanych z nią faktur, jak i pozycji umowy najmu!";
inline constexpr const char* kDeleteRentalTitle = "Usuwanie umowy wynajmu";

} // namespace documents
} // namespace stelmar::db
