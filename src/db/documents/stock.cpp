/*
 * Computes stock from the document lines themselves, as receipts (PRZYCHOD) minus issues
 * (ROZCHOD), and refreshes the stored stock of tools. The sums can be taken per tool, per lot in a
 * warehouse, or per lot of one tool. recountDocumentStock collects the tools of a document through
 * documentTools and hands them to recountToolStock, so it has to run after the lines were changed,
 * in the same transaction.
 */
#include "db/documents/stock.h"

#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db::documents {

namespace {

Decimal decimalValue(const Statement& st, int column)
{
    return st.isNull(column) ? Decimal::fromInt(0) : st.value(column).value<Decimal>();
}

} // namespace

Decimal toolStock(Transaction& tr, int narzPk)
{
    Statement st(tr, QStringLiteral("SELECT SUM(COALESCE(PRZYCHOD, 0) - COALESCE(ROZCHOD, 0)) FROM WYDP "
                                    "WHERE NARZ_PK = :NARZ_PK"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    // A SUM without GROUP BY returns one row even when no line matches; its value is NULL then,
    // and decimalValue makes it 0.
    return st.next() ? decimalValue(st, 0) : Decimal::fromInt(0);
}

Decimal lotStock(Transaction& tr, int lotPk, int magPk)
{
    // The warehouse is known only to the document header, hence the join to WYD.
    Statement st(tr,
                 QStringLiteral("SELECT SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0)) FROM WYDP P "
                                "JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                                "WHERE P.WYDP_PK_ZAKUP = :LOT AND W.MAG_PK = :MAG_PK"));
    st.bind(QStringLiteral("LOT"), lotPk).bind(QStringLiteral("MAG_PK"), magPk);
    st.execute();
    return st.next() ? decimalValue(st, 0) : Decimal::fromInt(0);
}

QList<stelmar::documents::LotBalance> lotsInStock(Transaction& tr, int narzPk, int magPk)
{
    // GROUP BY and ORDER BY refer to columns by position: 1 is the lot, 4 the latest date. Lines
    // without a lot share one NULL group.
    Statement st(tr, QStringLiteral(
                         "SELECT P.WYDP_PK_ZAKUP + 0, SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0)), "
                         "MIN(P.CENA_ZAKUPU), MAX(W.DATA) FROM WYDP P "
                         "JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                         "WHERE P.NARZ_PK = :NARZ_PK AND W.MAG_PK = :MAG_PK "
                         "GROUP BY 1 "
                         "HAVING SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0)) > 0 "
                         "ORDER BY 4, 1"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk).bind(QStringLiteral("MAG_PK"), magPk);
    st.execute();
    QList<stelmar::documents::LotBalance> lots;
    while (st.next()) {
        stelmar::documents::LotBalance l;
        if (!st.isNull(0))
            l.lot = st.value(0).toInt();
        l.stock = decimalValue(st, 1);
        l.price = decimalValue(st, 2);
        lots.append(l);
    }
    return lots;
}

void recountToolStock(Transaction& tr, const QSet<int>& narzPks)
{
    if (narzPks.isEmpty())
        return;
    QList<int> sorted(narzPks.begin(), narzPks.end());
    std::sort(sorted.begin(), sorted.end()); // one order for every workstation: no deadlock between two saves
    Statement st(tr, QStringLiteral("EXECUTE PROCEDURE PRZELICZ_STAN_NARZ(:NARZ_PK)"));
    for (const int narzPk : sorted) {
        st.bind(QStringLiteral("NARZ_PK"), narzPk);
        st.execute();
    }
}

QSet<int> documentTools(Transaction& tr, int wydPk)
{
    Statement st(tr, QStringLiteral("SELECT DISTINCT NARZ_PK FROM WYDP WHERE WYD_PK = :WYD_PK"));
    st.bind(QStringLiteral("WYD_PK"), wydPk);
    st.execute();
    QSet<int> tools;
    while (st.next())
        tools.insert(st.value(0).toInt());
    return tools;
}

void recountDocumentStock(Transaction& tr, int wydPk, const QSet<int>& removedTools)
{
    // Deleted lines can no longer be found in WYDP, so their tools must be passed in. Tools 4 and
    // 9 on lines with 7 and 9 removed give 4, 7 and 9, each recounted once.
    recountToolStock(tr, documentTools(tr, wydPk) | removedTools);
}

} // namespace stelmar::db::documents
