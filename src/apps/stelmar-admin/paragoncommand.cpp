#include "paragoncommand.h"

#include "core/rental/fiscalreceipt.h"
#include "db/firebird/transaction.h"
#include "db/rental/fiscalreceipts.h"
#include "db/schema/schema.h"
#include "devices/fiscalprinter.h"

using namespace stelmar;

int runParagonCommand(const db::ConnectionParams& database, const QString& wydPk, QTextStream& out,
                      QTextStream& err)
{
    bool number = false;
    const int key = wydPk.toInt(&number);
    if (!number || key <= 0) {
        err << "stelmar-admin: WYD_PK musi być kluczem dokumentu (liczbą dodatnią)." << Qt::endl;
        return 1;
    }
    rental::Receipt receipt;
    {
        db::Attachment att = db::Attachment::connect(database);
        db::Transaction tr(att, db::TransactionOptions{.readOnly = true});
        db::requireSupportedSchema(tr);
        try {
            receipt = db::rental::receiptOfRentalDocument(tr, key);
        } catch (const db::rental::ReceiptDocumentRefused& e) {
            err << "stelmar-admin: " << e.text() << Qt::endl;
            return 1;
        }
    }
    const QString port = rental::fiscalPrinterPort();
    const devices::ReceiptOutcome outcome = devices::sendFiscalReceipt(&receipt, port);
    for (const devices::ReceiptOutcome::Message& m : outcome.messages)
        err << m.text << Qt::endl;
    for (const QString& detail : outcome.details)
        err << "stelmar-admin: " << port << ": " << detail << Qt::endl;
    if (!outcome.printed())
        return 1;
    // The total as sent: rounded to grosze.
    const WideDecimal total(WideDecimal::Integer(rental::grosze(receipt.total).value_or(0)), 2);
    out << "Paragon wydrukowany na " << port << ": pozycji " << receipt.positions.size() << ", suma "
        << total.toString() << " zł." << Qt::endl;
    return 0;
}
