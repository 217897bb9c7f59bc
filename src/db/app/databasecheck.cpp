#include "db/app/databasecheck.h"

#include "core/decimal.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/schemaextension.h"

#include <QHash>
#include <QPair>

namespace stelmar::db {

namespace {

QString number(const Statement& st, int column)
{
    return st.isNull(column) ? QStringLiteral("0") : st.value(column).value<Decimal>().toString(3);
}

QString keyText(const Statement& st, int column)
{
    return st.isNull(column) ? QStringLiteral("brak") : st.value(column).toString();
}

} // namespace

void checkCardStock(Transaction& tr, QStringList& out)
{
    Statement st(
        tr, QStringLiteral(
                "SELECT N.NARZ_PK, N.STAN_AKT, S.SUMA FROM NARZ N "
                "LEFT JOIN (SELECT P.NARZ_PK, SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0)) SUMA "
                "FROM WYDP P GROUP BY P.NARZ_PK) S ON S.NARZ_PK = N.NARZ_PK "
                "WHERE COALESCE(N.STAN_AKT, 0) <> COALESCE(S.SUMA, 0) ORDER BY N.NARZ_PK"));
    st.execute();
    while (st.next())
        out << QStringLiteral("Kartoteka %1: STAN_AKT %2, suma pozycji %3")
                   .arg(st.value(0).toString(), number(st, 1), number(st, 2));
}

void checkLotBalances(Transaction& tr, QStringList& out)
{
    if (schemaExtensionVersion(tr) < 1)
        return;
    // (tool record, lot) -> (sum of the lines, balance); a lot key of -1 stands for "no lot"
    // (keys are positive).
    using Key = QPair<int, qint64>;
    QHash<Key, QPair<Decimal, Decimal>> sums;
    {
        Statement st(tr, QStringLiteral("SELECT P.NARZ_PK, COALESCE(P.WYDP_PK_ZAKUP, -1), "
                                        "SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0)) FROM WYDP P "
                                        "GROUP BY 1, 2 PLAN SORT (P NATURAL)"));
        st.execute();
        while (st.next())
            sums[Key(st.value(0).toInt(), st.value(1).toLongLong())].first = st.value(2).value<Decimal>();
    }
    {
        Statement st(tr, QStringLiteral("SELECT S.NARZ_PK, COALESCE(S.WYDP_PK_ZAKUP, -1), SUM(S.ILOSC) "
                                        "FROM NARZ_PARTIE_STAN S GROUP BY 1, 2"));
        st.execute();
        while (st.next())
            sums[Key(st.value(0).toInt(), st.value(1).toLongLong())].second = st.value(2).value<Decimal>();
    }
    QList<Key> keys = sums.keys();
    std::sort(keys.begin(), keys.end());
    for (const Key& k : keys) {
        const auto& [lines, balance] = sums.value(k);
        if (lines != balance)
            out << QStringLiteral("Partia %1 kartoteki %2: stan partii %3, suma pozycji partii %4")
                       .arg(k.second < 0 ? QStringLiteral("(bez partii)") : QString::number(k.second))
                       .arg(k.first)
                       .arg(balance.toString(3), lines.toString(3));
    }
}

void checkLotOwners(Transaction& tr, QStringList& out)
{
    Statement st(tr,
                 QStringLiteral(
                     "SELECT P.WYDP_PK, P.WYDP_PK_ZAKUP, L.WYDP_PK, P.NARZ_PK, L.NARZ_PK FROM WYDP P "
                     "LEFT JOIN WYDP L ON L.WYDP_PK = P.WYDP_PK_ZAKUP "
                     "LEFT JOIN NARZ A ON A.NARZ_PK = P.NARZ_PK "
                     "LEFT JOIN NARZ B ON B.NARZ_PK = L.NARZ_PK "
                     "WHERE P.WYDP_PK_ZAKUP IS NOT NULL AND (L.WYDP_PK IS NULL OR "
                     "COALESCE(A.NARZPRZ_PK, A.NARZ_PK) IS DISTINCT FROM COALESCE(B.NARZPRZ_PK, B.NARZ_PK)) "
                     "ORDER BY P.WYDP_PK"));
    st.execute();
    while (st.next()) {
        if (st.isNull(2))
            out << QStringLiteral("Pozycja %1: partia %2 nie istnieje")
                       .arg(st.value(0).toString(), st.value(1).toString());
        else
            out << QStringLiteral(
                       "Pozycja %1 (kartoteka %2): partia %3 należy do innego narzędzia (kartoteka %4)")
                       .arg(st.value(0).toString(), st.value(3).toString(), st.value(1).toString(),
                            st.value(4).toString());
    }
}

void checkTransfers(Transaction& tr, QStringList& out)
{
    // MM+ lines: the line mirrored must be a line of the MM- the MM+ belongs to, of the same tool,
    // lot and quantity.
    Statement plus(
        tr,
        QStringLiteral("SELECT R.WYDP_PK, R.WYD_PK, R.WYDP_LINK_PK, S.WYDP_PK, S.WYD_PK, D.WYD_LINK_PK, "
                       "COALESCE(R.PRZYCHOD, 0) - COALESCE(R.ROZCHOD, 0), "
                       "COALESCE(S.PRZYCHOD, 0) + COALESCE(S.ROZCHOD, 0), "
                       "CASE WHEN R.WYDP_PK_ZAKUP IS NOT DISTINCT FROM S.WYDP_PK_ZAKUP THEN 1 ELSE 0 END, "
                       "CASE WHEN COALESCE(NR.NARZPRZ_PK, NR.NARZ_PK) IS NOT DISTINCT FROM "
                       "COALESCE(NS.NARZPRZ_PK, NS.NARZ_PK) THEN 1 ELSE 0 END "
                       "FROM WYD D JOIN WYDP R ON R.WYD_PK = D.WYD_PK "
                       "LEFT JOIN WYDP S ON S.WYDP_PK = R.WYDP_LINK_PK "
                       "LEFT JOIN NARZ NR ON NR.NARZ_PK = R.NARZ_PK "
                       "LEFT JOIN NARZ NS ON NS.NARZ_PK = S.NARZ_PK "
                       "WHERE D.RODZAJ = 'MM+' ORDER BY R.WYDP_PK"));
    plus.execute();
    while (plus.next()) {
        const QString line = plus.value(0).toString();
        const QString doc = plus.value(1).toString();
        if (plus.isNull(2)) {
            out << QStringLiteral("Pozycja %1 dokumentu MM+ %2: nie odzwierciedla żadnej pozycji MM-")
                       .arg(line, doc);
            continue;
        }
        if (plus.isNull(3)) {
            out << QStringLiteral("Pozycja %1 dokumentu MM+ %2: brak pozycji MM- %3, którą odzwierciedla")
                       .arg(line, doc, plus.value(2).toString());
            continue;
        }
        QStringList faults;
        if (plus.isNull(5) || plus.value(4).toInt() != plus.value(5).toInt())
            faults << QStringLiteral("pozycja %1 należy do innego dokumentu (%2) niż MM- tego MM+ (%3)")
                          .arg(plus.value(3).toString(), plus.value(4).toString(), keyText(plus, 5));
        if (plus.value(6).value<Decimal>() != plus.value(7).value<Decimal>())
            faults << QStringLiteral("ilość %1, a na pozycji MM- %2")
                          .arg(plus.value(6).value<Decimal>().toString(3),
                               plus.value(7).value<Decimal>().toString(3));
        if (plus.value(8).toInt() != 1)
            faults << QStringLiteral("inna partia niż na pozycji MM-");
        if (plus.value(9).toInt() != 1)
            faults << QStringLiteral("inne narzędzie niż na pozycji MM-");
        if (!faults.isEmpty())
            out << QStringLiteral("Pozycja %1 dokumentu MM+ %2: %3")
                       .arg(line, doc, faults.join(QStringLiteral("; ")));
    }
    // MM- lines of a transfer that has its MM+: mirrored exactly once there.
    Statement minus(
        tr,
        QStringLiteral("SELECT S.WYDP_PK, S.WYD_PK, T.WYD_PK, COUNT(R.WYDP_PK) "
                       "FROM WYD D JOIN WYDP S ON S.WYD_PK = D.WYD_PK "
                       "JOIN WYD T ON T.WYD_PK = D.WYD_LINK_PK AND T.RODZAJ = 'MM+' "
                       "LEFT JOIN WYDP R ON R.WYD_PK = T.WYD_PK AND R.WYDP_LINK_PK = S.WYDP_PK "
                       "WHERE D.RODZAJ = 'MM-' GROUP BY 1, 2, 3 HAVING COUNT(R.WYDP_PK) <> 1 ORDER BY 1"));
    minus.execute();
    while (minus.next())
        out << QStringLiteral("Pozycja %1 dokumentu MM- %2: odzwierciedlona %3 razy w dokumencie MM+ %4")
                   .arg(minus.value(0).toString(), minus.value(1).toString(), minus.value(3).toString(),
                        minus.value(2).toString());
}

void checkDocumentNumbers(Transaction& tr, QStringList& out)
{
    Statement st(
        tr, QStringLiteral("SELECT W.MAG_PK, W.RODZAJ, W.ROK, W.DOKUMENT, COUNT(*), LIST(W.WYD_PK, ', ') "
                           "FROM WYD W WHERE W.DOKUMENT IS NOT NULL AND W.NR_DAWNY IS DISTINCT FROM 'T' "
                           "GROUP BY 1, 2, 3, 4 HAVING COUNT(*) > 1 ORDER BY 1, 2, 3, 4"));
    st.execute();
    while (st.next())
        out << QStringLiteral("Numer %1 serii %2 roku %3 magazynu %4 nadany %5 razy (dokumenty %6)")
                   .arg(st.value(3).toString(), st.value(1).toString().trimmed(), st.value(2).toString(),
                        st.value(0).toString(), st.value(4).toString(), st.value(5).toString());
}

void checkNegativeStock(Transaction& tr, QStringList& out)
{
    if (schemaExtensionVersion(tr) < 1)
        return;
    {
        Statement setting(tr,
                          QStringLiteral("SELECT FIRST 1 WYDAJ_PONIZEJ_STANOW FROM FIRMY ORDER BY FIRMY_PK"));
        setting.execute();
        if (setting.next() && setting.value(0).toString().trimmed() == u"T")
            return;
    }
    Statement st(tr, QStringLiteral("SELECT S.NARZ_PK, SUM(S.ILOSC) FROM NARZ_PARTIE_STAN S GROUP BY 1 "
                                    "HAVING SUM(S.ILOSC) < 0"));
    st.execute();
    while (st.next())
        out << QStringLiteral(
                   "Kartoteka %1: stan %2 poniżej zera, choć wydawanie poniżej stanów jest wyłączone")
                   .arg(st.value(0).toString(), number(st, 1));
}

QStringList checkDatabase(Transaction& tr)
{
    QStringList out;
    checkCardStock(tr, out);
    checkLotBalances(tr, out);
    checkLotOwners(tr, out);
    checkTransfers(tr, out);
    checkDocumentNumbers(tr, out);
    checkNegativeStock(tr, out);
    return out;
}

} // namespace stelmar::db
