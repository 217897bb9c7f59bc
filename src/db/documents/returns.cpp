#include "db/documents/returns.h"

#include "core/documents/stockrules.h"
#include "db/documents/documentlines.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db::documents {

namespace {

Decimal dec(const Statement& st, int column)
{
    return st.isNull(column) ? Decimal::fromInt(0) : st.value(column).value<Decimal>();
}

std::optional<int> optionalInt(const Statement& st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<int>(st.value(column).toInt());
}

} // namespace

QList<Place> returnPlaces(Transaction& tr, int kontPk, int magPk)
{
    // "+ 0": the person's documents first (WYD_IDX4), then their lines. Without it, index statistics
    // that were never computed made the optimizer read every line (3.3 s on 2 000 000 lines).
    Statement st(
        tr, QStringLiteral("SELECT DISTINCT W.MIEJSCE_PK FROM WYDP P JOIN WYD W ON P.WYD_PK = W.WYD_PK + 0 "
                           "WHERE W.KONT_PK = :KONT_PK AND W.MAG_PK = :MAG_PK "
                           "AND (W.RODZAJ = 'W' OR W.RODZAJ = 'Z' OR W.RODZAJ = 'Y') "
                           "GROUP BY P.NARZ_PK, W.MIEJSCE_PK "
                           "HAVING SUM(COALESCE(P.PRZYCHOD, 0)) < SUM(COALESCE(P.ROZCHOD, 0))"));
    st.bind(QStringLiteral("KONT_PK"), kontPk).bind(QStringLiteral("MAG_PK"), magPk);
    st.execute();
    QList<int> keys;
    // Documents without a place form a group with a NULL key, which has no name to offer and is
    // skipped.
    while (st.next())
        if (!st.isNull(0))
            keys.append(st.value(0).toInt());
    QList<Place> places;
    // One statement serves every key; it is closed after each name so that it can be bound and
    // executed again.
    Statement name(tr, QStringLiteral("SELECT NAZWA FROM MIEJSCE WHERE MIEJSCE_PK = :ID"));
    for (const int key : keys) {
        name.bind(QStringLiteral("ID"), key);
        name.execute();
        if (name.next())
            places.append(Place{key, name.value(0).toString()});
        name.close();
    }
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return QString::localeAwareCompare(a.name, b.name) < 0; });
    return places;
}

int loadOutstandingLoans(Transaction& tr, int zwrotWydPk, int kontPk, int magPk, std::optional<int> miejscePk)
{
    // The count is taken before the procedure runs, since a second run would add rows next to
    // those whose quantities were already typed. The same statement is executed again afterwards
    // to count what was inserted.
    Statement count(tr, QStringLiteral("SELECT COUNT(*) FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = :ID"));
    count.bind(QStringLiteral("ID"), zwrotWydPk);
    count.execute();
    if (count.next() && count.value(0).toInt() > 0)
        return count.value(0).toInt();
    Statement st(tr,
                 QStringLiteral("EXECUTE PROCEDURE ZWROT(:ZWROT_WYD_PK, :KONT_PK, :MAG_PK, :MIEJSCE_PK)"));
    st.bind(QStringLiteral("ZWROT_WYD_PK"), zwrotWydPk)
        .bind(QStringLiteral("KONT_PK"), kontPk)
        .bind(QStringLiteral("MAG_PK"), magPk)
        .bind(QStringLiteral("MIEJSCE_PK"), miejscePk ? QVariant(*miejscePk) : QVariant());
    st.execute();
    count.execute();
    return count.next() ? count.value(0).toInt() : 0;
}

QList<OutstandingLoan> outstandingLoans(Transaction& tr, int zwrotWydPk)
{
    // The "+ 0" turns the sort key into an expression, so the engine sorts the selected rows and
    // does not walk an index on WYDP_ZWROT_PK. The order stays ascending by key.
    Statement st(tr, QStringLiteral("SELECT WYDP_ZWROT_PK, NARZ_PK, WYDANO, ZWROCONO, ZWRACA, WYDP_PK_ZAKUP, "
                                    "CENA_ZAKUPU, LICZBA_DNI FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = :ID "
                                    "ORDER BY WYDP_ZWROT_PK + 0"));
    st.bind(QStringLiteral("ID"), zwrotWydPk);
    st.execute();
    QList<OutstandingLoan> rows;
    while (st.next()) {
        OutstandingLoan r;
        r.key = st.value(0).toInt();
        r.narzPk = st.value(1).toInt();
        r.wydano = dec(st, 2);
        r.zwrocono = dec(st, 3);
        r.zwraca = dec(st, 4);
        r.lot = optionalInt(st, 5);
        r.cenaZakupu = dec(st, 6);
        r.liczbaDni = optionalInt(st, 7);
        rows.append(r);
    }
    return rows;
}

bool setReturnQuantity(Transaction& tr, int wydpZwrotPk, const Decimal& quantity)
{
    Statement st(tr, QStringLiteral("SELECT WYDANO, ZWROCONO FROM WYDP_ZWROT WHERE WYDP_ZWROT_PK = :ID"));
    st.bind(QStringLiteral("ID"), wydpZwrotPk);
    st.execute();
    // A key without a row is refused in the same way as a quantity that does not fit.
    if (!st.next() || !stelmar::documents::returnQuantityAccepted(dec(st, 0), dec(st, 1), quantity))
        return false;
    st.close();
    Statement set(tr, QStringLiteral("UPDATE WYDP_ZWROT SET ZWRACA = :Q WHERE WYDP_ZWROT_PK = :ID"));
    set.bind(QStringLiteral("Q"), QVariant::fromValue(quantity)).bind(QStringLiteral("ID"), wydpZwrotPk);
    set.execute();
    return true;
}

bool setReturnDays(Transaction& tr, int wydpZwrotPk, std::optional<int> days)
{
    if (days && *days < 0)
        return false;
    Statement set(tr, QStringLiteral("UPDATE WYDP_ZWROT SET LICZBA_DNI = :DNI WHERE WYDP_ZWROT_PK = :ID"));
    set.bind(QStringLiteral("DNI"), days ? QVariant(*days) : QVariant())
        .bind(QStringLiteral("ID"), wydpZwrotPk);
    set.execute();
    return true;
}

void returnEverything(Transaction& tr, int zwrotWydPk)
{
    Statement st(tr,
                 QStringLiteral("UPDATE WYDP_ZWROT SET ZWRACA = COALESCE(WYDANO, 0) - COALESCE(ZWROCONO, 0) "
                                "WHERE ZWROT_WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), zwrotWydPk);
    st.execute();
    // Every row of a unique tool gets its days, not only the rows the cursor entered.
    Statement date(tr, QStringLiteral("SELECT DATA FROM WYD WHERE WYD_PK = :ID"));
    date.bind(QStringLiteral("ID"), zwrotWydPk);
    date.execute();
    const QDate returnDate = date.next() ? date.value(0).toDate() : QDate();
    date.close();
    if (!returnDate.isValid())
        return;
    for (const OutstandingLoan& r : outstandingLoans(tr, zwrotWydPk))
        applyUniqueToolDays(tr, r.key, returnDate);
}

void discardOutstandingLoans(Transaction& tr, int zwrotWydPk)
{
    Statement st(tr, QStringLiteral("DELETE FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = :ID"));
    st.bind(QStringLiteral("ID"), zwrotWydPk);
    st.execute();
}

bool distributeReturnQuantity(Transaction& tr, int zwrotWydPk, int narzPk, const Decimal& quantity)
{
    // The two lists run in parallel: index i of the shares computed below belongs to keys[i], so
    // both are filled in the same grid order.
    QList<int> keys;
    QList<Decimal> outstanding;
    for (const OutstandingLoan& r : outstandingLoans(tr, zwrotWydPk))
        if (r.narzPk == narzPk) {
            keys.append(r.key);
            outstanding.append(r.outstanding());
        }
    const auto d = stelmar::documents::distributeReturnQuantity(outstanding, quantity);
    Statement set(tr, QStringLiteral("UPDATE WYDP_ZWROT SET ZWRACA = :Q WHERE WYDP_ZWROT_PK = :ID"));
    // Each row of the tool is written, so earlier quantities are replaced. With 2 and 3
    // outstanding, a quantity of 4 gives 2 and 2; a quantity of 6 gives 2 and 3, and the result is
    // false because 1 is left over.
    for (int i = 0; i < keys.size(); ++i) {
        set.bind(QStringLiteral("Q"), QVariant::fromValue(d.returning.at(i)))
            .bind(QStringLiteral("ID"), keys.at(i));
        set.execute();
    }
    return d.complete();
}

std::optional<int> uniqueToolDays(Transaction& tr, int narzPk, const QDate& returnDate)
{
    // The subquery yields NULL for a tool that has no issue or rental line, which the test of
    // column 1 below turns into "no value".
    Statement st(tr, QStringLiteral("SELECT N.UNIKATOWE, (SELECT MAX(W.DATA) FROM WYDP P "
                                    "JOIN WYD W ON W.WYD_PK = P.WYD_PK WHERE P.NARZ_PK = N.NARZ_PK "
                                    "AND W.RODZAJ IN ('W', 'Y')) FROM NARZ N WHERE N.NARZ_PK = :NARZ_PK"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    if (!st.next() || st.value(0).toString() != QLatin1String("T") || st.isNull(1))
        return std::nullopt;
    return stelmar::documents::uniqueToolDays(st.value(1).toDate(), returnDate);
}

std::optional<int> applyUniqueToolDays(Transaction& tr, int wydpZwrotPk, const QDate& returnDate)
{
    Statement row(tr, QStringLiteral("SELECT NARZ_PK FROM WYDP_ZWROT WHERE WYDP_ZWROT_PK = :ID"));
    row.bind(QStringLiteral("ID"), wydpZwrotPk);
    row.execute();
    if (!row.next() || row.isNull(0))
        return std::nullopt;
    const int narzPk = row.value(0).toInt();
    row.close();
    const auto days = uniqueToolDays(tr, narzPk, returnDate);
    // Without a number of days LICZBA_DNI keeps what it held.
    if (days) {
        Statement set(tr,
                      QStringLiteral("UPDATE WYDP_ZWROT SET LICZBA_DNI = :DNI WHERE WYDP_ZWROT_PK = :ID"));
        set.bind(QStringLiteral("DNI"), *days).bind(QStringLiteral("ID"), wydpZwrotPk);
        set.execute();
    }
    return days;
}

int turnReturnRowsIntoLines(Transaction& tr, int zwrotWydPk)
{
    const QList<OutstandingLoan> rows = outstandingLoans(tr, zwrotWydPk);
    for (const OutstandingLoan& r : rows)
        if (!r.zwraca.isZero() && !stelmar::documents::returnQuantityAccepted(r.wydano, r.zwrocono, r.zwraca))
            throw stelmar::documents::DocumentRefused(QString::fromUtf8(stelmar::documents::kReturnTooMuch));
    // The rows were loaded for a party and place: what the return's own party holds there now
    // must cover each row (a return switched to another party cannot return the first one's tools).
    Statement held(
        tr, QStringLiteral("SELECT SUM(COALESCE(P.ROZCHOD, 0)) - SUM(COALESCE(P.PRZYCHOD, 0)) FROM WYDP P "
                           "JOIN WYD W ON W.WYD_PK = P.WYD_PK JOIN WYD Z ON Z.WYD_PK = :ID "
                           "WHERE P.NARZ_PK = :N AND P.WYDP_PK_ZAKUP IS NOT DISTINCT FROM :L "
                           "AND W.KONT_PK = Z.KONT_PK AND W.MAG_PK = Z.MAG_PK "
                           "AND W.MIEJSCE_PK IS NOT DISTINCT FROM Z.MIEJSCE_PK "
                           "AND W.RODZAJ IN ('W', 'Z', 'Y') AND W.WYD_PK <> Z.WYD_PK"));
    for (const OutstandingLoan& r : rows) {
        if (r.zwraca.isZero())
            continue;
        held.bind(QStringLiteral("ID"), zwrotWydPk)
            .bind(QStringLiteral("N"), r.narzPk)
            .bind(QStringLiteral("L"), r.lot ? QVariant(*r.lot) : QVariant());
        held.execute();
        const Decimal out = held.next() && !held.isNull(0) ? held.value(0).value<Decimal>() : Decimal();
        held.close();
        if (out < r.zwraca)
            throw stelmar::documents::DocumentRefused(QString::fromUtf8(stelmar::documents::kReturnTooMuch));
    }
    int added = 0;
    for (const OutstandingLoan& r : rows) {
        if (r.zwraca.isZero())
            continue;
        NewLine l;
        l.wydPk = zwrotWydPk;
        l.narzPk = r.narzPk;
        l.przychod = r.zwraca;
        l.cenaZakupu = r.cenaZakupu;
        l.lot = r.lot;
        l.liczbaDni = r.liczbaDni;
        insertLine(tr, l);
        ++added;
    }
    Statement del(tr, QStringLiteral("DELETE FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = :ID"));
    del.bind(QStringLiteral("ID"), zwrotWydPk);
    del.execute();
    return added;
}

} // namespace stelmar::db::documents
