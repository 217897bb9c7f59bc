#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace stelmar::db {
class Session;
class Transaction;
} // namespace stelmar::db

namespace stelmar::ui {

// What "Kolektor" of the document screen did to the open document.
struct CollectorImportResult
{
    bool saved = false; // readings were applied: the screen re-reads its lines (or outstanding loans)
    int rows = 0;       // barcodes saved
    QList<int> lines;   // the lines added (issue kinds)
};

// Whether "Kolektor" is offered on a document of `kindName`: a kind the collector fills, and either
// the model of the program parameters runs commands and [KOLEKTOR] IMPORT of konfig.ini (in the
// session's working directory) names a program that can be run, or the model is "mobilny
// magazynier".
bool collectorImportEnabled(db::Session& session, const QString& kindName);

// "Kolektor": the readings of the collector for the document `wydPk` open on the screen, in its
// transaction (trMain), nothing committed. The old files are removed, the import command is run and
// waited for in a window with "Przerwij"; the readings file (at most 10 MB) is reviewed in "Odczyty z
// kolektora", where "Zapisz" applies the rows kept. Every refusal and failure is shown here; the
// caller refreshes its lines when `saved`. `kindName` is the kind the screen was opened with.
CollectorImportResult runCollectorImport(QWidget* parent, db::Session& session, db::Transaction& transaction,
                                         int wydPk, const QString& kindName);

} // namespace stelmar::ui
