// Stelmar: the tool crib's main program.

#include "core/app/installation.h"
#include "core/app/konfig.h"
#include "core/app/terminationsignals.h"
#include "db/app/operators.h"
#include "db/app/tdmmain.h"
#include "db/firebird/dberror.h"
#include "db/firebird/embeddedruntime.h"
#include "db/schema/schema.h"
#include "ui/app/application.h"
#include "ui/app/firstadmindialog.h"
#include "ui/app/mainwindowhost.h"
#include "ui/app/programrun.h"
#include "ui/app/schemaupgrade.h"
#include "ui/archive/automaticbackuphost.h"
#include "ui/base/messages.h"
#include "ui/documents/documentscreenlinks.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/employees/registryreaders.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QProgressDialog>

using namespace stelmar;

namespace {

int stop(const QString& message)
{
    QMessageBox::critical(nullptr, ui::productName(), message);
    return 1;
}

// On a database at the current version without an active administrator: the first one is chosen
// now, with the password he types. False when that is cancelled (the program ends).
bool ensureFirstAdministrator(db::TdmMain& dm, QWidget* parent)
{
    try {
        if (db::schemaVersion(dm.trMain()) < db::kSchemaVersion || db::hasActiveAdministrator(dm.trMain()))
            return true;
        ui::FirstAdminDialog dialog(parent);
        // What the database refuses is shown in the dialog, which stays open with what was typed.
        for (;;) {
            if (dialog.exec() != QDialog::Accepted)
                return false;
            try {
                db::createAdministrator(dm.trMain(), dialog.newOperator());
                dm.trMain().commit();
                return true;
            } catch (const db::DbError& e) {
                dm.trMain().rollback();
                dialog.showError(e.message());
            }
        }
    } catch (const db::DbError& e) {
        QMessageBox::critical(parent, ui::productName(), e.message());
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // First of all, before any thread exists: SIGINT and SIGTERM wait for the event loop instead
    // of reaching the embedded engine's handlers (which would shut the engine down under a running
    // program that then never ends).
    terminationsignals::block();
    // Before anything touches Firebird: the embedded engine shared with archiwizacja and gbak.
    QString runtimeError;
    const bool runtimeReady = !db::ensureFirebirdEnvironment(&runtimeError).isEmpty();

    QApplication app(argc, argv);
    if (!ui::setUpApplication(app, QStringLiteral("stelmar")))
        qWarning("Qt's Polish translations (qtbase_pl.qm) are not installed: Qt's dialogs speak English");

    // SIGINT / SIGTERM (Ctrl+C, kill, timeout, the machine shutting down): every event loop ends, so
    // open windows close as if cancelled; what they had not committed is rolled back when the data
    // module closes the database below, and the program ends with 128 + the signal's number.
    TerminationNotifier termination;
    termination.quitApplicationOnSignal();
    const auto signalExit = [&termination] { return termination.exitCode(); };
    if (!runtimeReady)
        return stop(runtimeError);

    bool konfigExisted = false;
    QString konfigError;
    db::TdmMain::Settings settings;
    settings.konfig =
        Konfig::load(KonfigReader::MainProgram, QStringLiteral("."), &konfigExisted, &konfigError);
    // A konfig.ini that is there but unusable must not quietly send the program to the default
    // database.
    if (!konfigError.isEmpty())
        return stop(konfigError);
    settings.environment = ProtocolEnvironment::probe();
    QString passwordError;
    QString passwordWarning;
    settings.password = databasePassword(settings.konfig, &passwordError, &passwordWarning);
    if (!passwordError.isEmpty())
        return stop(passwordError);
    if (!passwordWarning.isEmpty())
        qWarning("%s", qPrintable(passwordWarning));

    try {
        QProgressDialog progress(QStringLiteral("Zakładanie nowej bazy danych..."), QString(), 0, 100);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(300);
        db::ensureDefaultDatabase(konfigExisted, settings.konfig, settings.environment,
                                  [&](int done, int total) {
                                      progress.setMaximum(total);
                                      progress.setValue(done); // also takes a signal in
                                      if (signalExit())        // the half-built file is removed
                                          throw std::runtime_error("interrupted");
                                  });
    } catch (const std::exception& e) {
        if (signalExit())
            return signalExit();
        return stop(QStringLiteral("Nie mogę założyć bazy danych: %1").arg(QString::fromUtf8(e.what())));
    }
    if (signalExit())
        return signalExit();

    db::TdmMain dm(settings);
    QString detail;
    const auto result = dm.connect(&detail);
    if (result == db::TdmMain::ConnectResult::LoginRejected)
        return 1;
    if (result != db::TdmMain::ConnectResult::Connected) {
        if (!detail.isEmpty())
            qWarning("%s", qPrintable(detail));
        return stop(db::TdmMain::messageFor(result));
    }

    try {
        // A database of a newer program is refused before anything reads or writes it.
        const int version = dm.runVersion4Step();
        if (version > db::kSchemaVersion)
            return stop(db::newerSchemaMessage(version));
    } catch (const db::DbError& e) {
        return stop(e.message());
    } catch (const std::exception& e) {
        return stop(QString::fromUtf8(e.what()));
    }

    ui::BoxMessages messages;
    ui::ProgramRun run(dm, messages);
    run.session.workingDirectory = QDir::currentPath();
    run.installation = InstallationInfo::load(run.session.workingDirectory);
    // Right after the schema upgrade of the first main window: a database without an administrator
    // asks for the first one.
    // The upgrade window when the database is older than the program; it connects again afterwards.
    run.upgrade = [&dm, &messages](ui::ProgramRun&, QWidget* parent) {
        return ui::runSchemaUpgrade(dm, messages, parent);
    };
    run.ensureAdministrator = [&dm](QWidget* parent) { return ensureFirstAdministrator(dm, parent); };

    // The automatic backup at each creation of the main window (KONFIG.ARCHIWIZACJA "T").
    ui::AutomaticBackupHost backup;
    run.automaticBackup = [&backup](db::Session& session, QWidget* parent) {
        backup.runAtStart(session, parent);
    };

    // The badge reader or PIN entry of the employee register.
    run.employeeRegistryOpened = ui::attachRegistryReaders;
    // The badge reader, "Autoryzacja" and the printed forms of the document screen.
    run.documentScreenOpened = [](ui::TfrmWyd& screen) { ui::attachDocumentScreen(screen); };

    ui::MainWindowHost host(run);
    QCoreApplication::processEvents(); // a signal that came during the start-up
    if (signalExit())
        return signalExit();
    host.start(); // may run the upgrade window's own event loop
    if (signalExit())
        return signalExit();
    const int code = app.exec();
    if (signalExit())
        return signalExit();
    // Closing the program does not throw a running backup away unless the operator says so.
    backup.finishBeforeExit();
    return signalExit() ? signalExit() : code;
}
