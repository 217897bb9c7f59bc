#pragma once

#include <QList>
#include <QString>

namespace stelmar::documents {

// Which way a document moves stock: stored in WYD.ROZCHOD as "T" (outgoing) or "N" (incoming).
enum class Direction { Outgoing, Incoming };

// The quantity column of WYDP the operator fills on the kind's lines.
enum class LineColumn { Rozchod, Przychod };

// Header fields of WYD that the document screen shows only for some kinds. The party (KONT_PK),
// the date, the comment and the work order are shown for every kind.
enum HeaderField : unsigned {
    NoField = 0,
    FieldTermin = 1u << 0,       // return deadline
    FieldNrPrzychodu = 1u << 1,  // number of an outside document
    FieldKosztUboczny = 1u << 2, // incidental purchase cost
    FieldMiejsce = 1u << 3,      // place of use (on returns once the employee is chosen)
    FieldMpk = 1u << 4,          // cost centre
    FieldDoMag = 1u << 5,        // target warehouse of a transfer
    FieldUmowa = 1u << 6,        // the rental contract page
};

// One kind of movement document. Every rule that differs by kind reads it from this table: the
// stored code and number series, the RODZAJ_DOK row, the direction, the rights and the layout.
struct DocumentKind
{
    QString name;      // the kind name the main window opens the document screen with
    QString caption;   // window caption
    QString bigLabel;  // big label on the header page ("\n" between two lines)
    QString code;      // WYD.RODZAJ and the number series
    QString rodzajDok; // RODZAJ_DOK.RODZAJ of the row the document points at
    Direction direction = Direction::Outgoing;
    LineColumn lineColumn = LineColumn::Rozchod;
    QString lineLabel;    // caption of the quantity column when it differs from the column's own
    QString partyCaption; // caption of the party field
    unsigned fields = NoField;

    bool editorKind = false;         // created and edited on the document screen
    bool mainEntry = false;          // opened from an entry of the main window
    bool copiesToNrRozchodu = false; // NR_ROZCHODU := DOKUMENT when numbered

    // Rights (operator rights table numbers). Empty `openRights` of a main-window entry: opens for
    // everyone. `createRight` 0: new documents never refused. `editInsideRight` 0: a saved document
    // of the kind cannot be changed.
    QList<int> openRights;
    QList<int> editButtonRights;
    int createRight = 0;
    int editInsideRight = 0;
    QString refusal; // shown when the operator may not open the kind
    // "Dodaj" offers the assembled tools as a second list ("Narzędzia składane").
    bool assembledList = false;
    // "Kolektor" takes the data collector's readings into the lines.
    bool collectorImport = false;

    bool shows(HeaderField f) const { return (fields & f) != 0; }
    bool isOutgoing() const { return direction == Direction::Outgoing; }
    QString rozchodFlag() const { return isOutgoing() ? QStringLiteral("T") : QStringLiteral("N"); }
};

// Every kind: the nine of the document screen in the main window's order ("WYDANIE", "ZWROT",
// "PRZYJECIE", "KOREKTA_ZAKUPU", "LIKWIDACJA", "ZUZYCIE", "Przeniesienie", "WYNAJEM",
// "REZERWACJA"), then the documents other screens write: "FV", "FVK", "KZ" and the generated
// transfer receipt "MM+".
const QList<DocumentKind>& documentKinds();

// By kind name, compared exactly ("Przeniesienie" is the only mixed-case name); nullptr when
// unknown.
const DocumentKind* findDocumentKind(const QString& name);

// By stored code (WYD.RODZAJ): "W", "MM-", "KZ", ...; nullptr when unknown.
const DocumentKind* findDocumentKindByCode(const QString& code);

// The kind name or, for the transfer, also its upper-case form "PRZENIESIENIE", which some rules
// of the document screen use when they treat the transfer like the other outgoing kinds.
const DocumentKind* findDocumentKindLenient(const QString& name);

} // namespace stelmar::documents
