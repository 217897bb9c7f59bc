/*
 * Runs the database schema upgrade from a modal two-page window and can mail its log afterwards.
 * start() hands the upgrade to a worker thread whose callbacks only fill m_pending under m_mutex;
 * a timer on the window's own thread empties it through flush(), which is where the widgets
 * change. When the thread ends, runFinished() takes what is left, detaches the callbacks and
 * reports the outcome, and from then on sendReport() may work. m_worker, m_mailing and m_ran
 * together decide which buttons are enabled and whether the window may close.
 */
#include "ui/app/tfrmautomat.h"

#include "core/app/messages.h"
#include "db/firebird/dberror.h"
#include "db/mail/smtpclient.h"
#include "db/schema/upgrade.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace stelmar::ui {

const QString TfrmAutomat::kWarningText = QStringLiteral(
    "Uwaga: wykryto nowszą wersje aplikacji. Program automatycznie dostosuje baze danych do aktualnej wersji "
    "aplikacji. Proszę nacisnąć przycisk Rozpocznij w celu rozpoczęcia automatycznej aktualizacji bazy!");
const QString TfrmAutomat::kMailSentText = QStringLiteral("Zakończono wysyłanie!");

namespace {

const QString kNoMailSettingsText =
    QStringLiteral("Nie podano serwera poczty lub adresu pomocy technicznej (konfig.ini, sekcja [POCZTA], "
                   "klucze SERWER i ADRES). Raport nie może zostać wysłany.");

} // namespace

TfrmAutomat::TfrmAutomat(db::SchemaUpgrade& upgrade, Messages& messages, QWidget* parent)
    : QDialog(parent), m_upgrade(upgrade), m_messages(messages)
{
    setObjectName(QStringLiteral("frmAutomat"));
    setWindowTitle(QStringLiteral("Aktualizacja bazy"));
    setModal(true);
    resize(900, 600);

    m_pages = new QStackedWidget(this);

    auto* page1 = new QWidget;
    auto* warning = new QLabel(kWarningText);
    warning->setObjectName(QStringLiteral("lbUwaga"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_btnRozpocznij = new QPushButton(QStringLiteral("&Rozpocznij"));
    m_btnRozpocznij->setObjectName(QStringLiteral("btnRozpocznij"));
    auto* l1 = new QVBoxLayout(page1);
    l1->addStretch();
    l1->addWidget(warning);
    l1->addSpacing(20);
    l1->addWidget(m_btnRozpocznij, 0, Qt::AlignHCenter);
    l1->addStretch();

    auto* page2 = new QWidget;
    m_memMain = new QTextEdit;
    m_memMain->setObjectName(QStringLiteral("memMain"));
    m_memMain->setReadOnly(true);
    m_memMain->setLineWrapMode(QTextEdit::NoWrap);
    m_memMain->setFont(QFont(QStringLiteral("Monospace")));
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("pbPostep"));
    // A range of 0 to 0 would make Qt show an endless busy animation, so the idle bar gets a
    // maximum of 1.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_lbOpis = new QLabel;
    m_lbOpis->setObjectName(QStringLiteral("lbOpis"));
    m_btnMail = new QPushButton(QStringLiteral("Wyślij raport mailem"));
    m_btnMail->setObjectName(QStringLiteral("btnMail"));
    m_btOK = new QPushButton(QStringLiteral("OK"));
    m_btOK->setObjectName(QStringLiteral("btOK"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_lbOpis, 1);
    buttons->addWidget(m_btnMail);
    buttons->addWidget(m_btOK);
    auto* l2 = new QVBoxLayout(page2);
    l2->addWidget(m_memMain, 1);
    l2->addWidget(m_progress);
    l2->addLayout(buttons);

    m_pages->addWidget(page1);
    m_pages->addWidget(page2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);

    m_pickUp = new QTimer(this);
    m_pickUp->setInterval(100);
    connect(m_pickUp, &QTimer::timeout, this, &TfrmAutomat::flush);
    connect(m_btnRozpocznij, &QPushButton::clicked, this, &TfrmAutomat::start);
    connect(m_btnMail, &QPushButton::clicked, this, &TfrmAutomat::sendReport);
    connect(m_btOK, &QPushButton::clicked, this, &TfrmAutomat::reject);
    updateButtons();
}

TfrmAutomat::~TfrmAutomat()
{
    // A statement cannot be broken off: the run is waited for (it also owns the connection).
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
    // The callbacks capture this window, while the SchemaUpgrade is only referenced and may live
    // longer, so they must not stay behind.
    m_upgrade.onLog = nullptr;
    m_upgrade.onLogCleared = nullptr;
    m_upgrade.onStatus = nullptr;
    m_upgrade.onBlock = nullptr;
}

QString TfrmAutomat::logText() const
{
    return m_memMain->toPlainText();
}

QString TfrmAutomat::statusText() const
{
    return m_lbOpis->text();
}

void TfrmAutomat::start()
{
    // One run per window: m_worker refuses a second start during the run and m_ran refuses it
    // afterwards, even after a failure.
    if (m_worker || m_ran)
        return;
    m_pages->setCurrentIndex(1);
    clearLog();

    // Called on the worker thread: only the hand-over is touched there.
    m_upgrade.onLogCleared = [this] {
        QMutexLocker lock(&m_mutex);
        m_pending.clear = true;
        // Lines queued before the clear would be wiped anyway. Dropping them here lets flush()
        // clear first and then append only what came later.
        m_pending.lines.clear();
    };
    m_upgrade.onLog = [this](const QString& text, bool error) {
        QMutexLocker lock(&m_mutex);
        m_pending.lines.append({text, error});
    };
    m_upgrade.onStatus = [this](const QString& text) {
        QMutexLocker lock(&m_mutex);
        m_pending.status = text;
        m_pending.statusChanged = true;
    };
    m_upgrade.onBlock = [this](int version, int first, int target) {
        QMutexLocker lock(&m_mutex);
        // Counts the blocks before the current one. With first 103, target 110 and version 105 the
        // bar shows 2 of 8; at version 110 it shows 7 of 8, and runFinished() fills the rest.
        m_pending.progressValue = version - first;
        m_pending.progressMaximum = target - first + 1;
    };
    // An exception leaving the thread function would end the whole program, so it is turned into
    // text here and left for runFinished(). DbError has its own handler because its text comes
    // from message().
    m_worker = QThread::create([this] {
        QString failure;
        try {
            m_upgrade.run();
        } catch (const db::DbError& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        QMutexLocker lock(&m_mutex);
        m_pending.failure = failure;
    });
    // The signal is emitted on the worker thread and this window lives on another, so Qt queues
    // the call and runFinished() may touch widgets.
    connect(m_worker, &QThread::finished, this, &TfrmAutomat::runFinished);
    setCursor(Qt::BusyCursor);
    updateButtons();
    m_pickUp->start();
    m_worker->start();
}

void TfrmAutomat::flush()
{
    Pending taken;
    {
        QMutexLocker lock(&m_mutex);
        // Swapping with an empty Pending keeps the lock short: the worker is not held up while the
        // widgets below are updated.
        std::swap(taken, m_pending);
    }
    if (taken.clear)
        clearLog();
    for (const auto& [text, error] : taken.lines)
        appendLog(text, error);
    if (taken.statusChanged)
        m_lbOpis->setText(taken.status);
    // A maximum of 0 means no block was reported since the last pass, so the bar keeps its
    // position.
    if (taken.progressMaximum > 0) {
        m_progress->setRange(0, taken.progressMaximum);
        m_progress->setValue(taken.progressValue);
    }
    if (!taken.failure.isEmpty()) {
        // The swap also took the failure out of m_pending. It is put back because a timer pass can
        // come between the end of the run and runFinished().
        QMutexLocker lock(&m_mutex);
        m_pending.failure = taken.failure; // runFinished reports it
    }
}

void TfrmAutomat::runFinished()
{
    // finished is emitted shortly before the thread has really ended, and deleting a QThread that
    // still runs is fatal, hence the wait.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_pickUp->stop();
    // The last pass by hand: whatever the worker queued since the previous timer tick would
    // otherwise be lost.
    flush();
    QString failure;
    {
        QMutexLocker lock(&m_mutex);
        failure = std::exchange(m_pending.failure, QString());
    }
    m_upgrade.onLog = nullptr;
    m_upgrade.onLogCleared = nullptr;
    m_upgrade.onStatus = nullptr;
    m_upgrade.onBlock = nullptr;
    m_ran = true;
    m_progress->setValue(m_progress->maximum());
    unsetCursor();
    updateButtons();
    if (!failure.isEmpty()) {
        // Only a failure outside the statements (the connection lost) ends the run early.
        appendLog({}, false);
        appendLog(failure, true);
        m_lbOpis->setText(QStringLiteral("Liczba błędów: %1").arg(m_upgrade.errorCount()));
        m_messages.error(QStringLiteral("Aktualizacja bazy została przerwana:\n%1").arg(failure));
        return;
    }
    m_lbOpis->setText(m_upgrade.statusText());
    m_messages.information(db::SchemaUpgrade::kFinishedText);
}

void TfrmAutomat::clearLog()
{
    m_memMain->clear();
    m_logLines = 0;
}

void TfrmAutomat::appendLog(const QString& text, bool error)
{
    QTextCursor cursor(m_memMain->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block, so the first entry goes into it; a new block before
    // it would leave a blank line on top.
    if (m_logLines++ > 0)
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(error ? QBrush(Qt::red) : palette().brush(QPalette::Text));
    cursor.insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), format);
}

void TfrmAutomat::sendReport()
{
    if (m_worker || m_mailing || !m_ran)
        return;
    // Checked before the log is cleared, so incomplete settings leave the window as it was.
    if (!mailSettings.isComplete()) {
        m_messages.warning(kNoMailSettingsText);
        return;
    }
    // Without a company callback the report carries a default-constructed company block.
    const db::ReportCompany data = company ? company() : db::ReportCompany{};
    db::MailMessage message;
    message.host = mailSettings.host;
    message.port = mailSettings.port;
    message.sender = mailSettings.supportAddress;
    message.recipient = mailSettings.supportAddress;
    message.subject = QString::fromUtf8(db::kUpgradeReportSubject);
    // The upgrade's own log: the window's view shows the mail dialogue after a first attempt.
    message.body = db::upgradeReportBody(data, m_upgrade.logText());

    // Set before send(), so that a close, Esc or second click handled while the mail goes out is
    // turned away.
    m_mailing = true;
    updateButtons();
    setCursor(Qt::BusyCursor);
    clearLog();
    // The client lives only in this call, and its connections to the log end with it.
    db::SmtpClient client;
    connect(&client, &db::SmtpClient::lineSent, this,
            [this](const QString& line) { appendLog(line, false); });
    connect(&client, &db::SmtpClient::lineReceived, this,
            [this](const QString& line) { appendLog(line, false); });
    const db::SmtpClient::Result result = client.send(message);
    unsetCursor();
    m_mailing = false;
    updateButtons();
    if (result == db::SmtpClient::Result::Sent) {
        m_messages.information(kMailSentText);
        return;
    }
    appendLog(client.errorText(), true);
    m_messages.warning(QStringLiteral("Nie udało się wysłać raportu:\n%1").arg(client.errorText()));
}

// Must be called after each change of m_worker, m_mailing or m_ran, since the buttons do not
// follow these by themselves. Start and mail exclude each other: one needs m_ran false, the other
// true.
void TfrmAutomat::updateButtons()
{
    const bool busy = m_worker || m_mailing;
    m_btnRozpocznij->setEnabled(!busy && !m_ran);
    m_btnMail->setEnabled(!busy && m_ran);
    m_btOK->setEnabled(!busy);
}

// Both the OK button and Esc arrive here, so this one check covers them; the close box is checked
// in closeEvent().
void TfrmAutomat::reject()
{
    if (m_worker || m_mailing)
        return;
    QDialog::reject();
}

void TfrmAutomat::closeEvent(QCloseEvent* event)
{
    if (m_worker || m_mailing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace stelmar::ui
