#include "db/documents/stock.h"

#include "db/documents/lotbalances.h"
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
    // A tool record belongs to one warehouse: another warehouse's record has no stock here.
    Statement owner(tr, QStringLiteral("SELECT 1 FROM NARZ WHERE NARZ_PK = :NARZ_PK AND MAG_PK = :MAG_PK"));
    owner.bind(QStringLiteral("NARZ_PK"), narzPk).bind(QStringLiteral("MAG_PK"), magPk);
    owner.execute();
    if (!owner.next())
        return {};
    owner.close();
    // The balances the line triggers keep (PARTIE_NARZ), each lot at its receipt line's price as
    // the tool picker shows it, ordered by the date of the lot's latest document.
    QList<stelmar::documents::LotBalance> lots;
    for (const LotRow& r : readToolLots(tr, narzPk, false)) {
        stelmar::documents::LotBalance l;
        if (!r.lot.isNull())
            l.lot = r.lot.toInt();
        l.stock = r.stock;
        l.price = r.price;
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

void recountDeletedLinesAtCommit(Transaction& tr)
{
    Statement st(tr, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', "
                                    "'STELMAR_STAN_PRZY_ZATWIERDZENIU', 'T') FROM RDB$DATABASE"));
    st.execute();
    st.next();
    st.close();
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
