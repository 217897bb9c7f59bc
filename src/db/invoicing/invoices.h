#pragma once

#include "core/invoicing/correction.h"
#include "core/invoicing/invoicenumber.h"
#include "core/invoicing/invoicerules.h"
#include "core/invoicing/invoicetotals.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace invoicing {

using stelmar::invoicing::CorrectionKind;
using stelmar::invoicing::InvoiceLine;
using stelmar::invoicing::InvoiceRefused;
using stelmar::invoicing::InvoiceTotals;
using stelmar::invoicing::InvoiceType;
using stelmar::invoicing::NumberForm;
using stelmar::invoicing::NumberSeries;
using stelmar::invoicing::StoredTotals;
using stelmar::invoicing::TWartosc;
using stelmar::invoicing::VatRate;

// Sales and correction invoices (with their movement documents of kind FV / FVK) and rental
// invoices (which bill a rental document and move no stock), as the services keep them: FA_FA
// headers and FA_PO lines. The screens post a header and, for a sales or rental invoice, its lines
// in the open transaction; the save then does everything else in that transaction, and the
// caller commits right after it.

enum class InvoiceMode { Sales, Correction, Rental };

// A header a screen starts: the values FA_FA gets before the operator fills it in.
struct InvoiceDraft
{
    int faPk = 0;
    InvoiceType type = InvoiceType::Sales;
    int magPk = 0;
    int firmyId = 1;
    QDate today;
    QVariant bank; // the company's default bank account (DOMYSLNE first)
};
// A new header's key (GEN_FA_FA_PK) and its defaults: today in all three dates, amounts 0, the
// default bank account. Nothing is written.
InvoiceDraft createInvoiceDraft(Transaction& tr, InvoiceType type, int magPk, int firmyId,
                                const QDate& today);
// The number a header carries until it is saved: below zero (minus its key), so headers being
// made on several workstations never meet in the unique number index and never count in a series.
inline int provisionalNumber(int faPk)
{
    return -faPk;
}
inline bool isNumbered(int nr)
{
    return nr > 0;
}

// A header written by a program (the generator, tests, the rental invoice) rather than a screen's
// dataset: the draft's key and defaults with the given buyer, payment, dates and links. The number
// is provisional until the save.
struct InvoiceHeaderValues
{
    InvoiceDraft draft;
    QDate date; // DATA_FAKTURY; the date of sale and the due date default to it
    QVariant sposobZapPk;
    QVariant kontPk;
    QVariant dataSprzedazy;
    QVariant termin;
    QVariant korektaPk;    // corrections
    QString korektaRodzaj; // "I" / "C"
    QVariant najemUmowyPk; // rental invoices
    QVariant wydPk;        // rental invoices: the rental document
};
void insertInvoiceHeader(Transaction& tr, const InvoiceHeaderValues& header);

// A line written by a program: the rate is its tool's (a rental line's: its price list's) as it is
// now; ILOSC = ROZCHOD. Throws InvoiceRefused (kNoRateRefusal) for a tool without a rate.
struct InvoiceLineValues
{
    int faPk = 0;
    int narzPk = 0;
    Decimal quantity; // ROZCHOD
    Decimal price;    // CENA_ZBYTU
    Decimal discount; // BONIFIKATA
    Decimal cenaEwid;
    QVariant lot; // WYDP_PK_ZAKUP
    QString opis;
    QVariant najemCenyPk;
    Decimal rentalUnits = Decimal::fromInt(1);
    QVariant wydpPk; // rental: the rental document's line
};
int insertInvoiceLine(Transaction& tr, const InvoiceLineValues& line);

// The rate a tool's new invoice line takes: its STAWKI_VAT_PK row, as it is now.
struct ToolRate
{
    int stawkiVatPk = 0;
    VatRate rate;
};
std::optional<ToolRate> toolRate(Transaction& tr, int narzPk);
// The rate of a rental line: its price list's STAWKA_VAT and KOD_STAWKI, name and exempt flag of
// the list's STAWKI_VAT row.
std::optional<ToolRate> priceListRate(Transaction& tr, int najemCenyPk);

// A line of an invoice as stored (or as it stands after the corrections, see linesAsTheyStand).
struct StoredLine
{
    int poPk = 0;
    int narzPk = 0;
    QString indeks;
    QString nazwa;
    QString jm;
    QString opis; // OPIS_TOWARU
    InvoiceLine values;
    Decimal przychod;
    Decimal cenaEwid;
    QVariant lot;    // WYDP_PK_ZAKUP
    QVariant wydpPk; // the movement line (sales, corrections), the rental document line (rental)
    int stawkiVatPk = 0;
    QVariant korektaPoPk;
};
QList<StoredLine> invoiceLines(Transaction& tr, int faPk);

// The lines of a sales invoice as they stand after all its corrections: each line with the
// quantity and price of its latest correction line (the discount and rate never change).
QList<StoredLine> linesAsTheyStand(Transaction& tr, int salesFaPk);
// The lines as they stood before the correction line `beforePoPk` was written: only the
// correction lines with smaller keys count (what a correction printout shows under "Było").
QList<StoredLine> linesAsTheyStood(Transaction& tr, int salesFaPk, int beforePoPk);
// What a new correction copies from the sales invoice it corrects, by the header's column names:
// NR_ZAMOWIENIA, OSOBA_ODBIERAJACA, OSOBA_ZAMAWIAJACA, the recipient, WYDANE_WG, ZLECENIE_PK,
// AKCYZA_PROC, KONT_PK with the buyer's ID, NAZWA, MIASTO, KOD_POCZT, ULICA and NIP,
// SPOSOB_ZAP_PK, DATA_SPRZEDAZY, TERMIN; KOREKTA_PK and FAKTURA_KORYGOWANA (its number).
QVariantMap correctionHeaderValues(Transaction& tr, int salesFaPk);
// The correction records (TWartosc) of a sales invoice, one per line as it stands.
QList<TWartosc> correctionRecords(Transaction& tr, int salesFaPk, CorrectionKind kind);

// What a new line may take out of its lot (value records) or tool record, for the check while
// it is typed: the balance as this transaction sees it, without this invoice's own movement lines
// (they are rebuilt at the save), less what the invoice's other lines (not `poPk`) take from it.
Decimal availableForLine(Transaction& tr, int faPk, std::optional<int> poPk, int narzPk, const QVariant& lot,
                         bool valueRecords);

// The working totals of an invoice from its stored lines (sales: salesTotals; rental: rentalTotals),
// with `extra` in place of the line `replacedPoPk` (or added): what the screen shows after a line.
InvoiceTotals workingTotals(Transaction& tr, int faPk, InvoiceMode mode,
                            const std::optional<InvoiceLine>& extra = {},
                            std::optional<int> replacedPoPk = {});

struct InvoiceSaveRequest
{
    InvoiceMode mode = InvoiceMode::Sales;
    int faPk = 0;
    int magPk = 0; // the current warehouse: a new invoice belongs to it
    NumberForm form = NumberForm::PrefixYear;
    bool belowStockAllowed = false; // FIRMY.WYDAJ_PONIZEJ_STANOW "T"
    bool valueRecords = false;      // FIRMY.EWIDENCAJA_WARTOSCIOWA "T"
    // A new correction: the records the screen holds, one per line of the corrected invoice as it
    // stood when the screen read it, `jest` as typed. Ignored for a saved correction (its lines
    // and totals are fixed).
    QList<TWartosc> correction;
    QVariant operatorPk;
};

struct InvoiceSaveOutcome
{
    int faPk = 0;
    int wydPk = 0; // the movement document (0 for a rental invoice)
    bool newInvoice = false;
    int number = 0;
    int year = 0;
    QString faktura;
    int conflicts = 0; // numbers other workstations took first
    StoredTotals totals;
};

// The save of an invoice (OK of the invoice screens), one unit in the caller's transaction:
//  1. refusals before anything is written (InvoiceRefused): a locked invoice (invoiceLockReason);
//     a sales invoice without lines (kNoLinesRefusal), without buyer (kNoBuyerRefusal) or payment
//     method (kNoPaymentRefusal); a correction without corrected invoice, kind or payment method
//     (in that order); a numbered invoice re-dated out of its number's year (or month);
//  2. the lines: sales and rental lines meet lineValuesRefusal, a tool of the warehouse and a rate
//     with a code A..F (a line without its rate gets its tool's or price list's now); ILOSC :=
//     ROZCHOD; a new correction writes its reduced lines (the invoice as it stands is read again
//     under a lock of the corrected invoice: a correction saved meanwhile refuses this one);
//  3. the movement document (sales: FV, lines taking the goods out of their lots; correction:
//     FVK, lines bringing back what a quantity correction takes back): created for a new invoice,
//     its lines kept in step with the invoice lines; on sales with issuing below stock forbidden
//     the stock check of the document services, under their locks;
//  4. the totals (stored rounded once; a correction's fixed at its first save), refused when beyond
//     the amount columns; a rental invoice written back to its rental document and contract
//     (writeBackRentalInvoice: pieces under the document services' stock check); the stored stock
//     of the tools recounted;
//  5. a new invoice is numbered (numberInvoice), last before the commit.
// Nothing is committed. Any failure undoes everything the save wrote (a savepoint) and is thrown:
// InvoiceRefused, AmountOutOfRange or DbError; the header and lines stay as posted.
InvoiceSaveOutcome saveInvoice(Transaction& tr, const InvoiceSaveRequest& request);

// Why an invoice may not be changed or deleted, empty when it may: a sales invoice with a
// correction, a correction followed by another of the same invoice, an invoice posted to the
// accounts (ZAKSIEGOWANE 'T'). The text names the reason and the invoices.
QString invoiceLockReason(Transaction& tr, int faPk);

// Why a movement document may not be changed by the document screens: documents of invoices
// (FV, FVK) change only through their invoice. Empty for any other document.
QString movementDocumentLockReason(Transaction& tr, int wydPk);

// Why a line of a rental document may not be changed or deleted by the document editor: it is
// billed on a rental invoice (FA_PO.WYDP_PK), and changes only through that invoice. Empty: free.
QString rentalLineLockedByInvoice(Transaction& tr, int wydpPk);

// Deletes an invoice with its lines, its movement document and their stock, in the caller's
// transaction (a savepoint undoes it whole on failure). Refused (InvoiceRefused, nothing deleted)
// for a locked invoice, for a numbered invoice that is not the last of its series (a gap in the
// numbers), and for a correction whose goods have gone out of stock since (issuing below stock
// forbidden). An invoice not saved yet (no number) is simply removed.
void deleteInvoice(Transaction& tr, int faPk, bool belowStockAllowed, bool valueRecords);

} // namespace invoicing
} // namespace stelmar::db
