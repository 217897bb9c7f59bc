/*
 * Answers stock questions from stored balances instead of document lines. Picker rows and the lots
 * of one tool come from the procedures PARTIE_MAGAZYNU and PARTIE_NARZ, single balances from sums
 * over NARZ_PARTIE_STAN. Each function runs one statement in the caller's transaction and writes
 * nothing. NULL amounts pass through decimalOf, so a caller gets a default Decimal for them.
 */
#include "db/documents/lotbalances.h"

#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <algorithm>

namespace stelmar::db::documents {

namespace {

Decimal decimalOf(const Statement& st, int column)
{
    return st.isNull(column) ? Decimal() : st.value(column).value<Decimal>();
}

} // namespace

QList<PickerRow> readToolPicker(Transaction& tr, const PickerQuery& query)
{
    Statement st(
        tr, QStringLiteral("SELECT NARZ_PK, WYDP_PK_ZAKUP, STAN, CENA, NAZWA, INDEKS, BARCODE, OPIS, JM, "
                           "UNIKATOWE, SKLADANE FROM PARTIE_MAGAZYNU(:MAG, :W, :Z, :OD)"));
    // An empty start name is bound as NULL, not as an empty string.
    st.bind(QStringLiteral("MAG"), query.magPk)
        .bind(QStringLiteral("W"), query.valueRecords ? QStringLiteral("T") : QStringLiteral("N"))
        .bind(QStringLiteral("Z"), query.includeZero ? QStringLiteral("T") : QStringLiteral("N"))
        .bind(QStringLiteral("OD"), query.fromName.isEmpty() ? QVariant() : QVariant(query.fromName));
    st.execute();
    QList<PickerRow> rows;
    // The limit is tested before next(), so with a limit of 50 no 51st row is fetched.
    while (rows.size() < query.limit && st.next()) {
        PickerRow r;
        r.narzPk = st.value(0).toInt();
        r.lot = st.value(1);
        r.stock = decimalOf(st, 2);
        r.price = decimalOf(st, 3);
        r.nazwa = st.value(4).toString();
        r.indeks = st.value(5).toString();
        r.barcode = st.value(6).toString();
        r.opis = st.value(7).toString();
        r.jm = st.value(8).toString();
        r.unikatowe = st.value(9).toString() == u"T";
        r.skladane = st.value(10).toString() == u"T";
        rows << r;
    }
    st.close();
    return rows;
}

QList<LotRow> readToolLots(Transaction& tr, int narzPk, bool includeZero)
{
    Statement st(tr,
                 QStringLiteral("SELECT WYDP_PK_ZAKUP, STAN, CENA, DATA_OSTATNIA FROM PARTIE_NARZ(:N, :Z)"));
    st.bind(QStringLiteral("N"), narzPk)
        .bind(QStringLiteral("Z"), includeZero ? QStringLiteral("T") : QStringLiteral("N"));
    st.execute();
    QList<LotRow> rows;
    while (st.next())
        rows << LotRow{st.value(0), decimalOf(st, 1), decimalOf(st, 2), st.value(3).toDate()};
    // Dates can tie, and then the key decides: lots 12 and 7 of the same day come out as 7, 12. A
    // null lot converts to 0 and so precedes positive keys of that day.
    std::stable_sort(rows.begin(), rows.end(), [](const LotRow& a, const LotRow& b) {
        if (a.latestDocument != b.latestDocument)
            return a.latestDocument < b.latestDocument; // an invalid date (none) sorts first
        return a.lot.toLongLong() < b.lot.toLongLong();
    });
    return rows;
}

Decimal lotBalance(Transaction& tr, int narzPk, const QVariant& lot)
{
    // IS NOT DISTINCT FROM treats two NULLs as equal; with "=" a null lot would match no row.
    Statement st(tr, QStringLiteral("SELECT SUM(ILOSC) FROM NARZ_PARTIE_STAN WHERE NARZ_PK = :N AND "
                                    "WYDP_PK_ZAKUP IS NOT DISTINCT FROM :L"));
    st.bind(QStringLiteral("N"), narzPk).bind(QStringLiteral("L"), lot);
    st.execute();
    return st.next() ? decimalOf(st, 0) : Decimal();
}

Decimal toolBalance(Transaction& tr, int narzPk)
{
    Statement st(tr, QStringLiteral("SELECT SUM(ILOSC) FROM NARZ_PARTIE_STAN WHERE NARZ_PK = :N"));
    st.bind(QStringLiteral("N"), narzPk);
    st.execute();
    return st.next() ? decimalOf(st, 0) : Decimal();
}

} // namespace stelmar::db::documents
