// Archiwizacja: backs the crib's database up on demand, restores it from a backup and deletes old
// backups, on the konfig.ini of its working directory.

#include "db/firebird/embeddedruntime.h"
#include "ui/app/application.h"
#include "ui/archive/tfrmarchiwizacja.h"
#include "ui/base/messages.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

using namespace stelmar;

int main(int argc, char** argv)
{
    // Before anything touches Firebird: gbak and the main program share the embedded engine.
    QString runtimeError;
    const bool runtimeReady = !db::ensureFirebirdEnvironment(&runtimeError).isEmpty();

    QApplication app(argc, argv);
    // Qt's own dialogs ("Wybierz ścieżkę", "Wybierz katalog z archiwum") in Polish.
    if (!ui::setUpApplication(app, QStringLiteral("archiwizacja")))
        qWarning("Qt's Polish translations (qtbase_pl.qm) are not installed: Qt's dialogs speak English");
    if (!runtimeReady) {
        QMessageBox::critical(nullptr, QStringLiteral("Archiwizacja"), runtimeError);
        return 1;
    }

    ui::BoxMessages messages;
    ui::TfrmArchiwizacja window(messages, QDir::currentPath());
    if (!window.start())
        return 1;
    window.show();
    return app.exec();
}
