/*
 * Edits one pattern row, of a tool name or of an index, in a dialog with a single edit bound to
 * m_query; the index flag picks the dataset, column and titles. startNew, startEdit and
 * deletePattern all load through openOn first, then ok posts the row or reject cancels it.
 */
#include "ui/tools/tfrmnarzmaski.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/tools/toolcard.h"
#include "ui/data/dbcontrols.h"

#include <QFormLayout>

namespace stelmar::ui {

TfrmNarzMaski::TfrmNarzMaski(db::Session& session, QWidget* parent, bool index) : TfrmDialog(session, parent)
{
    setObjectName(index ? QStringLiteral("frmNarzMaski_Indeks") : QStringLiteral("frmNarzMaski"));
    setWindowTitle(index ? QStringLiteral("Dodawanie/Edycja szablonu indeksu")
                         : QStringLiteral("Dodawanie/Edycja maski szablonów"));
    resize(420, 170);
    m_query = db::tools::createPatternDataset(session.cnMain(), index, this);
    auto* form = new QFormLayout(frame());
    m_ebSzablon = new DbLineEdit(frame());
    m_ebSzablon->setObjectName(QStringLiteral("ebSzablon"));
    m_ebSzablon->bind(m_query, db::tools::patternColumn(index));
    form->addRow(QStringLiteral("Szablon  "), m_ebSzablon);
}

QString TfrmNarzMaski::text() const
{
    return m_ebSzablon->text();
}

bool TfrmNarzMaski::openOn(int key)
{
    try {
        // The query is closed before ID changes, so the dialog can be opened again for another
        // key.
        m_query->close();
        m_query->setParam(QStringLiteral("ID"), key);
        m_query->open();
        return true;
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
}

bool TfrmNarzMaski::startNew()
{
    // Insert needs an open dataset but no existing row, so -1 is passed in place of a key.
    if (!openOn(-1))
        return false;
    if (!m_query->insert()) {
        messages().error(m_query->lastErrorText());
        return false;
    }
    m_ebSzablon->setFocus();
    return true;
}

bool TfrmNarzMaski::startEdit(int key)
{
    // A key whose row no longer exists gives false without a message; only database errors are
    // shown.
    if (!openOn(key) || m_query->isEmpty())
        return false;
    if (!m_query->edit()) {
        messages().error(m_query->lastErrorText());
        return false;
    }
    m_ebSzablon->setFocus();
    return true;
}

bool TfrmNarzMaski::deletePattern(int key)
{
    if (!openOn(key) || m_query->isEmpty())
        return false;
    if (!m_query->remove()) {
        messages().error(m_query->lastErrorText());
        return false;
    }
    return true;
}

void TfrmNarzMaski::ok()
{
    const auto state = m_query->state();
    // Posting is skipped when no row is being typed; OK then just closes.
    if ((state == db::Dataset::State::Edit || state == db::Dataset::State::Insert) && !m_query->post()) {
        messages().error(m_query->lastErrorText());
        return; // the pattern stays typed
    }
    accept();
}

void TfrmNarzMaski::reject()
{
    // An unfinished row is cancelled before the dialog closes, so nothing typed stays pending in
    // the dataset.
    const auto state = m_query->state();
    if (state == db::Dataset::State::Edit || state == db::Dataset::State::Insert)
        m_query->cancel();
    m_ebSzablon->clear();
    TfrmDialog::reject();
}

} // namespace stelmar::ui
