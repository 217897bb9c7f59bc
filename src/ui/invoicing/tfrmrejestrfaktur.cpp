#include "ui/invoicing/tfrmrejestrfaktur.h"

#include "core/app/messages.h"
#include "db/app/mainselectors.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "db/invoicing/invoiceprintdata.h"
#include "print/invoicing/invoiceprints.h"
#include "print/printerror.h"
#include "print/tools/toolprints.h"
#include "ui/data/gridexport.h"
#include "ui/tools/toollines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>

namespace stelmar::ui {

namespace {

namespace dbi = db::invoicing;

QDateEdit* dateEdit(const QString& name, QWidget* parent)
{
    auto* e = new QDateEdit(QDate::currentDate(), parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    e->setCalendarPopup(true);
    return e;
}

} // namespace

TfrmRejestrFaktur::TfrmRejestrFaktur(db::Session& session, QWidget* parent) : TfrmDialog(session, parent)
{
    setObjectName(QStringLiteral("frmRejestrFaktur"));
    setWindowTitle(QStringLiteral("Rejestr Faktur VAT"));
    resize(520, 330);
    auto* form = new QFormLayout(frame());
    form->setLabelAlignment(Qt::AlignRight);
    m_cbRodzajDok = new QComboBox(frame());
    m_cbRodzajDok->setObjectName(QStringLiteral("cbRodzajDok"));
    m_cbRodzajDok->addItems(
        {QStringLiteral("Wszystkie"), QStringLiteral("Faktury VAT"), QStringLiteral("Korekty faktur VAT")});
    form->addRow(QStringLiteral("Rodzaj dokumentu"), m_cbRodzajDok);
    m_ebOdDnia = dateEdit(QStringLiteral("ebOdDnia"), frame());
    m_ebDoDnia = dateEdit(QStringLiteral("ebDoDnia"), frame());
    form->addRow(QStringLiteral("Za okres do dnia "), m_ebOdDnia);
    form->addRow(QStringLiteral("Do dnia"), m_ebDoDnia);
    m_cbKontrahent = new QComboBox(frame());
    m_cbKontrahent->setObjectName(QStringLiteral("cbKontrahent"));
    m_cbKontrahent->setMinimumWidth(280);
    m_cbKontrahent->addItem(QStringLiteral("Wszyscy"));
    try {
        for (const auto& [key, name] : dbi::registerParties(session.trMain().transaction()))
            m_cbKontrahent->addItem(name, key);
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    form->addRow(QStringLiteral("Kontrahent/Pracownik"), m_cbKontrahent);
    m_chbAllMag = new QCheckBox(QStringLiteral("Obejmuj wszystkie magazyny"), frame());
    m_chbAllMag->setObjectName(QStringLiteral("chbAllMag"));
    form->addRow(QString(), m_chbAllMag);
    m_chkEksportowac = new QCheckBox(QStringLiteral("Eksportuj do Excela"), frame());
    m_chkEksportowac->setObjectName(QStringLiteral("chkEksportowac"));
    form->addRow(QString(), m_chkEksportowac);
}

void TfrmRejestrFaktur::ok()
{
    dbi::RegisterFilter f;
    f.from = m_ebOdDnia->date();
    f.to = m_ebDoDnia->date();
    if (f.from > f.to) {
        messages().warning(QStringLiteral("Data „Za okres do dnia” jest późniejsza niż „Do dnia”."));
        m_ebOdDnia->setFocus();
        return;
    }
    f.kind = m_cbRodzajDok->currentIndex();
    f.kontPk = m_cbKontrahent->currentIndex() > 0 ? m_cbKontrahent->currentData() : QVariant();
    f.allWarehouses = m_chbAllMag->isChecked();
    f.magPk = session().warehouseKey;
    QList<dbi::RegisterRow> rows;
    QString magazyn;
    try {
        rows = dbi::invoiceRegister(session().trMain().transaction(), f);
        magazyn = f.allWarehouses
                      ? QStringLiteral("Wszystkie magazyny")
                      : db::warehouseName(session().trMain().transaction(), session().warehouseKey);
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    m_exported.clear();
    if (m_chkEksportowac->isChecked()) {
        const QString path = askXlsxPath(QStringLiteral("Rejestr.xls"), session().workingDirectory, this);
        if (!path.isEmpty()) {
            try {
                print::exportInvoiceRegister(path, rows);
                m_exported = path;
            } catch (const print::PrintError& e) {
                messages().error(e.message());
            }
        }
    }
    const QString rodzaj = m_cbRodzajDok->currentText();
    const QString grupa = m_cbKontrahent->currentText();
    // A printout that failed keeps the dialog with its choices (the message is shown).
    const bool printed = toollines::printReport(
        [&] {
            return print::renderInvoiceRegister(rows, f, rodzaj, grupa, magazyn,
                                                print::companyBlock(session()),
                                                session().parameterOn(QStringLiteral("UKRYJ_STOPKE")));
        },
        m_reportHandler, messages(), this);
    if (printed)
        accept();
}

} // namespace stelmar::ui
