#pragma once

#include "db/firebird/attachment.h"

#include <QString>
#include <QTextStream>

// stelmar-admin paragon BAZA WYD_PK: the fiscal receipt of a saved rental document sent to the
// fiscal printer of this workstation ([DRUKARKA_FISKALNA] PORT of the workstation file), through the
// same service as the document screen's "Paragon": a check of the printer link, or a receipt for a
// document saved on a workstation without the printer. Every message goes to stderr; exit code 0
// when the printer confirmed the whole receipt, 1 otherwise.
int runParagonCommand(const stelmar::db::ConnectionParams& database, const QString& wydPk, QTextStream& out,
                      QTextStream& err);
