/*
 * Renders the forms of saved documents from database data and HTML templates, and delivers them to
 * a preview, a printer or a PDF folder. Both printSaveOutcome and printDocument end in
 * printPrintouts, which renders each printout in turn and passes the forms to a Sink that delivers
 * and counts them. There a PrintError or DbError ends the run and is returned in the result, while
 * the render functions called directly let it through to their caller.
 */
#include "print/documents/documentprints.h"

#include "core/documents/documentforms.h"
#include "db/app/session.h"
#include "db/documents/documentsave.h"
#include "db/documents/exchangecards.h"
#include "db/firebird/dberror.h"
#include "print/printerror.h"
#include "print/reportpreview.h"
#include "print/reportrenderer.h"
#include "print/reporttemplate.h"

#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>

namespace stelmar::print {

namespace {

using db::documents::DocumentPrintSettings;
using db::documents::Printout;
using stelmar::documents::DocumentForm;

// Parses each template on first use and keeps it until the program ends. The hash holds shared
// pointers so that a returned reference stays valid when later inserts move the entries. A load
// that throws inserts nothing, so the next call tries again. The hash has no lock: calls must stay
// on one thread.
const ReportTemplate& loadOnce(const QString& name)
{
    static QHash<QString, std::shared_ptr<ReportTemplate>> templates;
    auto it = templates.find(name);
    if (it == templates.end())
        it = templates.insert(name, std::make_shared<ReportTemplate>(
                                        ReportTemplate::load(QStringLiteral(":/print/templates/") + name)));
    return **it;
}

// The next free number of the folder's "NN-name.pdf" files.
int nextPdfNumber(const QDir& folder)
{
    int next = 1;
    for (const QString& file : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        bool ok = false;
        // Takes the part before the first hyphen: "03-ot.pdf" gives 3, and names that do not start
        // with a number are skipped. Gaps are not filled, so a folder with 01 and 07 continues at
        // 8.
        const int n = file.section(u'-', 0, 0).toInt(&ok);
        if (ok && n >= next)
            next = n + 1;
    }
    return next;
}

// Delivers one form at a time to the chosen target and records it in the caller's result. It holds
// references only, so the output and the result must outlive it.
class Sink
{
public:
    Sink(const DocumentPrintOutput& output, DocumentPrintResult& result) : m_output(output), m_result(result)
    {}

    void send(const std::shared_ptr<RenderedReport>& report, const QString& name)
    {
        switch (m_output.target) {
        case DocumentPrintOutput::Target::Preview: {
            ReportPreview preview(report, m_output.parent);
            preview.setWindowTitle(QStringLiteral("Podgląd wydruku"));
            // Blocks until the user closes the window, which is what makes several forms appear
            // one after another.
            preview.exec();
            break;
        }
        case DocumentPrintOutput::Target::Printer: {
            // A given printer is borrowed and reused for each form; without one, a QPrinter on the
            // system default is made anew for every form.
            if (m_output.printer) {
                report->print(*m_output.printer);
            } else {
                QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
                report->print(printer);
            }
            break;
        }
        case DocumentPrintOutput::Target::PdfFolder: {
            const QDir folder(m_output.pdfFolder);
            // The folder is read again for every form, so numbering relies on the previous file
            // being on disk already. Numbers are padded to two digits: 7 becomes "07", while 100
            // stays "100".
            const QString path = folder.filePath(
                QStringLiteral("%1-%2.pdf").arg(nextPdfNumber(folder), 2, 10, QLatin1Char('0')).arg(name));
            report->writePdf(path);
            // Listed only after writing has returned, so a file whose writing threw does not
            // appear in the result.
            m_result.pdfFiles.append(path);
            break;
        }
        }
        // Reached only when delivery did not throw. A preview counts as a form even if the user
        // closes it without printing.
        ++m_result.forms;
    }

private:
    const DocumentPrintOutput& m_output;
    DocumentPrintResult& m_result;
};

} // namespace

std::shared_ptr<RenderedReport> renderDocumentForm(db::Transaction& tr, int wydPk, const QString& kindName,
                                                   const DocumentPrintSettings& settings,
                                                   const CompanyBlock& company)
{
    // The kind name decides both the template and the query: the contract has its own data
    // function, the other two forms share documentFormData.
    switch (stelmar::documents::documentFormOf(kindName)) {
    case DocumentForm::RentalContract:
        return std::make_shared<RenderedReport>(loadOnce(QStringLiteral("umowa_wynajmu.html")),
                                                db::documents::rentalContractData(tr, wydPk, settings),
                                                company);
    case DocumentForm::Liquidation:
        return std::make_shared<RenderedReport>(
            loadOnce(QStringLiteral("protokol_likwidacji.html")),
            db::documents::documentFormData(tr, wydPk, kindName, settings), company);
    case DocumentForm::Movement:
        // Leaves the switch for the movement form below, which thereby also serves as the
        // fallback.
        break;
    }
    return std::make_shared<RenderedReport>(loadOnce(QStringLiteral("dokument_ruchu.html")),
                                            db::documents::documentFormData(tr, wydPk, kindName, settings),
                                            company);
}

QList<std::shared_ptr<RenderedReport>> renderOtForms(db::Transaction& tr, int wydPk,
                                                     const DocumentPrintSettings& settings,
                                                     const CompanyBlock& company)
{
    QList<std::shared_ptr<RenderedReport>> forms;
    // One report per data set, in the order the query gives them; a document without any yields an
    // empty list, not an error. Each data set is used once, so it is moved rather than copied.
    for (ReportData& data : db::documents::otFormData(tr, wydPk, settings))
        forms.append(std::make_shared<RenderedReport>(loadOnce(QStringLiteral("dokument_ot.html")),
                                                      std::move(data), company));
    return forms;
}

DocumentPrintSettings documentPrintSettings(const db::Session& session, bool prices)
{
    DocumentPrintSettings s;
    s.prices = prices;
    s.hideFooter = session.parameterOn(QStringLiteral("UKRYJ_STOPKE"));
    s.otForms = session.parameterOn(QStringLiteral("DRUKOWACOT"));
    QString name;
    // The company's field names are compared without regard to case, hence a loop instead of a key
    // lookup. If no field matches, the pallet layout is chosen for an empty name.
    for (auto it = session.company.begin(); it != session.company.end(); ++it)
        if (it.key().compare(QLatin1String("NAZWA"), Qt::CaseInsensitive) == 0)
            name = it.value().toString();
    s.palletLayout = stelmar::documents::palletLayoutFor(name);
    s.currentOperator = session.oper.fullName;
    return s;
}

// Stops at the first failure but keeps what was done: if the second of three single-form printouts
// fails, the result has forms = 1 and the error text, and the third is not tried. Exceptions other
// than the two caught here reach the caller.
DocumentPrintResult printPrintouts(db::Transaction& tr, const QList<Printout>& printouts,
                                   const DocumentPrintSettings& settings, const CompanyBlock& company,
                                   const DocumentPrintOutput& output)
{
    DocumentPrintResult result;
    Sink sink(output, result);
    try {
        for (const Printout& p : printouts) {
            if (p.form == Printout::Form::Document) {
                sink.send(renderDocumentForm(tr, p.wydPk, p.kindName, settings, company),
                          QStringLiteral("dokument"));
            } else {
                // All OT forms of the document are rendered before the first is sent, so a
                // rendering failure sends none of them.
                for (const auto& form : renderOtForms(tr, p.wydPk, settings, company))
                    sink.send(form, QStringLiteral("ot"));
            }
        }
    } catch (const PrintError& e) {
        result.error = e.message();
    } catch (const db::DbError& e) {
        result.error = e.message();
    }
    return result;
}

DocumentPrintResult printSaveOutcome(db::Transaction& tr, const db::documents::SaveOutcome& outcome,
                                     const DocumentPrintSettings& settings, const CompanyBlock& company,
                                     const DocumentPrintOutput& output)
{
    return printPrintouts(tr, outcome.printouts, settings, company, output);
}

// Builds the same kind of list a save produces. An issue with two OT forms printed to an empty PDF
// folder gives 01-dokument.pdf, 02-ot.pdf and 03-ot.pdf, with forms = 3.
DocumentPrintResult printDocument(db::Transaction& tr, int wydPk, const QString& kindName,
                                  const DocumentPrintSettings& settings, const CompanyBlock& company,
                                  const DocumentPrintOutput& output)
{
    QList<Printout> printouts{Printout{wydPk, kindName, Printout::Form::Document}};
    // The kind name must match exactly, including case.
    if (settings.otForms && kindName == QLatin1String("WYDANIE"))
        printouts.append(Printout{wydPk, kindName, Printout::Form::OtForm});
    return printPrintouts(tr, printouts, settings, company, output);
}

// The quantity is the caller's value and is passed on to the report data as it is. Nothing is
// caught here, so errors reach the caller.
std::shared_ptr<RenderedReport> renderExchangeCard(db::Transaction& tr, int wydPk, const Decimal& quantity,
                                                   const CompanyBlock& company)
{
    return std::make_shared<RenderedReport>(loadOnce(QStringLiteral("karta_wymiany.html")),
                                            db::documents::exchangeCardReportData(tr, wydPk, quantity),
                                            company);
}

} // namespace stelmar::print
