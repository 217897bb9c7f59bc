#pragma once

#include "db/exchange/dbfimports.h"

#include <functional>

class QWidget;

namespace stelmar::db {
class Attachment;
class Session;
} // namespace stelmar::db

namespace stelmar::ui {

// Runs an import off the user-interface thread, on an attachment of its own to the session's
// database, while a progress window shows how far it is (the hourglass over the program). Returns
// its outcome; a failure to connect comes back as an outcome with the message.
db::exchange::DbfImportOutcome runDbfImport(
    QWidget* parent, db::Session& session, const QString& caption,
    const std::function<db::exchange::DbfImportOutcome(db::Attachment&,
                                                       const db::exchange::DbfImportProgress&)>& job);

} // namespace stelmar::ui
