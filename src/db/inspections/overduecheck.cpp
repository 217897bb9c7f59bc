#include "db/inspections/overduecheck.h"

#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db::inspections {

namespace {

QString label(const QVariant& indeks, const QVariant& nazwa)
{
    QStringList parts;
    for (const QVariant& v : {indeks, nazwa})
        if (const QString t = v.toString().trimmed(); !t.isEmpty())
            parts << t;
    return parts.join(u' ');
}

} // namespace

QString overdueRefusalText(const QString& indeks, const QString& nazwa, const QDate& controlDate)
{
    return QStringLiteral("Przyrząd %1: termin kontroli minął %2. Wydanie zablokowane (Parametry programu).")
        .arg(label(indeks, nazwa), controlDate.toString(QStringLiteral("yyyy.MM.dd")));
}

bool overdueCheckOn(Transaction& tr)
{
    // The column comes with the schema extension; FIRMY is read with * so a database without it
    // (never opened by this program) counts as off.
    Statement st(tr, QStringLiteral("SELECT FIRST 1 * FROM FIRMY ORDER BY FIRMY_ID"));
    st.execute();
    if (!st.next())
        return false;
    const int c = st.columnIndex(QLatin1String(kOverdueParameter));
    const bool on = c >= 0 && !st.isNull(c) && st.value(c).toString().trimmed() == u"T";
    st.close();
    return on;
}

bool handsToolsToPerson(const QString& code)
{
    const QString c = code.trimmed();
    return c == u"W" || c == u"Y" || c == u"KZ";
}

QString overdueLinesRefusal(Transaction& tr, int wydPk)
{
    if (!overdueCheckOn(tr))
        return {};
    // The document's lines through their own index, each card by key.
    Statement st(tr, QStringLiteral("SELECT FIRST 1 N.INDEKS, N.NAZWA, N.TERMIN_KONTR FROM WYD W "
                                    "JOIN WYDP P ON P.WYD_PK = W.WYD_PK JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                                    "WHERE W.WYD_PK = :ID AND N.TERMIN_KONTR < W.DATA ORDER BY P.WYDP_PK"));
    st.bind(QStringLiteral("ID"), wydPk);
    st.execute();
    if (!st.next())
        return {};
    const QString text =
        overdueRefusalText(st.value(0).toString(), st.value(1).toString(), st.value(2).toDate());
    st.close();
    return text;
}

} // namespace stelmar::db::inspections
