#pragma once

#include "core/decimal.h"
#include "core/reportdata.h"
#include "db/documents/documentprintdata.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
class QWidget;

namespace stelmar::db {
class Session;
class Transaction;
namespace documents {
struct Printout;
struct SaveOutcome;
} // namespace documents
} // namespace stelmar::db

namespace stelmar::print {

class RenderedReport;

// The printed form of a saved document as kind `kindName`: the rental contract (umowa_wynajmu.html)
// for "WYNAJEM", the liquidation protocol (protokol_likwidacji.html) for "LIKWIDACJA", the movement
// document (dokument_ruchu.html) for every other kind. Throws PrintError or DbError.
std::shared_ptr<RenderedReport> renderDocumentForm(db::Transaction& tr, int wydPk, const QString& kindName,
                                                   const db::documents::DocumentPrintSettings& settings,
                                                   const CompanyBlock& company);

// The OT hand-over forms of a document (dokument_ot.html), one per line with an OT number.
QList<std::shared_ptr<RenderedReport>> renderOtForms(db::Transaction& tr, int wydPk,
                                                     const db::documents::DocumentPrintSettings& settings,
                                                     const CompanyBlock& company);

// The settings of the session: UKRYJ_STOPKE, DRUKOWACOT, the pallet layout by the own company's
// name and the operator at the program; `prices` is the screen's "Drukować ceny".
db::documents::DocumentPrintSettings documentPrintSettings(const db::Session& session, bool prices);

// Where printed forms go: the print preview (one after another, modal over `parent`), a printer,
// or PDF files in a folder (tests and benchmarks): "01-dokument.pdf", "02-ot.pdf", ... in the order
// printed, numbered on from the files the folder holds already.
struct DocumentPrintOutput
{
    enum class Target { Preview, Printer, PdfFolder };
    Target target = Target::Preview;
    QWidget* parent = nullptr;   // Preview: the window the preview opens over
    QPrinter* printer = nullptr; // Printer: this printer; the system's default printer when null
    QString pdfFolder;           // PdfFolder

    static DocumentPrintOutput preview(QWidget* parent) { return {Target::Preview, parent, nullptr, {}}; }
    static DocumentPrintOutput pdf(const QString& folder)
    {
        return {Target::PdfFolder, nullptr, nullptr, folder};
    }
};

struct DocumentPrintResult
{
    int forms = 0;        // forms sent to the output
    QStringList pdfFiles; // PdfFolder: the files written, in order
    QString error;        // the report engine failed: printing stopped there, empty otherwise
    bool ok() const { return error.isEmpty(); }
};

// Prints what a save asked for (SaveOutcome::printouts), in order, after the save has committed:
// the document's form, the liquidation made from a return, the OT forms of a new issue. OT numbers
// are given by the save, never here. Printing has no messages of its own: a failure ends the print
// and is returned; the saved documents stay as they are.
DocumentPrintResult printSaveOutcome(db::Transaction& tr, const db::documents::SaveOutcome& outcome,
                                     const db::documents::DocumentPrintSettings& settings,
                                     const CompanyBlock& company, const DocumentPrintOutput& output);

// "Drukuj" on a saved document: its form and, for an issue with `settings.otForms` on, its OT forms
// again with the numbers they have (lines never numbered print none).
DocumentPrintResult printDocument(db::Transaction& tr, int wydPk, const QString& kindName,
                                  const db::documents::DocumentPrintSettings& settings,
                                  const CompanyBlock& company, const DocumentPrintOutput& output);

// The printouts themselves, for a caller that builds its own list.
DocumentPrintResult printPrintouts(db::Transaction& tr, const QList<db::documents::Printout>& printouts,
                                   const db::documents::DocumentPrintSettings& settings,
                                   const CompanyBlock& company, const DocumentPrintOutput& output);

} // namespace stelmar::print

namespace stelmar::print {

// "Karta wymiany zużytego narzędzia" (karta_wymiany.html) of one worn-tool exchange card, with the
// quantity shown on the screen. Throws PrintError or DbError.
std::shared_ptr<RenderedReport> renderExchangeCard(db::Transaction& tr, int wydPk, const Decimal& quantity,
                                                   const CompanyBlock& company);

} // namespace stelmar::print
