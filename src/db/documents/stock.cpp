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
    // The balance table the line triggers keep (a handful of rows per lot), not the lines.
    Statement st(tr, QStringLiteral("SELECT SUM(ILOSC) FROM NARZ_PARTIE_STAN WHERE NARZ_PK = :NARZ_PK"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    return st.next() ? decimalValue(st, 0) : Decimal::fromInt(0);
}

Decimal lotStock(Transaction& tr, int lotPk, int magPk)
{
    // A balance belongs to a tool record, and a record to one warehouse.
    Statement st(tr, QStringLiteral("SELECT SUM(S.ILOSC) FROM NARZ_PARTIE_STAN S "
                                    "JOIN NARZ N ON N.NARZ_PK = S.NARZ_PK "
                                    "WHERE S.WYDP_PK_ZAKUP = :LOT AND N.MAG_PK = :MAG_PK"));
    st.bind(QStringLiteral("LOT"), lotPk).bind(QStringLiteral("MAG_PK"), magPk);
    st.execute();
    return st.next() ? decimalValue(st, 0) : Decimal::fromInt(0);
}

QList<stelmar::documents::LotBalance> lotsInStock(Transaction& tr, int narzPk, int magPk)
{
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
    // The sum comes from the balance table first; the card is written (and locked) by the update
    // alone, and only when its stock differs.
    Statement sum(
        tr, QStringLiteral("SELECT COALESCE(SUM(ILOSC), 0) FROM NARZ_PARTIE_STAN WHERE NARZ_PK = :NARZ_PK"));
    Statement update(tr, QStringLiteral("UPDATE NARZ SET STAN_AKT = :STAN WHERE NARZ_PK = :NARZ_PK "
                                        "AND STAN_AKT IS DISTINCT FROM :STAN"));
    for (const int narzPk : sorted) {
        sum.bind(QStringLiteral("NARZ_PK"), narzPk);
        sum.execute();
        const Decimal stock = sum.next() ? decimalValue(sum, 0) : Decimal::fromInt(0);
        sum.close();
        update.bind(QStringLiteral("STAN"), QVariant::fromValue(stock))
            .bind(QStringLiteral("NARZ_PK"), narzPk);
        update.execute();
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
    recountToolStock(tr, documentTools(tr, wydPk) | removedTools);
}

} // namespace stelmar::db::documents
