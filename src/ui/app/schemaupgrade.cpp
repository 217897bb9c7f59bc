/*
 * Connects the upgrade logic of db::UpgradeEntry to the user interface. The entry decides what
 * happens and calls back for messages, for the modal upgrade window and for opening the connection
 * again; its outcome is then reduced to whether the program may go on. The TdmMain overload only
 * supplies these pieces from the data module and its settings.
 */
#include "ui/app/schemaupgrade.h"

#include "core/app/messages.h"
#include "db/app/tdmmain.h"
#include "db/firebird/dberror.h"
#include "db/mail/upgradereport.h"
#include "db/schema/upgrade.h"
#include "ui/app/tfrmautomat.h"

namespace stelmar::ui {

bool runSchemaUpgrade(db::Attachment& attachment, db::Transaction& transaction, Messages& messages,
                      const MailReportSettings& mail, const std::function<bool()>& reconnect, QWidget* parent,
                      const std::optional<db::UpgradeBackup>& backup)
{
    // Stays true when no reconnect is supplied or the entry never asks for one; only a failed
    // attempt clears it.
    bool connected = true;
    db::UpgradeEntry entry;
    entry.backup = backup;
    entry.showMessage = [&messages](const QString& text) { messages.warning(text); };
    // The callbacks hold references to locals and parameters of this function, so they are valid
    // only while it runs.
    entry.showWindow = [&](db::SchemaUpgrade& upgrade) {
        TfrmAutomat window(upgrade, messages, parent);
        window.mailSettings = mail;
        // A callback, so the company is read when the window asks for it and not when it opens.
        window.company = [&transaction] { return db::readReportCompany(transaction); };
        window.exec();
    };
    entry.reconnect = [&] {
        if (reconnect)
            connected = reconnect();
    };
    try {
        switch (entry.run(attachment, transaction)) {
        case db::UpgradeEntry::Outcome::Newer:
            return false; // the message has been shown
        case db::UpgradeEntry::Outcome::ConnectionLost:
            messages.error(db::SchemaUpgrade::kConnectionLostText);
            return false;
        default:
            break;
        }
    } catch (const db::DbError& e) {
        // Reading the version or the closing commit failed: the connection is not to be trusted.
        messages.error(e.message());
        return false;
    }
    // A run that ended normally still gives false here if the connection could not be opened
    // again.
    return connected;
}

bool runSchemaUpgrade(db::TdmMain& dm, Messages& messages, QWidget* parent)
{
    return runSchemaUpgrade(
        dm.cnMain(), dm.trMain(), messages, MailReportSettings::load(),
        [&dm, &messages] {
            const db::TdmMain::ConnectResult result = dm.connect();
            if (result == db::TdmMain::ConnectResult::Connected)
                return true;
            // A rejected login adds no message here but still counts as a failed connection.
            if (result != db::TdmMain::ConnectResult::LoginRejected)
                messages.error(db::TdmMain::messageFor(result));
            return false;
        },
        parent,
        db::UpgradeBackup{dm.cnMain().params(), dm.settings().konfig.archPath,
                          dm.settings().konfig.archiwizer});
}

} // namespace stelmar::ui
