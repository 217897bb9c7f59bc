#include "db/app/databasecheck.h"

#include "core/decimal.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/inspections/inspections.h"
#include "db/schema/schema.h"
#include "db/schema/schemaextension.h"

#include <QHash>
#include <QPair>

namespace stelmar::db {

namespace {

// A NULL key becomes "brak" (none), so the message does not end in empty brackets when an MM+ has
// no linked document.
QString keyText(const Statement& st, int column)
{
    return st.isNull(column) ? QStringLiteral("brak") : st.value(column).toString();
}

} // namespace

namespace {

// (tool record, lot) -> the sum of its lines' PRZYCHOD - ROZCHOD; a lot key of -1 stands for "no
// lot" (keys are positive).
using LotKey = QPair<int, qint64>;
using LineSums = QHash<LotKey, Decimal>;

// One pass over the lines: a natural scan grouped by a sort (PLAN SORT (P NATURAL)). Walking an
// index of WYDP in order instead reads the lines in the index's order, one random page each, which
// on 2 000 000 lines took 9.8 s against about 2 s for this pass.
LineSums groupLines(Transaction& tr)
{
    LineSums sums;
    Statement st(tr, QStringLiteral("SELECT P.NARZ_PK, COALESCE(P.WYDP_PK_ZAKUP, -1), "
                                    "SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, 0)) FROM WYDP P "
                                    "GROUP BY 1, 2 PLAN SORT (P NATURAL)"));
    st.execute();
    while (st.next())
        sums.insert(LotKey(st.value(0).toInt(), st.value(1).toLongLong()), st.value(2).value<Decimal>());
    return sums;
}

void checkCardStock(Transaction& tr, const LineSums& lines, QStringList& out)
{
    QHash<int, Decimal> cards;
    for (auto it = lines.begin(); it != lines.end(); ++it)
        cards[it.key().first] += it.value();
    // The cards read naturally and compared here (a card without lines must hold 0).
    Statement st(tr, QStringLiteral("SELECT N.NARZ_PK, N.STAN_AKT FROM NARZ N"));
    st.execute();
    QList<QPair<int, QString>> faults;
    while (st.next()) {
        const int narzPk = st.value(0).toInt();
        const Decimal stored = st.isNull(1) ? Decimal::fromInt(0) : st.value(1).value<Decimal>();
        const auto sum = cards.constFind(narzPk);
        if (stored != (sum == cards.constEnd() ? Decimal::fromInt(0) : sum.value()))
            faults.append(
                {narzPk,
                 QStringLiteral("Kartoteka %1: STAN_AKT %2, suma pozycji %3")
                     .arg(QString::number(narzPk), st.isNull(1) ? QStringLiteral("0") : stored.toString(3),
                          sum == cards.constEnd() ? QStringLiteral("0") : sum.value().toString(3))});
    }
    std::sort(faults.begin(), faults.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : faults)
        out << f.second;
}

void checkLotBalances(Transaction& tr, const LineSums& lines, QStringList& out)
{
    if (schemaExtensionVersion(tr) < 1)
        return;
    // (tool record, lot) -> (sum of the lines, balance)
    QHash<LotKey, QPair<Decimal, Decimal>> sums;
    for (auto it = lines.begin(); it != lines.end(); ++it)
        sums[it.key()].first = it.value();
    {
        Statement st(tr, QStringLiteral("SELECT S.NARZ_PK, COALESCE(S.WYDP_PK_ZAKUP, -1), SUM(S.ILOSC) "
                                        "FROM NARZ_PARTIE_STAN S GROUP BY 1, 2 PLAN SORT (S NATURAL)"));
        st.execute();
        while (st.next())
            sums[LotKey(st.value(0).toInt(), st.value(1).toLongLong())].second = st.value(2).value<Decimal>();
    }
    QList<LotKey> keys = sums.keys();
    std::sort(keys.begin(), keys.end());
    for (const LotKey& k : keys) {
        const auto& [lineSum, balance] = sums.value(k);
        if (lineSum != balance)
            out << QStringLiteral("Partia %1 kartoteki %2: stan partii %3, suma pozycji partii %4")
                       .arg(k.second < 0 ? QStringLiteral("(bez partii)") : QString::number(k.second))
                       .arg(k.first)
                       .arg(balance.toString(3), lineSum.toString(3));
    }
}

} // namespace

void checkCardStock(Transaction& tr, QStringList& out)
{
    checkCardStock(tr, groupLines(tr), out);
}

void checkLotBalances(Transaction& tr, QStringList& out)
{
    if (schemaExtensionVersion(tr) < 1)
        return;
    checkLotBalances(tr, groupLines(tr), out);
}

void checkLotOwners(Transaction& tr, QStringList& out)
{
    // A natural scan of the lines with their lot line by primary key; the cards are looked up only
    // for a line whose lot line belongs to another card (the same card needs no look-up). Ordered
    // by the key only after the few rows are found (+ 0): ordering by WYDP_PK made the engine walk
    // every line through the primary key with two card look-ups each (20.6 s on 2 000 000 lines,
    // against about 5 s).
    Statement st(
        tr, QStringLiteral(
                "SELECT P.WYDP_PK, P.WYDP_PK_ZAKUP, L.WYDP_PK, P.NARZ_PK, L.NARZ_PK FROM WYDP P "
                "LEFT JOIN WYDP L ON L.WYDP_PK = P.WYDP_PK_ZAKUP "
                "WHERE P.WYDP_PK_ZAKUP IS NOT NULL AND (L.WYDP_PK IS NULL OR (L.NARZ_PK <> P.NARZ_PK AND "
                "(SELECT COALESCE(A.NARZPRZ_PK, A.NARZ_PK) FROM NARZ A WHERE A.NARZ_PK = P.NARZ_PK) "
                "IS DISTINCT FROM "
                "(SELECT COALESCE(B.NARZPRZ_PK, B.NARZ_PK) FROM NARZ B WHERE B.NARZ_PK = L.NARZ_PK))) "
                "ORDER BY P.WYDP_PK + 0"));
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

// Looks at transfers from both ends, because neither query is enough alone. The first judges each
// MM+ line by the line it points to, so it cannot notice an MM- line nobody points to, or two MM+
// lines that are each correct but mirror the same one. The second counts the mirrors of each MM-
// line and finds both.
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
        // The two cases without a mirrored line end with continue, since the comparisons further
        // down would only add follow-on faults against NULL columns.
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
        // From here the faults are independent of each other, so they are collected and one line
        // gives a single message naming them all.
        QStringList faults;
        if (plus.isNull(5) || plus.value(4).toInt() != plus.value(5).toInt())
            faults << QStringLiteral("pozycja %1 należy do innego dokumentu (%2) niż MM- tego MM+ (%3)")
                          .arg(plus.value(3).toString(), plus.value(4).toString(), keyText(plus, 5));
        // The MM+ side is receipt minus issue, the MM- side receipt plus issue: PRZYCHOD 5 against
        // ROZCHOD 5 compares 5 with 5, while an MM+ line booked as ROZCHOD 5 gives -5 and is
        // reported.
        if (plus.value(6).value<Decimal>() != plus.value(7).value<Decimal>())
            faults << QStringLiteral("ilość %1, a na pozycji MM- %2")
                          .arg(plus.value(6).value<Decimal>().toString(3),
                               plus.value(7).value<Decimal>().toString(3));
        // Compared in SQL with IS NOT DISTINCT FROM, so two lines that both have no lot agree.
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
    // COUNT(R.WYDP_PK) ignores the NULL of an unmatched LEFT JOIN row, so an unmirrored line
    // counts 0 where COUNT(*) would give 1. The inner join to T leaves out an MM- whose link leads
    // to no MM+.
    minus.execute();
    while (minus.next())
        out << QStringLiteral("Pozycja %1 dokumentu MM- %2: odzwierciedlona %3 razy w dokumencie MM+ %4")
                   .arg(minus.value(0).toString(), minus.value(1).toString(), minus.value(3).toString(),
                        minus.value(2).toString());
}

void checkDocumentNumbers(Transaction& tr, QStringList& out)
{
    // IS DISTINCT FROM keeps documents whose NR_DAWNY is NULL, which <> would drop. Number 15
    // given to documents 101 and 230 of one series yields a single row, with LIST naming both.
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
                   .arg(st.value(0).toString(), st.value(1).value<Decimal>().toString(3));
}

void requireCheckableSchema(Transaction& tr)
{
    const int version = requireSupportedSchema(tr);
    if (version < kSchemaVersion)
        throw DbError(
            QStringLiteral("Baza danych jest w wersji %1, a sprawdzenie wymaga wersji %2. Najpierw "
                           "zaktualizuj bazę (stelmar-admin upgrade BAZA albo uruchom program Stelmar), "
                           "potem sprawdź ją ponownie.")
                .arg(version)
                .arg(kSchemaVersion));
}

void checkNegativeLots(Transaction& tr, QStringList& out)
{
    if (schemaExtensionVersion(tr) < 1)
        return;
    {
        // Only where issuing below stock is forbidden and stock is kept per purchase lot (without
        // value records an issue takes no lot, so a lot's own balance says nothing).
        Statement setting(tr,
                          QStringLiteral("SELECT FIRST 1 WYDAJ_PONIZEJ_STANOW, EWIDENCAJA_WARTOSCIOWA FROM "
                                         "FIRMY ORDER BY FIRMY_PK"));
        setting.execute();
        if (!setting.next() || setting.value(0).toString().trimmed() == u"T" ||
            setting.value(1).toString().trimmed() != u"T")
            return;
    }
    Statement st(tr, QStringLiteral("SELECT S.NARZ_PK, S.WYDP_PK_ZAKUP, SUM(S.ILOSC) FROM NARZ_PARTIE_STAN S "
                                    "GROUP BY 1, 2 HAVING SUM(S.ILOSC) < 0 ORDER BY 1, 2"));
    st.execute();
    while (st.next())
        out << QStringLiteral("Kartoteka %1, partia %2: stan %3 poniżej zera, choć wydawanie poniżej stanów "
                              "jest wyłączone")
                   .arg(st.value(0).toString(), keyText(st, 1), st.value(2).value<Decimal>().toString(3));
}

QStringList checkDatabase(Transaction& tr)
{
    requireCheckableSchema(tr);
    QStringList out;
    // The lines grouped once for both sums.
    const LineSums lines = groupLines(tr);
    checkCardStock(tr, lines, out);
    checkLotBalances(tr, lines, out);
    checkLotOwners(tr, out);
    checkTransfers(tr, out);
    checkDocumentNumbers(tr, out);
    checkNegativeStock(tr, out);
    checkNegativeLots(tr, out);
    inspections::checkInspectionNumbers(tr, out);
    return out;
}

} // namespace stelmar::db
