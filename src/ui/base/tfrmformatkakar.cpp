/*
 * Runs a two-page card over one registry dataset and decides what happens to the shared main
 * transaction when the card closes. OK posts and commits; Cancel, Esc and the close box all pass
 * through confirmDiscard and then finishCancel. To know whether there is something to lose, the
 * first show records what the transaction already held, and hasWork compares against that record.
 * In picker mode the transaction is neither committed nor rolled back.
 */
#include "ui/base/tfrmformatkakar.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/app/transactionlink.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "ui/base/tfrmformatka.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QPushButton>
#include <QTabWidget>

namespace stelmar::ui {

TfrmFormatkaKar::TfrmFormatkaKar(db::Session& session, QWidget* parent) : BaseScreen(session, parent)
{
    m_pcMain = new QTabWidget(this);
    m_pcMain->setObjectName(QStringLiteral("pcMain"));
    // The pages get no parent here because addTab hands them to the tab widget, which then owns
    // them.
    m_tsBrowse = new QWidget;
    m_tsBrowse->setObjectName(QStringLiteral("tsPrzegladanie"));
    m_tsData = new QWidget;
    m_tsData->setObjectName(QStringLiteral("tsDane"));
    m_pcMain->addTab(m_tsBrowse, QStringLiteral("&Przeglądanie"));
    m_pcMain->addTab(m_tsData, QStringLiteral("&Dane"));
    m_pcMain->setCurrentWidget(m_tsData);

    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel = new QPushButton(QStringLiteral("Anuluj"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {m_btnOK, m_btnCancel}) {
        b->setAutoDefault(false);
        b->resize(75, 25);
    }
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmFormatkaKar::ok);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmFormatkaKar::cancel);
    resize(500, 400);
    placeButtons();
}

void TfrmFormatkaKar::setDataset(db::Dataset* dataset)
{
    // Dropping the old dataset's connections keeps it from switching pages after it has been
    // replaced. A null dataset only detaches the old one.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (!dataset)
        return;
    connect(dataset, &db::Dataset::stateChanged, this, [this](db::Dataset::State state) {
        if (state == db::Dataset::State::Search || state == db::Dataset::State::Edit ||
            state == db::Dataset::State::Insert)
            showDataPage();
    });
}

void TfrmFormatkaKar::setBrowseGrid(QAbstractItemView* grid)
{
    connect(grid, &QAbstractItemView::doubleClicked, this, &TfrmFormatkaKar::showDataPage);
}

void TfrmFormatkaKar::showDataPage()
{
    // Only the browse page is left automatically; if another page is current, it stays.
    if (m_pcMain->currentWidget() == m_tsBrowse)
        m_pcMain->setCurrentWidget(m_tsData);
}

void TfrmFormatkaKar::ok()
{
    // The post comes before the commit so that the row being edited is part of it. If either
    // fails, the error is shown and the screen stays open.
    if (m_dataset) {
        const auto state = m_dataset->state();
        if ((state == db::Dataset::State::Edit || state == db::Dataset::State::Insert) &&
            !m_dataset->post()) {
            messages().error(m_dataset->lastErrorText());
            return; // the change stays in edit
        }
    }
    if (!m_slownik) {
        try {
            session().trMain().commit();
        } catch (const db::DbError& e) {
            messages().error(e.message());
            return;
        }
    }
    done(QDialog::Accepted);
}

void TfrmFormatkaKar::finishCancel(int result)
{
    if (m_dataset) {
        const auto state = m_dataset->state();
        if (state == db::Dataset::State::Edit || state == db::Dataset::State::Insert)
            m_dataset->cancel();
    }
    // The unposted row is dropped before the rollback. An error in the rollback is shown but,
    // unlike a failed commit in ok(), does not keep the screen open.
    if (!m_slownik) {
        try {
            session().trMain().rollback();
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    }
    done(result);
}

void TfrmFormatkaKar::showEvent(QShowEvent* event)
{
    // Show events can come more than once, for example after hiding. Taking the baseline again
    // would count the screen's own rows as old ones and hasWork would miss them.
    if (!m_baselineTaken) {
        // What trMain held before the screen opened is not the screen's work.
        m_baselineTaken = true;
        try {
            m_baseline = db::transactionWork(session().trMain().transaction());
        } catch (const db::DbError&) {
            m_baseline = {};
        }
    }
    BaseScreen::showEvent(event);
}

bool TfrmFormatkaKar::hasWork()
{
    const QList<db::Dataset*> datasets = findChildren<db::Dataset*>();
    for (db::Dataset* ds : datasets) {
        // Input still pending outside Search counts as work. After that, an inserted row counts
        // even if untouched, an edited one only when modified.
        if (ds->state() != db::Dataset::State::Search && !ds->takePendingInput().isEmpty())
            return true;
        const auto state = ds->state();
        if (state == db::Dataset::State::Insert || (state == db::Dataset::State::Edit && ds->isModified()))
            return true;
    }
    if (m_slownik)
        return false; // trMain holds the caller's work, not this screen's
    try {
        const db::TransactionWork now = db::transactionWork(session().trMain().transaction());
        if (now.id < 0)
            return false;
        // With a baseline of id 7 and 3 rows, id 7 with 5 rows is work and id 7 with 3 rows is
        // not. Under another id, such as 8, the old count no longer applies, so a single row is
        // enough.
        return now.id == m_baseline.id ? now.rows > m_baseline.rows : now.rows > 0;
    } catch (const db::DbError&) {
        return true; // ask rather than lose
    }
}

bool TfrmFormatkaKar::confirmDiscard()
{
    return !hasWork() || messages().confirm(discardPrompt());
}

QString TfrmFormatkaKar::discardPrompt()
{
    return QStringLiteral("Czy na pewno chcesz pominąć wprowadzone zmiany?");
}

void TfrmFormatkaKar::cancel()
{
    if (!confirmDiscard())
        return; // "Nie": the screen stays as it was
    finishCancel(QDialog::Rejected);
}

void TfrmFormatkaKar::reject()
{
    if (!isClosing())
        cancel();
}

void TfrmFormatkaKar::closeEvent(QCloseEvent* event)
{
    // When the screen is already closing, the event is accepted without a second question or
    // rollback.
    if (!isClosing()) {
        if (!confirmDiscard()) {
            event->ignore();
            return;
        }
        finishCancel(QDialog::Rejected);
    }
    event->accept();
}

void TfrmFormatkaKar::placeButtons()
{
    // At 600 x 500 the buttons start at y 465 and the pages take 600 x 455.
    const int top = height() - kBottomStrip + 10;
    m_btnOK->move(okButtonLeft(width()), top);
    m_btnCancel->move(cancelButtonLeft(width()), top);
    m_pcMain->setGeometry(0, 0, width(), height() - kBottomStrip);
}

void TfrmFormatkaKar::resizeEvent(QResizeEvent* event)
{
    BaseScreen::resizeEvent(event);
    placeButtons();
}

} // namespace stelmar::ui
