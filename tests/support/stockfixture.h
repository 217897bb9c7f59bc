#pragma once

#include "core/decimal.h"
#include "db/firebird/transaction.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace stelmar::test {

// Documents written straight into WYD / WYDP, as any program or a hand-made SQL statement could:
// the database's own rules (triggers) must keep everything derived from the lines right.
struct StockFixture
{
    explicit StockFixture(db::Transaction& tr) : tr(tr) {}

    db::Transaction& tr;

    // MAG row `magPk` with number `nr` (warehouse 1 exists in every new database).
    void addWarehouse(int magPk, int nr);
    // A tool record of a warehouse; `first` is the record of the same tool in another warehouse
    // (NARZPRZ_PK), 0 for a new tool.
    void addTool(int narzPk, int magPk, const QString& name, const Decimal& price = Decimal::fromInt(10),
                 int first = 0);
    // A header of a kind code ("P", "W", "Z", "L", "MM-", "MM+"...), incoming for P, Z and MM+.
    int addHeader(const QString& rodzaj, int magPk, const QDate& date = QDate(2010, 3, 1),
                  const QVariant& link = {}, const QVariant& number = {});
    // A line; `lot` null leaves the lot empty. Returns WYDP_PK.
    int addLine(int wydPk, int narzPk, const Decimal& przychod, const Decimal& rozchod,
                const QVariant& lot = {}, const QVariant& link = {},
                const Decimal& price = Decimal::fromInt(10));
    // A receipt line that is its own lot (as the screen posts it: empty lot, then its own key).
    int addReceiptLine(int wydPk, int narzPk, const Decimal& qty,
                       const Decimal& price = Decimal::fromInt(10));

    void exec(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
};

Decimal dec(const char* text);

} // namespace stelmar::test
