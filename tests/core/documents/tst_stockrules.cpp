/*
 * Checks the stock arithmetic behind issues and returns on plain values, without a database:
 * splitting an issue over lots, spreading a return over outstanding rows, accepting a returned
 * quantity, counting days and extending the list of years. The two helpers turn short texts into
 * lot balances and allocations back into text, so a table row can state input and result in one
 * line each. Rows come from the _data slots, and Qt Test runs the matching slot once for each of
 * them.
 */
#include "core/documents/stockrules.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::documents;

namespace {

// "lot:stock:price;..." into lot balances; lot 0 means no lot.
QList<LotBalance> lots(const QString& text)
{
    QList<LotBalance> result;
    // Skipping empty parts lets "" stand for an empty lot list, as the "no lots" row needs.
    for (const QString& item : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList f = item.split(':');
        LotBalance l;
        // For 0 the optional stays unset, which is how a balance without a lot is passed on.
        if (f[0].toInt() != 0)
            l.lot = f[0].toInt();
        l.stock = *Decimal::fromString(f[1]);
        l.price = *Decimal::fromString(f[2]);
        result.append(l);
    }
    return result;
}

QString parts(const std::optional<QList<IssuePart>>& p)
{
    // "-" marks a refused allocation, which differs from an allocation with an empty list, shown
    // as "".
    if (!p)
        return QStringLiteral("-");
    QStringList items;
    // Fixed scales, three places for the quantity and two for the price, so expected texts must be
    // written as 5.000 and 2.50. A part without a lot prints as 0, the same sign that lots()
    // reads.
    for (const IssuePart& part : *p)
        items << QString("%1:%2:%3")
                     .arg(part.lot.value_or(0))
                     .arg(part.quantity.toString(3), part.price.toString(2));
    return items.join(';');
}

} // namespace

class TestStockRules : public QObject
{
    Q_OBJECT

private slots:
    void allocation_data()
    {
        QTest::addColumn<QString>("lots");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("expected");
        // Lots are used up in list order, each part keeping the price of its own lot: 5 from lot
        // 10, then 7 - 5 = 2 from lot 20.
        QTest::newRow("7 of 5 + 4: the older lot whole, 2 of the newer") << "10:5:2.50;20:4:3.00"
                                                                         << "7"
                                                                         << "10:5.000:2.50;20:2.000:3.00";
        // A lot that is not needed gets no part at all, rather than one with quantity 0.
        QTest::newRow("exactly the first lot") << "10:5:2.50;20:4:3.00"
                                               << "5"
                                               << "10:5.000:2.50";
        QTest::newRow("whole stock") << "10:5:2.50;20:4:3.00"
                                     << "9"
                                     << "10:5.000:2.50;20:4.000:3.00";
        // All or nothing: 10 exceeds 5 + 4, so no partial allocation of 9 is returned.
        QTest::newRow("one more than the stock: nothing") << "10:5:2.50;20:4:3.00"
                                                          << "10"
                                                          << "-";
        QTest::newRow("empty and overdrawn lots passed over") << "10:0:1;11:-2:1;20:4:3.00"
                                                              << "3"
                                                              << "20:3.000:3.00";
        // Only positive balances make up the stock. Adding -2 to 4 would leave 2 and wrongly
        // refuse the 4 asked for.
        QTest::newRow("overdrawn lot does not reduce the others") << "11:-2:1;20:4:3"
                                                                  << "4"
                                                                  << "20:4.000:3.00";
        // 0.5 comes from the first lot and 1.1 - 0.5 = 0.6 from the second, exact in decimal
        // arithmetic.
        QTest::newRow("fractions") << "10:0.5:1;20:0.75:2"
                                   << "1.1"
                                   << "10:0.500:1.00;20:0.600:2.00";
        QTest::newRow("quantity without lot") << "0:3:4"
                                              << "2"
                                              << "0:2.000:4.00";
        // Nothing to issue gives no allocation, the same result as too little stock.
        QTest::newRow("zero quantity") << "10:5:1"
                                       << "0"
                                       << "-";
        QTest::newRow("no lots") << ""
                                 << "1"
                                 << "-";
    }
    void allocation()
    {
        QFETCH(QString, lots);
        QFETCH(QString, quantity);
        QFETCH(QString, expected);
        // The :: is needed because QFETCH declares a local QString named lots, which hides the
        // helper function.
        QCOMPARE(parts(allocateFromLots(::lots(lots), *Decimal::fromString(quantity))), expected);
    }

    void returnDistribution_data()
    {
        QTest::addColumn<QString>("outstanding");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("left");
        // The result keeps one entry for each outstanding row, in the same order, so an untouched
        // row shows as 0 instead of being dropped.
        QTest::newRow("fits the first row") << "3;2"
                                            << "2"
                                            << "2;0"
                                            << "0";
        // The first row takes its full 3 and the second the remaining 4 - 3 = 1.
        QTest::newRow("spreads") << "3;2"
                                 << "4"
                                 << "3;1"
                                 << "0";
        QTest::newRow("everything") << "3;2"
                                    << "5"
                                    << "3;2"
                                    << "0";
        // No row takes more than it has outstanding: 7 - (3 + 2) = 2 is handed back as left.
        QTest::newRow("more than outstanding") << "3;2"
                                               << "7"
                                               << "3;2"
                                               << "2";
        // With nothing outstanding the whole quantity is left over.
        QTest::newRow("no rows") << ""
                                 << "1"
                                 << ""
                                 << "1";
    }
    void returnDistribution()
    {
        QFETCH(QString, outstanding);
        QFETCH(QString, quantity);
        QFETCH(QString, expected);
        QFETCH(QString, left);
        QList<Decimal> rows;
        for (const QString& s : outstanding.split(';', Qt::SkipEmptyParts))
            rows.append(*Decimal::fromString(s));
        const ReturnDistribution r = distributeReturnQuantity(rows, *Decimal::fromString(quantity));
        QStringList got;
        for (const Decimal& q : r.returning)
            got << q.toString(0);
        QCOMPARE(got.join(';'), expected);
        QCOMPARE(r.left.toString(0), left);
        // complete() must agree with the remainder: true exactly when nothing is left.
        QCOMPARE(r.complete(), left == "0");
    }

    void returnQuantityCheck_data()
    {
        QTest::addColumn<QString>("issued");
        QTest::addColumn<QString>("returned");
        QTest::addColumn<QString>("returning");
        QTest::addColumn<bool>("accepted");
        // The limit is issued minus returned, here 5 - 2 = 3, and the limit itself is still
        // accepted.
        QTest::newRow("all outstanding") << "5"
                                         << "2"
                                         << "3" << true;
        QTest::newRow("nothing") << "5"
                                 << "2"
                                 << "0" << true;
        QTest::newRow("one more") << "5"
                                  << "2"
                                  << "4" << false;
        // Compared without rounding to whole pieces: 3.001 is already more than the 3 outstanding.
        QTest::newRow("fraction more") << "5"
                                       << "2"
                                       << "3.001" << false;
        // A negative quantity is refused although it stays below the limit; zero is the lowest
        // accepted value.
        QTest::newRow("negative") << "5"
                                  << "2"
                                  << "-1" << false;
    }
    void returnQuantityCheck()
    {
        QFETCH(QString, issued);
        QFETCH(QString, returned);
        QFETCH(QString, returning);
        QFETCH(bool, accepted);
        QCOMPARE(returnQuantityAccepted(*Decimal::fromString(issued), *Decimal::fromString(returned),
                                        *Decimal::fromString(returning)),
                 accepted);
    }

    void daysOfUniqueTool()
    {
        // Counts the days between the dates without including both ends: 1 to 11 March gives 10,
        // and the same day gives 0.
        QCOMPARE(uniqueToolDays(QDate(2010, 3, 1), QDate(2010, 3, 11)), std::optional<int>(10));
        QCOMPARE(uniqueToolDays(QDate(2010, 3, 1), QDate(2010, 3, 1)), std::optional<int>(0));
        // The difference is taken between full dates, so the turn of the year counts as a single
        // day.
        QCOMPARE(uniqueToolDays(QDate(2011, 12, 31), QDate(2012, 1, 1)), std::optional<int>(1));
        // Without a first date the result is empty, not 0, which would mean the same day.
        QCOMPARE(uniqueToolDays(std::nullopt, QDate(2010, 3, 11)), std::optional<int>());
    }

    void yearSelectorAfterSave()
    {
        const QStringList years{"2009", "2010"};
        // A year already in the list must not be added twice.
        QCOMPARE(yearsWithSavedDocument(years, 2010), years);
        // A new year goes after the existing ones, keeping the list ascending; an empty list gets
        // it as its single entry.
        QCOMPARE(yearsWithSavedDocument(years, 2011), (QStringList{"2009", "2010", "2011"}));
        QCOMPARE(yearsWithSavedDocument({}, 2011), QStringList{"2011"});
    }
};

// Runs without an application object, which is enough because these tests use no event loop.
QTEST_APPLESS_MAIN(TestStockRules)
#include "tst_stockrules.moc"
