#pragma once

#include "db/firebird/attachment.h"

#include <QString>
#include <functional>

namespace stelmar::db {

// Fills a database with a synthetic but consistent tool crib for demonstrations and benchmarks:
// three warehouses, tool cards with receipt lots and prices, employees with badge codes, places
// of use, and documents of every movement kind over three years (receipts, issues and matching
// returns, consumption, liquidation, rentals, transfers between warehouses). Stock never goes
// below zero and NARZ.STAN_AKT agrees with the lines. The same seed gives the same crib.
struct CribSize
{
    int tools = 1000;
    qint64 lines = 20000; // at least one receipt line per tool
    quint64 seed = 1;
};

struct CribSummary
{
    int warehouses = 0;
    int tools = 0;
    int employees = 0;
    qint64 documents = 0;
    qint64 lines = 0;
};

// `progress` receives (rows written, rows in all). Throws DbError or std::invalid_argument.
CribSummary generateCrib(Attachment& att, const CribSize& size,
                         const std::function<void(qint64, qint64)>& progress = {});

} // namespace stelmar::db
