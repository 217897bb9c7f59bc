#include "ui/documents/documentscreenlinks.h"

#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "print/tools/toolprints.h"
#include "ui/base/messages.h"
#include "ui/documents/documentlinescontroller.h"
#include "ui/documents/documentsavecoordinator.h"
#include "ui/documents/issueconfirmation.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/employees/badgeinput.h"
#include "ui/employees/registryreaders.h"
#include "ui/employees/tfrmkarkont.h"
#include "ui/exchange/collectorimport.h"
#include "ui/invoicing/tfrmfakturawynajem.h"
#include "ui/rental/fiscalreceiptprinting.h"

#include <QPointer>

namespace stelmar::ui {

void attachDocumentScreen(TfrmWyd& screen, const print::DocumentPrintOutput& output)
{
    auto* reader = new BadgeInput(screen.session(), &screen);
    QPointer<TfrmWyd> target(&screen);
    const bool reportUnknown = reader->kind() == BadgeInput::Kind::Serial;
    reader->setHandler([target, reportUnknown](const QString& code) {
        if (target)
            target->badgeRead(code, reportUnknown);
    });
    if (reader->kind() != BadgeInput::Kind::None)
        reader->start();

    screen.setAuthorizationHandler([reader](TfrmWyd& s) {
        IssueConfirmation confirmation(s.session(), s.transaction(), reader, &s);
        const int kontPk = s.datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt();
        return confirmation.confirm(kontPk, s.rememberedBadge());
    });

    // "Kartoteka": the employee register with the screen's reader and the site's PIN entry.
    screen.setEmployeeRegistry([reader](TfrmWyd& s) {
        auto* registry = new TfrmKarKont1(s.session(), &s);
        attachRegistryToReader(*registry, reader);
        // The register frees itself when it closes: the person is read while it accepts.
        int key = 0;
        QObject::connect(registry, &QDialog::accepted, registry,
                         [registry, &key] { key = registry->LastEmployeeKey; });
        registry->exec();
        return key;
    });

    // "Kolektor": the collector's readings as lines of the document shown, where the site has an
    // import command (or a collector model that needs none) for this kind.
    if (collectorImportEnabled(screen.session(), screen.kind().name)) {
        screen.lines()->setCollectorImport([target](QWidget* parent, int wydPk) {
            if (!target)
                return false;
            return runCollectorImport(parent, target->session(), target->transaction(), wydPk,
                                      target->kind().name)
                .saved;
        });
    }

    // "Fakturuj" / "Nowa Faktura": the rental invoice editor for the saved rental document (the
    // document screen closes after it); "Paragon": the fiscal receipt of the saved rental shown.
    if (screen.kind().code == u"Y") {
        screen.coordinator()->setInvoiceHandler([target](int wydPk, bool newInvoice) {
            if (target)
                TfrmFakturaWynajem::invoiceRentalDocument(target->session(), wydPk, newInvoice, target);
        });
        screen.coordinator()->setReceiptHandler(
            [target](int wydPk) {
                if (target)
                    rental::printFiscalReceipt(target, target->session(), wydPk);
            },
            [] { return rental::fiscalReceiptInProgress(); });
        screen.coordinator()->updateControls(false, true);
    }

    screen.setPrintHandler([output](TfrmWyd& s, const QList<db::documents::Printout>& printouts) {
        print::DocumentPrintOutput to = output;
        if (to.target == print::DocumentPrintOutput::Target::Preview && !to.parent)
            to.parent = &s;
        try {
            const print::DocumentPrintResult result = print::printPrintouts(
                s.transaction(), printouts, print::documentPrintSettings(s.session(), s.printPrices()),
                print::companyBlock(s.session()), to);
            if (!result.ok())
                s.messages().error(result.error);
        } catch (const db::DbError& e) {
            s.messages().error(e.message());
        }
    });
}

} // namespace stelmar::ui
