#include "ui/inspections/tfrmzmienprzyrzad.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/app/transactionlink.h"
#include "db/firebird/dberror.h"
#include "ui/data/datalink.h"

#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

namespace stelmar::ui {

TfrmZmienPrzyrzad::TfrmZmienPrzyrzad(db::Session& session, db::TransactionLink& registry, QWidget* parent)
    : TfrmDialog(session, parent), m_registry(&registry)
{
    setObjectName(QStringLiteral("frmZmienPrzyrzad"));
    setWindowTitle(QStringLiteral("Zmiana przyrządu pomiarowego"));
    auto* form = new QFormLayout(frame());
    form->setLabelAlignment(Qt::AlignRight);
    const auto readOnly = [this, form](const char* name, const char* label) {
        auto* e = new QLineEdit(frame());
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        applyDataColor(e, DataColor::ReadOnly); // shown as the data screens show what is not typed
        form->addRow(QString::fromUtf8(label), e);
        return e;
    };
    m_ebIndeks = readOnly("ebIndeks", "Indeks");
    m_ebNazwa = readOnly("ebNazwa", "Nazwa");
    m_ebOpis = readOnly("ebOpis", "Opis");
    m_ebNrDkj = readOnly("ebNrDkj", "Nr DKJ");
    m_edDataDkj = new QDateEdit(frame());
    m_edDataDkj->setObjectName(QStringLiteral("edDataDkj"));
    m_edDataDkj->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    m_edDataDkj->setCalendarPopup(true);
    m_edDataDkj->setDate(QDate::currentDate());
    form->addRow(QStringLiteral("Data DKJ"), m_edDataDkj);
    resize(420, 250);
}

QLineEdit* TfrmZmienPrzyrzad::field(const char* objectName) const
{
    return findChild<QLineEdit*>(QString::fromLatin1(objectName));
}

void TfrmZmienPrzyrzad::showInstrument(const db::inspections::InstrumentCard& card)
{
    m_narzPk = card.narzPk;
    m_ebIndeks->setText(card.indeks);
    m_ebNazwa->setText(card.nazwa.toUpper());
    m_ebOpis->setText(card.opis);
    m_ebNrDkj->setText(card.nrDkj);
    m_edDataDkj->setDate(QDate::currentDate());
    m_edDataDkj->setFocus();
}

int TfrmZmienPrzyrzad::run(db::Session& session, db::TransactionLink& registry, int narzPk, QWidget* parent)
{
    std::optional<db::inspections::InstrumentCard> card;
    try {
        // What the registry holds unsaved is saved first, even when the dialog is then cancelled.
        if (&registry.transaction() != &session.trMain().transaction() &&
            !session.trMain().hasPendingChanges())
            session.trMain().commit();
        registry.commitRetaining();
        card = db::inspections::readInstrument(registry.transaction(), narzPk);
    } catch (const db::DbError& e) {
        session.messages().error(e.message());
        return QDialog::Rejected;
    }
    if (!card) {
        session.messages().error(QStringLiteral("Narzędzie nie istnieje w kartotece narzędziowej."));
        return QDialog::Rejected;
    }
    auto* dialog = new TfrmZmienPrzyrzad(session, registry, parent);
    dialog->showInstrument(*card);
    return dialog->exec();
}

void TfrmZmienPrzyrzad::ok()
{
    try {
        db::inspections::setControlDate(m_registry->transaction(), m_narzPk, m_edDataDkj->date());
        m_registry->commitRetaining();
    } catch (const db::DbError& e) {
        // The tool keeps its old date until the operator tries again or gives up.
        messages().error(e.message());
        return;
    }
    m_done = true;
    accept();
}

void TfrmZmienPrzyrzad::reject()
{
    if (!m_done) {
        try {
            m_registry->rollbackRetaining();
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    }
    m_done = true;
    TfrmDialog::reject();
}

} // namespace stelmar::ui
