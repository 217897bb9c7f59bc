#include "ui/rental/fiscalreceiptprinting.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "db/rental/fiscalreceipts.h"
#include "devices/fiscalprinter.h"

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace stelmar::ui::rental {

namespace {

// Set on the user-interface thread from the moment "Paragon" is pressed until its messages were
// shown; the printer link keeps its own guard for other threads.
bool g_inProgress = false;

// The small window shown while the printer works: it cannot be closed before the sending ends.
class SendingWindow : public QDialog
{
public:
    explicit SendingWindow(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmParagonWysylanie"));
        setWindowTitle(QStringLiteral("Paragon"));
        setModal(true);
        auto* label = new QLabel(QStringLiteral("Drukowanie paragonu na drukarce fiskalnej…"), this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 18, 24, 18);
        layout->addWidget(label);
    }
    void finish()
    {
        m_finished = true;
        accept();
    }
    void reject() override
    {
        if (m_finished)
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!m_finished)
            event->ignore();
    }

private:
    bool m_finished = false;
};

void show(Messages& messages, const devices::ReceiptOutcome::Message& m)
{
    using Kind = devices::ReceiptOutcome::Message::Kind;
    if (m.kind == Kind::Information)
        messages.information(m.text);
    else
        messages.warning(m.text);
}

} // namespace

bool fiscalReceiptInProgress()
{
    return g_inProgress;
}

bool printFiscalReceipt(QWidget* parent, db::Session& session, int wydPk)
{
    if (g_inProgress)
        return false;
    g_inProgress = true;
    struct Reset
    {
        ~Reset() { g_inProgress = false; }
    } reset;

    Messages& messages = session.messages();
    stelmar::rental::Receipt receipt;
    try {
        // A receipt enters a fiscal memory that cannot be corrected: it is made of the saved lines,
        // and refused while the screen holds changes of them not saved yet.
        db::Transaction committed(session.cnMain(), db::TransactionOptions{.readOnly = true});
        receipt = db::rental::receiptOfRentalDocument(committed, wydPk);
        if (!(db::rental::receiptOfRentalDocument(session.trMain().transaction(), wydPk) == receipt)) {
            messages.warning(QString::fromUtf8(db::rental::kReceiptOfUnsavedChanges));
            return false;
        }
    } catch (const db::rental::ReceiptDocumentRefused& e) {
        messages.warning(e.text());
        return false;
    } catch (const db::DbError& e) {
        messages.error(e.message());
        return false;
    }
    const QString port = stelmar::rental::fiscalPrinterPort();

    devices::ReceiptOutcome outcome;
    SendingWindow window(parent);
    std::unique_ptr<QThread> thread(QThread::create(
        [&receipt, &port, &outcome] { outcome = devices::sendFiscalReceipt(&receipt, port); }));
    QObject::connect(thread.get(), &QThread::finished, &window, [&window] { window.finish(); });
    thread->start();
    window.exec();
    thread->wait();

    for (const devices::ReceiptOutcome::Message& m : outcome.messages)
        show(messages, m);
    return outcome.printed();
}

} // namespace stelmar::ui::rental
