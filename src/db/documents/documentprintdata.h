#pragma once

#include "core/reportdata.h"

#include <QList>
#include <QString>

namespace stelmar::db {

class Transaction;

namespace documents {

// What a printed form depends on besides the document itself.
struct DocumentPrintSettings
{
    bool prices = false;     // "Drukować ceny": unit prices and the document total on the movement document
    bool hideFooter = false; // FIRMY.UKRYJ_STOPKE
    bool palletLayout = false; // the own company's name holds "Hobrin Trade"
    bool otForms = false;      // FIRMY.DRUKOWACOT: "Drukuj" on an issue prints its OT forms again
    QString currentOperator;   // the operator at the program: a document without its own prints him
};

// The footer line of the printed forms (hidden with UKRYJ_STOPKE).
inline constexpr auto kFormFooterLine = "Kirvano - ewidencja narzędzi";

// The data of the movement document or the liquidation protocol of a saved document, printed as
// kind `kindName` (the kind it was saved as; "LIKWIDACJA" for the liquidation made from a return):
// header values, the kind's title and prefix from the document's own RODZAJ_DOK row (an MM+ prints
// as MM+), "LinkDok" for transfers, the visibility switches as values (pokaz_termin, pokaz_ceny,
// pokaz_koszt, pokaz_odbiorce, palety, pokaz_stopke, ...) and the lines ("pozycje"). Reads in `tr`,
// so a document of the open transaction prints too. Throws DbError; an unknown document is a
// DbError too.
ReportData documentFormData(Transaction& tr, int wydPk, const QString& kindName,
                            const DocumentPrintSettings& settings);

// The data of the rental contract of a rental document: the contract row (NAJEM_UMOWY), the
// tenant, the payment method, the lines with their rental values and the net, VAT and gross sums.
// Always printed with the operator at the program.
ReportData rentalContractData(Transaction& tr, int wydPk, const DocumentPrintSettings& settings);

// The OT hand-over forms of a document: one per line that holds an OT number (given at the save of
// a new issue, never here), in number order; empty when none does.
QList<ReportData> otFormData(Transaction& tr, int wydPk, const DocumentPrintSettings& settings);

} // namespace documents
} // namespace stelmar::db
