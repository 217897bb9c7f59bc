// The tool picker of the documents screen over one warehouse with value records: one row per tool
// record and purchase lot in stock, in name order; the first screenful (50 rows) is timed.
//
//   lot_picker DATABASE balances|lines [MAG_PK]
//
// balances: the rows from the lot balances the database keeps (procedure PARTIE_MAGAZYNU: the
//           warehouse's tool records in name order, a few index probes per record).
// lines:    the same rows grouped from the lines (WYDP joined with WYD of the warehouse, grouped by
//           tool record and lot, HAVING the sum above 0, ordered by name), as the picker did
//           before the balances existed.
// Prints the rows read, the milliseconds of the query (connection excluded) and a checksum of the
// rows, which must be the same for both (the same rows in the same order). Run it through
// farm-bench to time the whole process: `farm-bench --vs 'lot_picker DB lines' -- lot_picker DB balances`.

#include "core/decimal.h"
#include "db/documents/lotbalances.h"
#include "db/firebird/attachment.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <cstdio>

using namespace stelmar;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: lot_picker DATABASE balances|lines [MAG_PK]\n");
        return 2;
    }
    const int mag = args.size() > 3 ? args[3].toInt() : 1;
    constexpr int kScreenful = 50;
    db::Attachment att = db::Attachment::connect(db::parseConnectionString(args[1]));
    db::Transaction tr(att, db::TransactionOptions{.readOnly = true});
    QCryptographicHash sum(QCryptographicHash::Md5);
    int rows = 0;
    QElapsedTimer timer;
    timer.start();
    if (args[2] == QLatin1String("balances")) {
        for (const auto& r : db::documents::readToolPicker(tr, {.magPk = mag, .limit = kScreenful})) {
            sum.addData(QStringLiteral("%1|%2|%3\n")
                            .arg(r.narzPk)
                            .arg(r.lot.toString(), r.stock.toString(3))
                            .toUtf8());
            ++rows;
        }
    } else {
        db::Statement st(
            tr, QStringLiteral(
                    "SELECT N.NARZ_PK, P.WYDP_PK_ZAKUP, SUM(P.PRZYCHOD - P.ROZCHOD) FROM WYDP P "
                    "JOIN WYD D ON D.WYD_PK = P.WYD_PK JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                    "WHERE D.MAG_PK = :MAG GROUP BY N.NAZWA, N.NARZ_PK, P.WYDP_PK_ZAKUP "
                    "HAVING SUM(P.PRZYCHOD - P.ROZCHOD) > 0 ORDER BY N.NAZWA, N.NARZ_PK, P.WYDP_PK_ZAKUP"));
        st.bind(QStringLiteral("MAG"), mag);
        st.execute();
        while (rows < kScreenful && st.next()) {
            sum.addData(QStringLiteral("%1|%2|%3\n")
                            .arg(st.value(0).toInt())
                            .arg(st.value(1).toString(), st.value(2).value<Decimal>().toString(3))
                            .toUtf8());
            ++rows;
        }
    }
    std::printf("%s: %d rows in %lld ms, checksum %s\n", qPrintable(args[2]), rows,
                qlonglong(timer.elapsed()), sum.result().toHex().left(12).constData());
    return rows > 0 ? 0 : 1;
}
