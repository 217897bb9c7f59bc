#pragma once

#include "core/app/installation.h"
#include "db/app/session.h"
#include "db/app/stockrecalculationrunner.h"

#include <functional>

class QWidget;

namespace stelmar {
class Messages;
}

namespace stelmar::db {
class Attachment;
class Transaction;
class TdmMain;
} // namespace stelmar::db

namespace stelmar::ui {

class TfrmKarKont1;
class TfrmWyd;

// What lives for the whole run of the program, across the main windows an operator change creates:
// the session (its values are re-established by every new main window; the failed-login counter
// carries over), the installation's settings, the operator-change flag, the splash screen shown
// once, and the stock recalculation, of which only one runs at a time. The start-up steps that other
// parts of the program provide are functions here, so that tests and benchmarks can replace them.
struct ProgramRun
{
    ProgramRun(db::TdmMain& dm, Messages& messages);
    ProgramRun(db::Attachment& cnMain, db::Transaction& trMain, Messages& messages);
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    db::Session session;
    InstallationInfo installation;

    // Set by "Zmiana operatora systemu"; the new window skips the schema upgrade and clears it.
    bool operatorChange = false;
    bool splashShown = false;
    // Off in tests and benchmarks: the splash screen would take the activation.
    bool splashEnabled = true;
    db::StockRecalculationRunner recalculation;

    // The schema upgrade at the first creation of the main window; empty: none. It may connect the
    // data module again (the session then takes the new trMain). False ends the program.
    std::function<bool(ProgramRun& run, QWidget* parent)> upgrade;
    // After an upgrade: makes sure an administrator can log in; false ends the program.
    std::function<bool(QWidget* parent)> ensureAdministrator;
    // The login when the main window is shown; true when an operator logged in. Default: TfrmLogin.
    std::function<bool(db::Session& session, QWidget* parent)> login;
    // The automatic backup when KONFIG.ARCHIWIZACJA is "T" (ui/archive/automaticbackuphost.h); empty: none.
    std::function<void(db::Session& session, QWidget* parent)> automaticBackup;
    // Called with the employee register before it is shown: connects the badge reader to its
    // badgeRead() and gives it the code dialog of "wprowadź kod" (setCodeEntryDialog); empty: none.
    std::function<void(TfrmKarKont1& registry)> employeeRegistryOpened;
    // Called with the document screen before it is shown: connects the badge reader to its
    // badgeRead() and fills its seams (setPrintHandler, setAuthorizationHandler); empty: none.
    std::function<void(TfrmWyd& screen)> documentScreenOpened;
};

} // namespace stelmar::ui
