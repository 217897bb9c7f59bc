#pragma once

#include "core/documents/documentkinds.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace documents {

using stelmar::documents::DocumentKind;

// The RODZAJ_DOK row a kind points at. An upgraded database may hold several rows of one code
// ('L' and 'R'): the one with the smallest key is taken, always the same one.
struct RodzajDokRow
{
    int key = 0;
    QString co; // the number prefix, trailing blanks trimmed
};
std::optional<RodzajDokRow> findRodzajDok(Transaction& tr, const QString& rodzaj);

// The largest DOKUMENT of the series (warehouse, code, year) plus 1; 1 for an empty series.
int nextDocumentNumber(Transaction& tr, int magPk, const QString& code, int year);

// "Rw 15/2010/2" for a stored document; empty when it has no number or does not exist.
QString documentDisplayNumber(Transaction& tr, int wydPk);

struct NumberingResult
{
    int number = 0;
    int year = 0;
    bool kept = false; // the document had its number already
    int conflicts = 0; // numbers another workstation took first
};

// Numbers a document being saved, in the saving transaction: a document that has a number keeps
// it (only RODZAJ_DOK_PK is brought up to date). Otherwise DOKUMENT := the next number of the
// series (its warehouse, the kind's code, the year of its date), ROK := that year, RODZAJ := the
// kind's code, RODZAJ_DOK_PK := the kind's row, NR_ROZCHODU := the number for the kinds that copy
// it, and a rental's contract takes the same NUMER_UMOWY. When another workstation saved the same
// number first, the unique number index refuses the statement (after waiting for the other save's
// commit at most) and the next number is tried; the transaction and everything else it wrote stay.
// Throws DbError (also when the kind has no RODZAJ_DOK row or the document does not exist).
NumberingResult numberDocument(Transaction& tr, int wydPk, const DocumentKind& kind);

// Numbers a document the save derives from another (the MM+ of a transfer, the liquidation made
// from a return, the MM- passing a return on) when it is created: the next number of the series
// of its own warehouse, `code` and the year of its date, retried past numbers other workstations
// saved, as numberDocument does. RODZAJ and RODZAJ_DOK_PK are written with it. Throws DbError.
NumberingResult numberDerivedDocument(Transaction& tr, int wydPk, const QString& code, int rodzajDokPk,
                                      bool copyToNrRozchodu);

// AssignOtOnNumbers: the issue lines of a tool's first issue (its record stands on exactly one
// line of all other documents, the receipt that brought it) get the next hand-over number: NR_OT
// for tools of a fixed-asset group (GRUPA.SRODEK_TRWALY 'T'), NR_ON for tools of other groups.
// The next number is the largest of its series over the lines of documents of the working year
// whose tools belong to a group of the same class, plus one. Returns the number of lines numbered.
int assignOtOnNumbers(Transaction& tr, int wydPk, int workingYear);

// The issue made from a reservation, in place: same key, code W, the next issue number of the
// year of its date and the 'W' row, leaving the gap in the reservation series. A reserved
// instrument past its control date refuses it while the program parameters forbid handing those
// out (DbError with inspections::overdueLinesRefusal's text, nothing changed). Throws DbError.
NumberingResult turnReservationIntoIssue(Transaction& tr, int wydPk);

// The values a new header of a kind starts with, before the operator fills it in.
struct HeaderDraft
{
    int wydPk = 0;
    QString rodzaj;
    QString rozchod; // "T" / "N"
    QVariant rodzajDokPk;
    QVariant operatorPk;
    QVariant kontPk; // preset party: the liquidation pseudo-contractor, -1 for transfers
    QString kontName;
    QDate data;
    QDate termin;
    QString ezt = QStringLiteral("N");
    int kosztUboczny = 0;
};

// A new header's key from the generator and its defaults (nothing is written yet): the direction,
// code and RODZAJ_DOK row of the kind, the entering operator, today as date and deadline, and the
// preset party of liquidations (the first active KONT whose name begins with "LIKWIDACJA") and of
// transfers (-1). Throws std::invalid_argument for a kind the document screen does not create.
HeaderDraft createHeader(Transaction& tr, const DocumentKind& kind, const QVariant& operatorPk,
                         const QDate& today);

// Posts a draft as a WYD row of a warehouse (MAG_PK and ROK := the year of its date, as before
// every post of a header). Throws DbError.
void insertHeader(Transaction& tr, const HeaderDraft& draft, int magPk);

} // namespace documents
} // namespace stelmar::db
