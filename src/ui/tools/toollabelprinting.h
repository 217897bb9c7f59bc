#pragma once

#include "ui/tools/reportoutput.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace stelmar::db {
class Session;
class Transaction;
} // namespace stelmar::db

namespace stelmar::ui {

// The tool card's three label buttons, for the card `narzPk` as stored in `transaction` (the card
// screen's own transaction, so a card posted but not committed prints too). A card not yet posted
// gives "Rekord jeszcze nie został zapisany do bazy!". Messages go through the session.

// "Barcode", "Etykieta 50x30": the label in the layout the own company's first name line chooses
// (print::cardLabelLayout), shown in the print preview over `parent` (or given to `handler`).
// Returns whether the label went out.
bool printCardLabel50x30(QWidget* parent, db::Session& session, db::Transaction& transaction,
                         const QVariant& narzPk, const ReportHandler& handler = {});

// "Barcode", "Etykieta  45x18".
bool printCardLabel45x18(QWidget* parent, db::Session& session, db::Transaction& transaction,
                         const QVariant& narzPk, const ReportHandler& handler = {});

// "DataMatrix", "Etykieta  34x10  Data Matrix - wydruk bezpośredni na drukarce Citizen": writes
// "dmkod.prn" in the session's working directory (a new file renamed into place: a symbolic link of
// that name is replaced, never followed) and starts the installation's label printer command
// (konfig.ini [PROGRAM] ETYKIETY_DATAMATRIX) without a shell and without waiting. Without that
// setting the operator is told where the file is; a command that cannot start, or fails later, gives
// a message and the file stays. Returns the path of the file written, empty when none was.
QString printCardDataMatrix(QWidget* parent, db::Session& session, db::Transaction& transaction,
                            const QVariant& narzPk);

} // namespace stelmar::ui
