/*
 * Edits the backup settings in a modal dialog whose fields are bound to one data set on the
 * session's main transaction. run() creates the dialog, prepare() opens the data set and starts an
 * insert or edit, and ok() checks, posts and commits before the dialog closes. Leaving through
 * reject() drops the started row first. prepare() has to succeed before the dialog is shown,
 * because ok() posts the row that it put into insert or edit state.
 */
#include "ui/archive/tfrmarchkonfig.h"

#include "core/app/messages.h"
#include "core/decimal.h"
#include "db/app/session.h"
#include "db/archive/archivedb.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "ui/data/dbcontrols.h"

#include <QGridLayout>
#include <QLabel>

namespace stelmar::ui {

namespace {

// A whole number of at least zero, as an INTEGER column or the Decimal a number field writes.
bool nonNegative(const QVariant& v)
{
    // toLongLong() turns a null into 0, which would pass as valid, so null is refused first.
    if (v.isNull())
        return false;
    // Without a registered converter toLongLong() gives 0 for a custom type and a negative Decimal
    // would pass, so its own sign is asked.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return !v.value<Decimal>().isNegative();
    return v.toLongLong() >= 0;
}

} // namespace

TfrmArchKonfig::TfrmArchKonfig(db::Session& session, QWidget* parent)
    : TfrmDialog(session, parent),
      m_qrKonfig(db::createArchKonfigDataset(session.trMain().transaction(), this))
{
    setObjectName(QStringLiteral("frmArchKonfig"));
    setWindowTitle(QStringLiteral(" Konfiguracja archiwzacji"));

    auto* grid = new QGridLayout(frame());
    m_edDni = new DbNumberEdit(frame());
    m_edDni->setObjectName(QStringLiteral("edArchiwumDni"));
    m_edDni->setDisplayFormat(QStringLiteral("#0"));
    m_edDni->bind(m_qrKonfig, QStringLiteral("ARCHIWUM_DNI"));
    m_edDysk = new DbNumberEdit(frame());
    m_edDysk->setObjectName(QStringLiteral("edArchiwumDysk"));
    m_edDysk->setDisplayFormat(QStringLiteral("#0"));
    m_edDysk->bind(m_qrKonfig, QStringLiteral("ARCHIWUM_DYSK"));
    m_edData = new DbDateEdit(frame());
    m_edData->setObjectName(QStringLiteral("edArchiwumData"));
    m_edData->bind(m_qrKonfig, QStringLiteral("ARCHIWUM_DATA"));
    m_edData->setReadOnly(true);

    grid->addWidget(new QLabel(QStringLiteral("Wykonuj archiwizacja co dni  "), frame()), 0, 0);
    grid->addWidget(m_edDni, 0, 1);
    grid->addWidget(
        new QLabel(QStringLiteral("Wykonuj archiwizacje jeśli na dysku jest wiecej miejsca (MB)  "), frame()),
        1, 0);
    grid->addWidget(m_edDysk, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("MB"), frame()), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Data ostaniej archiwizacji  "), frame()), 2, 0);
    grid->addWidget(m_edData, 2, 1);
    grid->setRowStretch(3, 1);
    resize(520, 200);
}

TfrmArchKonfig::~TfrmArchKonfig()
{
    delete m_qrKonfig; // its statements live on trMain: end them before the fields
}

bool TfrmArchKonfig::prepare()
{
    try {
        m_qrKonfig->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    if (m_qrKonfig->isEmpty()) {
        m_qrKonfig->insert();
        // The first row is proposed with 5 days and 48 MB; it is not stored until ok() posts it.
        m_qrKonfig->setValue(QStringLiteral("ARCHIWUM_DNI"), 5);
        m_qrKonfig->setValue(QStringLiteral("ARCHIWUM_DYSK"), 48);
    } else {
        m_qrKonfig->edit();
    }
    return true;
}

void TfrmArchKonfig::run(db::Session& session, QWidget* parent)
{
    auto* screen = new TfrmArchKonfig(session, parent);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    // exec() deletes a dialog that has WA_DeleteOnClose before it returns, so `screen` must not be
    // used afterwards. close() frees the dialog that was never shown.
    if (screen->prepare())
        screen->exec();
    else
        screen->close();
}

void TfrmArchKonfig::ok()
{
    // The checks below read the data set, not the controls, so both number fields commit their
    // text first. If either refuses, the dialog stays open.
    if (!m_edDni->commitText() || !m_edDysk->commitText())
        return;
    const QVariant days = m_qrKonfig->value(QStringLiteral("ARCHIWUM_DNI"));
    const QVariant mb = m_qrKonfig->value(QStringLiteral("ARCHIWUM_DYSK"));
    if (!nonNegative(days) || !nonNegative(mb)) {
        messages().warning(QStringLiteral("Podaj liczbę dni i miejsce na dysku (liczby nieujemne)."));
        return;
    }
    if (!m_qrKonfig->post()) {
        messages().error(m_qrKonfig->lastErrorText());
        return;
    }
    try {
        session().trMain().commit();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    accept();
}

void TfrmArchKonfig::reject()
{
    // Ends the started row before the base closes the dialog; cancel() is skipped when no row is
    // being changed.
    if (m_qrKonfig->state() == db::Dataset::State::Edit || m_qrKonfig->state() == db::Dataset::State::Insert)
        m_qrKonfig->cancel();
    TfrmDialog::reject();
}

} // namespace stelmar::ui
