// Stelmar: the tool crib's main program.

#include "core/app/konfig.h"
#include "db/app/operators.h"
#include "db/app/tdmmain.h"
#include "db/firebird/dberror.h"
#include "db/firebird/embeddedruntime.h"
#include "db/schema/schema.h"
#include "ui/app/firstadmindialog.h"
#include "ui/app/tfrmmain.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>

using namespace stelmar;

namespace {

int stop(const QString& message)
{
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), message);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything touches Firebird: the embedded engine shared with archiwizacja and gbak.
    QString runtimeError;
    const bool runtimeReady = !db::ensureFirebirdEnvironment(&runtimeError).isEmpty();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("stelmar"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kirvano"));
    if (!runtimeReady)
        return stop(runtimeError);

    bool konfigExisted = false;
    db::TdmMain::Settings settings;
    settings.konfig = Konfig::load(KonfigReader::MainProgram, QStringLiteral("."), &konfigExisted);
    settings.environment = ProtocolEnvironment::probe();
    QString passwordError;
    settings.password = databasePassword(settings.konfig, &passwordError);
    if (!passwordError.isEmpty())
        return stop(passwordError);

    try {
        QProgressDialog progress(QStringLiteral("Zakładanie nowej bazy danych..."), QString(), 0, 100);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(300);
        db::ensureDefaultDatabase(konfigExisted, settings.konfig, settings.environment,
                                  [&](int done, int total) {
                                      progress.setMaximum(total);
                                      progress.setValue(done);
                                  });
    } catch (const std::exception& e) {
        return stop(QStringLiteral("Nie mogę założyć bazy danych: %1").arg(QString::fromUtf8(e.what())));
    }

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

    int version = 0;
    try {
        version = dm.runVersion4Step();
        // An older database is brought up to date by the upgrade runner before anyone logs in.
        if (version >= db::kSchemaVersion && !db::hasActiveAdministrator(dm.trMain())) {
            ui::FirstAdminDialog dialog;
            // What the database refuses is shown in the dialog, which stays open with what was typed.
            for (;;) {
                if (dialog.exec() != QDialog::Accepted)
                    return 0;
                try {
                    db::createAdministrator(dm.trMain(), dialog.newOperator());
                    dm.trMain().commit();
                    break;
                } catch (const db::DbError& e) {
                    dm.trMain().rollback();
                    dialog.showError(e.message());
                }
            }
        }
    } catch (const db::DbError& e) {
        return stop(e.message());
    } catch (const std::exception& e) {
        return stop(QString::fromUtf8(e.what()));
    }

    ui::TfrmMain window(dm, version);
    window.show();
    return app.exec();
}
