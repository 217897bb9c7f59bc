#include "ui/archive/automaticbackuphost.h"

#include "core/app/konfig.h"
#include "core/app/messages.h"
#include "db/app/session.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStatusBar>

namespace stelmar::ui {

AutomaticBackupHost::AutomaticBackupHost(QObject* parent) : QObject(parent)
{
    connect(&m_backup, &db::AutomaticBackup::progress, this, &AutomaticBackupHost::showProgress);
    connect(&m_backup, &db::AutomaticBackup::finished, this, &AutomaticBackupHost::backupDone);
}

void AutomaticBackupHost::runAtStart(db::Session& session, QWidget* mainWindow)
{
    m_session = &session;
    m_messages = &session.messages();
    if (m_backup.isRunning()) { // started by the window an operator change replaced
        attachSign(mainWindow);
        return;
    }
    const QString dir = konfigDirectory.isEmpty() ? session.workingPath(QString()) : konfigDirectory;
    const Konfig konfig =
        Konfig::load(KonfigReader::AutomaticBackup, dir.isEmpty() ? QStringLiteral(".") : dir);
    QString passwordError;
    const QString password = databasePassword(konfig, &passwordError);
    QString detail;
    const db::AutoBackupStep step = m_backup.run(session.cnMain(), session.trMain().transaction(), konfig,
                                                 password, QDateTime::currentDateTime(), &detail);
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
    m_window = qobject_cast<QMainWindow*>(mainWindow);
    if (!m_window)
        return;
    delete m_sign; // the outcome of an earlier backup
    auto* sign = new QWidget(m_window->statusBar());
    sign->setObjectName(QStringLiteral("archiwizacjaZnak"));
    auto* layout = new QHBoxLayout(sign);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(sign);
    m_label->setObjectName(QStringLiteral("lblArchiwizacja"));
    m_label->setMaximumWidth(420);
    m_label->setTextFormat(Qt::PlainText);
    auto* busy = new QProgressBar(sign);
    busy->setObjectName(QStringLiteral("pbArchiwizacja"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumSize(90, 14);
    layout->addWidget(m_label);
    layout->addWidget(busy);
    m_window->statusBar()->addPermanentWidget(sign);
    m_sign = sign;
    m_busy = busy;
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
    QString text;
    if (result.ok && dateStored)
        text = QStringLiteral("Archiwizacja danych zakończona: %1. %2").arg(result.file, result.message);
    else if (result.ok)
        text = QStringLiteral("Archiwizacja danych zakończona (%1), ale nie zapisano jej daty: %2")
                   .arg(result.file, storeError);
    else
        text = result.message;
    // The outcome stays in the sign, a permanent widget: a status message would hide the year,
    // warehouse and operator selectors until the next menu was opened.
    delete m_busy;
    if (m_label) {
        m_label->setText(text);
        m_label->setToolTip(text);
    }
    if (!result.ok && m_session) {
        QString box = result.message;
        if (!result.gbakOutput.isEmpty())
            box += QStringLiteral("\n\n") + result.gbakOutput;
        box += QStringLiteral("\n\nArchiwizacja zostanie powtórzona przy następnym uruchomieniu programu.");
        m_session->messages().error(box);
    }
    emit backupFinished(result.ok && dateStored);
}

} // namespace stelmar::ui

namespace stelmar::ui {

QString AutomaticBackupHost::signText() const
{
    return m_label ? m_label->text() : QString();
}

void AutomaticBackupHost::finishBeforeExit(QWidget* parent)
{
    if (!m_backup.isRunning())
        return;
    const QString question = QStringLiteral(
        "Trwa archiwizacja danych. Zaczekać na jej zakończenie?\n\n„Nie” przerywa archiwizację; "
        "zostanie wykonana przy następnym uruchomieniu programu.");
    const bool wait =
        !m_messages ||
        m_messages->show(Messages::Kind::Question, QStringLiteral("Archiwizacja"), question,
                         Messages::Buttons::YesNo, Messages::Answer::Yes) == Messages::Answer::Yes;
    if (wait && m_backup.isRunning()) {
        QProgressDialog progress(parent);
        progress.setObjectName(QStringLiteral("dlgArchiwizacjaKoniec"));
        progress.setWindowTitle(QStringLiteral("Archiwizacja"));
        progress.setLabelText(
            QStringLiteral("Archiwizacja danych... %1").arg(m_backup.currentText().left(80)));
        progress.setCancelButtonText(QStringLiteral("Przerwij"));
        progress.setRange(0, 0);
        progress.setMinimumDuration(0);
        progress.setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        const auto shown =
            connect(&m_backup, &db::AutomaticBackup::progress, &progress, [&progress](const QString& t) {
                progress.setLabelText(QStringLiteral("Archiwizacja danych... %1").arg(t.left(80)));
            });
        connect(&m_backup, &db::AutomaticBackup::finished, &loop, &QEventLoop::quit);
        connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
        progress.show();
        if (m_backup.isRunning())
            loop.exec();
        disconnect(shown);
    }
    m_backup.cancel(); // when it still runs: broken off, nothing of it stays
}

} // namespace stelmar::ui
