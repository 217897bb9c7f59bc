#include "ui/invoicing/tfrmfakturawynajem.h"

#include "core/app/messages.h"
#include "core/invoicing/invoicerules.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "db/invoicing/rentalinvoices.h"

#include <QDate>

namespace stelmar::ui {

namespace dbi = db::invoicing;

namespace {

// A refused opening leaves nothing behind in trMain (the caller committed its own work first).
void giveUp(db::TransactionLink& tr)
{
    try {
        tr.rollbackRetaining();
    } catch (const db::DbError&) {
    }
}

} // namespace

TfrmFakturaWynajem::TfrmFakturaWynajem(db::Session& session, int faPk, QWidget* parent)
    : TfrmFaktura(session, Mode::Rental, faPk, parent)
{}

TfrmFakturaWynajem::TfrmFakturaWynajem(db::Session& session, QWidget* parent)
    : TfrmFaktura(session, Mode::Rental, 0, parent)
{}

int TfrmFakturaWynajem::invoiceRentalDocument(db::Session& session, int wydPk, bool newInvoice,
                                              QWidget* parent, const Setup& setup)
{
    db::TransactionLink& tr = session.trMain();
    dbi::RentalInvoiceRequest rq;
    rq.wydPk = wydPk;
    rq.newInvoice = newInvoice;
    rq.magPk = session.warehouseKey;
    rq.firmyId = session.company.value(QStringLiteral("FIRMY_ID"), 1).toInt();
    rq.today = QDate::currentDate();
    rq.mayChangeIssued = db::jestDostep(session, db::Right::PoprawianieIUsuwanieDokumentow, false);
    dbi::RentalInvoiceOpening opening;
    try {
        // "Nowa Faktura" on a rental billed already: a second tax invoice of one rental, asked first.
        if (newInvoice)
            if (const QString billed = dbi::issuedRentalInvoiceNumber(tr.transaction(), wydPk);
                !billed.isEmpty() &&
                !session.messages().confirm(QString::fromUtf8(dbi::kSecondRentalInvoiceQuestion).arg(billed),
                                            QStringLiteral("Nowa faktura wynajmu")))
                return 0;
        opening = dbi::openRentalInvoice(tr.transaction(), rq);
    } catch (const stelmar::invoicing::InvoiceRefused& e) {
        giveUp(tr);
        session.messages().warning(e.text());
        return 0;
    } catch (const db::DbError& e) {
        giveUp(tr);
        session.messages().error(e.message());
        return 0;
    }
    auto* screen = new TfrmFakturaWynajem(session, opening.faPk, parent);
    if (setup)
        setup(*screen);
    return screen->exec();
}

int TfrmFakturaWynajem::browseRentalInvoices(db::Session& session, QWidget* parent, const Setup& setup)
{
    if (!db::jestDostep(session, db::Right::PoprawianieIUsuwanieDokumentow, true))
        return 0;
    try {
        if (!dbi::hasRentalInvoices(session.trMain().transaction(), session.warehouseKey)) {
            session.messages().information(QStringLiteral("Brak faktur do podglądu!"));
            return 0;
        }
    } catch (const db::DbError& e) {
        session.messages().error(e.message());
        return 0;
    }
    auto* screen = new TfrmFakturaWynajem(session, parent);
    if (setup)
        setup(*screen);
    return screen->exec();
}

} // namespace stelmar::ui
