#pragma once

#include "core/decimal.h"
#include "core/exchange/collectormodel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace stelmar::exchange {

// The catalogue a collector gets, as read from the database (db/exchange/collectorexport.h).
struct ExportTool
{
    QString name;        // NARZ.NAZWA
    QString description; // NARZ.OPIS
    QString barcode;
    QString index;
    Decimal stock; // STAN_AKT
    Decimal price; // CENA
};

struct ExportParty // a person or contractor with a badge barcode
{
    QString barcode;
    QString name;
};

struct ExportKind // a RODZAJ_DOK row
{
    QString code;   // RODZAJ
    QString symbol; // CO
    QString description;
};

struct ExportPlace
{
    int key = 0;
    QString name;
};

// What one party holds of one tool at one place (the "STANYPR" section).
struct ExportHolding
{
    QString partyBarcode;
    std::optional<int> placeKey;
    QString toolName;
    QString toolIndex;
    QString toolBarcode;
    Decimal quantity;
};

struct CollectorCatalogue
{
    QList<ExportTool> tools;
    // The registers of the sectioned file only.
    QList<ExportParty> parties;
    QList<QString> operatorLogins;
    QList<ExportKind> kinds;
    QList<ExportPlace> places;
    QList<ExportHolding> holdings;
};

// The bytes of "kolektor_eksport.txt" in the model's format: Windows-1250, every line (the last
// one too) ended by CR LF, no byte-order mark. Control characters become blanks in every field.
//
// Comma (Cipherlab): "name,barcode,stock,0,0,0" with the name (NAZWA, a blank, OPIS) cut to 20
// characters and "," turned into ".", the barcode cut to 13, the stock with a point, no grouping
// and no trailing zeros ("12.5", "3"), cut to 13.
// Semicolon (Bitatek, Korico): "name;barcode", the name cut to 100 with "," as "." and ";" as a
// blank, the barcode cut to 16 with A-Z in lower case.
// Sectioned (mobilny magazynier): the sections KARTOTEKI, KONTRAHENCI, OPERATORZY, RODZAJE_DOK,
// MIEJSCA and STANYPR, each opened by its title and closed by two empty lines except the last;
// fields separated by "|", which becomes a blank inside every field; numbers with a point.
// The operators' password field is always empty: no secret leaves the database in a file.
QByteArray collectorExportFile(ExportFormat format, const CollectorCatalogue& catalogue);

// Parts of the formats, for the tests and the benchmark.
QString plainNumber(const Decimal& value); // "12.5", "3", "-0.25"
// The class letter of a document kind in the "RODZAJE_DOK" section: "P" for P, Z, MM-, FVK and PZK,
// "R" for every other code.
QString kindClass(const QString& code);

} // namespace stelmar::exchange
