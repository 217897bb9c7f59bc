#pragma once

#include "db/firebird/attachment.h"

#include <QString>
#include <functional>
#include <stdexcept>
#include <stop_token>

namespace stelmar::db {

// Fills a database with a synthetic but consistent tool crib for demonstrations and benchmarks:
// three warehouses, tool cards with receipt lots and prices, employees with badge codes, places
// of use, and documents of every movement kind over three years (receipts, issues and matching
// returns, consumption, liquidation, rentals, transfers between warehouses whose MM- and MM+
// headers point at each other, worn-tool exchange cards of kind KZ) and assembled tools with their
// components. Stock never goes
// below zero and NARZ.STAN_AKT agrees with the lines. The same seed gives the same crib.
struct CribSize
{
    int tools = 1000;
    qint64 lines = 20000; // at least one receipt line per tool
    quint64 seed = 1;
    // A database that already holds tool cards is refused (CribRefused) unless a second crib is
    // wanted on top of the first.
    bool append = false;
    // Technical inspections as well: test groups with their items, the measuring instruments of
    // the crib (callipers, micrometers, plug gauges, torque wrenches, dial gauges) with a test
    // group, an interval and inspections every interval over the three years (each with a result
    // per item), their control date the latest one's next date, about one in ten left overdue.
    // Off by default, so that a seed still gives the same crib as before.
    bool inspections = false;
};

// The database already holds tool cards and appending was not asked for.
class CribRefused : public std::runtime_error
{
public:
    CribRefused(int existingTools, const QString& message)
        : std::runtime_error(message.toStdString()), existingTools(existingTools)
    {}
    int existingTools;
};

// The run was stopped through its stop token (nothing of it is stored).
class CribCancelled : public std::runtime_error
{
public:
    CribCancelled() : std::runtime_error("generowanie przerwane") {}
};

struct CribSummary
{
    int warehouses = 0;
    int tools = 0;
    int employees = 0;
    qint64 documents = 0;
    qint64 lines = 0;
    int assembledTools = 0; // beyond `tools`: one per 250 cards of a warehouse, with 2 to 4 components
    int instruments = 0;    // cards with a test group (CribSize::inspections)
    qint64 inspections = 0;
};

// The whole crib is written in one transaction and committed at the end: a failure, a stop or a
// killed process leaves nothing of it. `progress` receives (rows written, rows in all); `stop` is
// checked between rows (pair it with Attachment::cancelOperation() to break off a statement).
// Throws DbError, CribRefused, CribCancelled or std::invalid_argument.
CribSummary generateCrib(Attachment& att, const CribSize& size,
                         const std::function<void(qint64, qint64)>& progress = {}, std::stop_token stop = {});

// The number of tool cards (NARZ rows) the database holds.
int toolCardCount(Attachment& att);

} // namespace stelmar::db
