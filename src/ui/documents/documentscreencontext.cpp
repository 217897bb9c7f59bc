#include "ui/documents/documentscreencontext.h"

#include "core/documents/issueauthorization.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/transaction.h"

#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace stelmar::ui {

using State = db::Dataset::State;
using namespace stelmar::documents;

DocumentScreenContext::DocumentScreenContext(db::Session& session, db::TransactionLink& link,
                                             const DocumentKind& kind, const DocumentAccess& access,
                                             QObject* datasetParent)
    : m_session(session), m_link(link), m_kind(kind), m_access(access)
{
    m_valueRecords = session.parameterOn(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"));
    m_belowStock = session.parameterOn(QStringLiteral("WYDAJ_PONIZEJ_STANOW"));
    m_authorizationMode = session.parameter(QStringLiteral("AUTORYZACJA")).toString().trimmed().toUpper();
    m_mayEdit = kind.editInsideRight != 0 && db::jestDostep(session, kind.editInsideRight, false);

    m_ds = db::documents::createDocumentEditorDatasets(link.transaction(), kind, datasetParent);
    m_ds.qrWyd->setPreventInsert(access.preventInsert);
    m_ds.qrWyd->setPreventDelete(!access.editButtons);
    for (db::Dataset* detail : {m_ds.qrWydP, m_ds.qrWydP_zwrot, m_ds.qrNajem_Umowy})
        detail->setMaster(m_ds.qrWyd, {QStringLiteral("WYD_PK=WYD_PK")});
}

db::Transaction& DocumentScreenContext::transaction() const
{
    return m_link.transaction();
}

Messages& DocumentScreenContext::messages() const
{
    return m_session.messages();
}

db::Dataset* DocumentScreenContext::dataset(const QString& objectName) const
{
    for (db::Dataset* ds : m_ds.all())
        if (ds->objectName() == objectName)
            return ds;
    return nullptr;
}

void DocumentScreenContext::openLists()
{
    const int magPk = m_session.warehouseKey;
    m_ds.qrWyd->setParam(QStringLiteral("MAG_PK"), magPk);
    if (!isTransfer())
        m_ds.qrWyd->setParam(QStringLiteral("ROK"), m_session.year);
    m_ds.qrMagazyn->setParam(QStringLiteral("MAG_PK"), magPk);
    m_ds.qrNarz->setParam(QStringLiteral("MAG_PK"), magPk);
    m_ds.qrNarzSkladane->setParam(QStringLiteral("MAG_PK"), magPk);
    if (!isReceipt()) {
        m_ds.qrNarz->setParam(QStringLiteral("W"),
                              m_valueRecords ? QStringLiteral("T") : QStringLiteral("N"));
        m_ds.qrNarz->setParam(QStringLiteral("Z"), m_belowStock ? QStringLiteral("T") : QStringLiteral("N"));
    }
    if (isReturn()) {
        // The places where the party holds tools: none until a party is chosen.
        m_ds.qrMiejsce->setParam(QStringLiteral("KONT_PK"), 0);
        m_ds.qrMiejsce->setParam(QStringLiteral("MAG_PK"), magPk);
    }
    for (db::Dataset* list : {m_ds.qrMiejsce, m_ds.qrMagazyn, m_ds.qrZlecenie, m_ds.qrMPK, m_ds.qrKont})
        list->open();
    m_ds.qrWyd->open();
    // The latest documents, without reading the whole year's list (0.7 s for 45 000 issues).
    m_ds.qrWyd->lastPage();
}

bool DocumentScreenContext::multipleIssue() const
{
    return m_session.parameterOn(QStringLiteral("WIELOKROTNE_WYDAWANIE"));
}

bool DocumentScreenContext::isReturn() const
{
    return m_kind.code == u"Z";
}

bool DocumentScreenContext::isReceipt() const
{
    return m_kind.code == u"P";
}

bool DocumentScreenContext::isRental() const
{
    return m_kind.shows(FieldUmowa);
}

bool DocumentScreenContext::isTransfer() const
{
    return m_kind.shows(FieldDoMag);
}

bool DocumentScreenContext::headerEditing() const
{
    return isEditing(m_ds.qrWyd);
}

bool DocumentScreenContext::isNewDocumentShown() const
{
    return newKey.isValid() && m_ds.qrWyd->isOpen() && m_ds.qrWyd->keyValue() == newKey;
}

bool DocumentScreenContext::derivedShown() const
{
    return m_ds.qrWyd->isOpen() && m_ds.qrWyd->value(QStringLiteral("RODZAJ")).toString().trimmed() == u"MM+";
}

bool DocumentScreenContext::headerEditable() const
{
    return (isNewDocumentShown() || m_mayEdit) && !derivedShown();
}

bool DocumentScreenContext::linesEditable() const
{
    return headerEditable();
}

bool DocumentScreenContext::authorizationDemanded() const
{
    return confirmationRequired(stelmar::documents::authorizationMode(m_authorizationMode), m_kind.name,
                                true) &&
           isNewDocumentShown();
}

bool isEditing(const db::Dataset* ds)
{
    return ds->state() == State::Edit || ds->state() == State::Insert;
}

namespace {

QFormLayout* findFormRow(QLayout* layout, QWidget* control, int* row)
{
    if (!layout)
        return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        QFormLayout::ItemRole role;
        form->getWidgetPosition(control, row, &role);
        for (int r = 0; r < form->rowCount() && *row < 0; ++r) {
            QLayoutItem* item = form->itemAt(r, QFormLayout::FieldRole);
            if (item && item->layout() && item->layout()->indexOf(control) >= 0)
                *row = r;
        }
        if (*row >= 0)
            return form;
    }
    for (int i = 0; i < layout->count(); ++i)
        if (QFormLayout* form = findFormRow(layout->itemAt(i)->layout(), control, row))
            return form;
    return nullptr;
}

QFormLayout* formRow(QWidget* control, int* row)
{
    *row = -1;
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (QFormLayout* form = findFormRow(w->layout(), control, row))
            return form;
    return nullptr;
}

} // namespace

void setFormRowShown(QWidget* control, bool shown)
{
    if (!control)
        return;
    int row = -1;
    if (QFormLayout* form = formRow(control, &row))
        form->setRowVisible(row, shown);
    else
        control->setVisible(shown);
}

void setFormRowLabel(QWidget* control, const QString& text)
{
    int row = -1;
    if (QFormLayout* form = formRow(control, &row))
        if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
            if (auto* label = qobject_cast<QLabel*>(item->widget()))
                label->setText(text);
}

} // namespace stelmar::ui
