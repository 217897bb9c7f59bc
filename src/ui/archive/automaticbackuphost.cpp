/*
 * Runs the automatic backup for the main window and mirrors its state in that window's status bar.
 * runAtStart either starts a backup or, if one is already running, attaches a new sign to the
 * window it was given. Progress and completion arrive as signals from the backup object, and the
 * guarded pointers let them arrive even after the window has been destroyed.
 */
#include "ui/archive/automaticbackuphost.h"

#include "core/app/konfig.h"
#include "core/app/messages.h"
#include "db/app/session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

namespace stelmar::ui {

AutomaticBackupHost::AutomaticBackupHost(QObject* parent) : QObject(parent)
{
    connect(&m_backup, &db::AutomaticBackup::progress, this, &AutomaticBackupHost::showProgress);
    connect(&m_backup, &db::AutomaticBackup::finished, this, &AutomaticBackupHost::backupDone);
}

void AutomaticBackupHost::runAtStart(db::Session& session, QWidget* mainWindow)
{
    // Set before the running check, so a backup taken over from an earlier window reports its
    // failure through the current session.
    m_session = &session;
    if (m_backup.isRunning()) { // started by the window an operator change replaced
        attachSign(mainWindow);
        return;
    }
    // An explicit konfigDirectory wins over the session's path; if both are empty, the current
    // directory is used.
    const QString dir = konfigDirectory.isEmpty() ? session.workingPath(QString()) : konfigDirectory;
    const Konfig konfig =
        Konfig::load(KonfigReader::AutomaticBackup, dir.isEmpty() ? QStringLiteral(".") : dir);
    QString passwordError;
    const QString password = databasePassword(konfig, &passwordError);
    QString detail;
    const db::AutoBackupStep step = m_backup.run(session.cnMain(), session.trMain().transaction(), konfig,
                                                 password, QDateTime::currentDateTime(), &detail);
    // From here the outcome comes later through backupDone; the other steps end the attempt now,
    // with a warning if the step has a message.
    if (step == db::AutoBackupStep::Start) {
        attachSign(mainWindow);
        return;
    }
    const QString message = db::automaticBackupMessage(step);
    if (!message.isEmpty())
        session.messages().warning(detail.isEmpty() ? message : message + QStringLiteral("\n\n") + detail);
}

void AutomaticBackupHost::attachSign(QWidget* mainWindow)
{
    // The cast gives null for a window of another type; the backup then runs without a sign, and a
    // failure is still shown in a message.
    m_window = qobject_cast<QMainWindow*>(mainWindow);
    if (!m_window)
        return;
    auto* sign = new QWidget(m_window->statusBar());
    sign->setObjectName(QStringLiteral("archiwizacjaZnak"));
    auto* layout = new QHBoxLayout(sign);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(sign);
    m_label->setObjectName(QStringLiteral("lblArchiwizacja"));
    m_label->setMaximumWidth(420);
    auto* busy = new QProgressBar(sign);
    busy->setObjectName(QStringLiteral("pbArchiwizacja"));
    // A range of 0 to 0 makes the bar a busy indicator, as no percentage is known.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumSize(90, 14);
    layout->addWidget(m_label);
    layout->addWidget(busy);
    m_window->statusBar()->addPermanentWidget(sign);
    m_sign = sign;
    // Shows the present state at once, so a replacement window does not wait for the next progress
    // signal.
    showProgress(m_backup.currentText());
}

void AutomaticBackupHost::showProgress(const QString& text)
{
    if (m_label)
        m_label->setText(QStringLiteral("Archiwizacja danych... %1").arg(text.left(80)));
}

void AutomaticBackupHost::backupDone(const db::ArchiveResult& result, bool dateStored,
                                     const QString& storeError)
{
    // Takes the label and the bar with it. If the window is already gone, the pointer is null and
    // the delete does nothing.
    delete m_sign;
    QString text;
    if (result.ok && dateStored)
        text = QStringLiteral("Archiwizacja danych zakończona: %1. %2").arg(result.file, result.message);
    else if (result.ok)
        text = QStringLiteral("Archiwizacja danych zakończona (%1), ale nie zapisano jej daty: %2")
                   .arg(result.file, storeError);
    else
        text = result.message;
    if (m_window)
        m_window->statusBar()->showMessage(text);
    if (!result.ok && m_session) {
        QString box = result.message;
        if (!result.gbakOutput.isEmpty())
            box += QStringLiteral("\n\n") + result.gbakOutput;
        box += QStringLiteral("\n\nArchiwizacja zostanie powtórzona przy następnym uruchomieniu programu.");
        m_session->messages().error(box);
    }
    // True needs both the file and its stored date: a good copy whose date could not be saved
    // reports false.
    emit backupFinished(result.ok && dateStored);
}

} // namespace stelmar::ui
