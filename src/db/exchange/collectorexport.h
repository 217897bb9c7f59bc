#pragma once

#include "core/exchange/collectorexport.h"
#include "core/exchange/collectormodel.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace stelmar::db {

class Transaction;

namespace exchange {

// "Wyślij" of the collector export: the catalogue of the current warehouse (and, for the sectioned
// format, the registers) read in one transaction and written as "kolektor_eksport.txt".

// What the format needs, read in `tr`: the warehouse's tool records that are not liquidated (an
// empty ZLIKWIDOWANE is not liquidated) and whose barcode is neither empty nor "0", by name then
// key; for the sectioned format also the active parties with a badge barcode (by name, key), the
// active operators (by login, key; no password), the document kinds (by key), the active places (by
// name, key) and what parties with a barcode hold in warehouse 1 (by party barcode, place, tool name,
// then the keys): per tool, party and place the balance of its issue, return and rental lines
// (ROZCHOD - PRZYCHOD on W, Z and Y), groups with 0 left out, assembled and liquidated tools left
// out.
stelmar::exchange::CollectorCatalogue readCollectorCatalogue(Transaction& tr, int magPk,
                                                             stelmar::exchange::ExportFormat format);

// The bytes "Wyślij" writes for the model (empty for no model).
QByteArray collectorExportBytes(Transaction& tr, int magPk, stelmar::exchange::CollectorModel model);

struct CollectorExportOutcome
{
    bool written = false;
    QString error; // Polish: nothing written (no model, the file could not be written) or the command
    int tools = 0; // lines of the catalogue
    QString path;  // the file written
    bool commandStarted = false;
};

// "Wyślij": the file is written under a temporary name in `folder` and renamed over
// "kolektor_eksport.txt" (a failed write leaves the old file as it was and starts nothing); then, for
// the models that run commands, `exportCommand` ([KOLEKTOR] EKSPORT) is started there without a
// shell and without waiting. An empty command starts nothing. `commandFailed` is called later, in
// the event loop, when the command ends with an error.
CollectorExportOutcome exportForCollector(Transaction& tr, int magPk, stelmar::exchange::CollectorModel model,
                                          const QString& folder, const QString& exportCommand,
                                          std::function<void(const QString&)> commandFailed = {});

} // namespace exchange
} // namespace stelmar::db
