#pragma once

#include "core/app/mailsettings.h"
#include "db/schema/upgrade.h"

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

// The schema upgrade at the program's start, before anyone logs in. When the database is older than
// the program's upgrade script the window "Aktualizacja bazy" (TfrmAutomat) is shown modally; the
// operator starts the upgrade in it and may mail the report. Afterwards the data module's connection
// is committed and connected again (dm.connect()), so nothing may keep a reference to the old
// trMain across this call. The mail server and support address come from konfig.ini in the working
// directory ([POCZTA]). Problems with the script itself are shown as messages and the program goes
// on with the database unchanged.
//
// Returns false only when the connection could not be opened again after the window (the reason has
// been shown); the program then ends. True in every other case, whether or not anything was run.
bool runSchemaUpgrade(db::TdmMain& dm, Messages& messages, QWidget* parent = nullptr);

// The same over any connection: `reconnect` opens it again after the window and tells whether that
// worked (empty: the connection is only committed); `mail` is where the report goes.
// `backup`: where the copy before an upgrade goes (none when unset). A database newer than the
// program, or a run that lost the connection, also returns false (the message has been shown).
bool runSchemaUpgrade(db::Attachment& attachment, db::Transaction& transaction, Messages& messages,
                      const MailReportSettings& mail, const std::function<bool()>& reconnect,
                      QWidget* parent = nullptr, const std::optional<db::UpgradeBackup>& backup = {});

} // namespace stelmar::ui
