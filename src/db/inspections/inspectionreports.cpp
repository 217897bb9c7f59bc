#include "db/inspections/inspectionreports.h"

#include "core/decimal.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db::inspections {

namespace {

QList<tools::KeyedName> namesOf(Transaction& tr, const QString& sql)
{
    QList<tools::KeyedName> list;
    Statement st(tr, sql);
    st.execute();
    while (st.next())
        list.append(tools::KeyedName{st.value(0), st.value(1).toString()});
    return list;
}

// The conditions on the tool card `alias` both reports share, each with its bound parameter.
void addToolConditions(QStringList& where, QVariantMap& params, const QString& alias, const QString& prefix,
                       const QVariant& rodzajPk, const QVariant& grupaPk)
{
    if (!rodzajPk.isNull()) {
        where << QStringLiteral("%1.RODZAJ_PK = :RODZAJ_PK").arg(alias);
        params.insert(QStringLiteral("RODZAJ_PK"), rodzajPk);
    }
    if (!grupaPk.isNull()) {
        where << QStringLiteral("%1.GRUPA_PK = :GRUPA_PK").arg(alias);
        params.insert(QStringLiteral("GRUPA_PK"), grupaPk);
    }
    if (const QString p = prefix.trimmed(); !p.isEmpty()) {
        // STARTING WITH compares the value as it is: no LIKE wildcards, no case folding.
        where << QStringLiteral("%1.INDEKS STARTING WITH :INDEKS").arg(alias);
        params.insert(QStringLiteral("INDEKS"), p);
    }
}

Statement run(Transaction& tr, const BoundQuery& q)
{
    Statement st(tr, q.sql);
    for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
        st.bind(it.key(), it.value());
    st.execute();
    return st;
}

Decimal decimalOf(const QVariant& v)
{
    return v.isNull() ? Decimal::fromInt(0) : v.value<Decimal>();
}

QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (const QString t = p.trimmed(); !t.isEmpty())
            kept << t;
    return kept.join(u' ');
}

QString choiceText(const QString& text)
{
    return text.isEmpty() ? QString::fromUtf8(kAllChoice) : text;
}

ReportTable tableOf(const ReportData& data, const QString& list,
                    const QList<std::pair<const char*, const char*>>& columns, bool runningNumber)
{
    ReportTable t;
    if (runningNumber)
        t.titles << QStringLiteral("Lp.");
    for (const auto& [column, title] : columns)
        t.titles << QString::fromUtf8(title);
    int n = 0;
    for (const ReportRecord& r : data.lists.value(list)) {
        QVariantList row;
        if (runningNumber)
            row << ++n;
        for (const auto& [column, title] : columns)
            row << r.values.value(QString::fromLatin1(column));
        t.rows << row;
    }
    return t;
}

} // namespace

QList<tools::KeyedName> toolKindsByName(Transaction& tr)
{
    return namesOf(tr, QStringLiteral("SELECT RODZAJ_PK, NAZWA FROM RODZAJ ORDER BY NAZWA, RODZAJ_PK"));
}

QList<tools::KeyedName> toolGroupsByName(Transaction& tr)
{
    return namesOf(tr, QStringLiteral("SELECT GRUPA_PK, NAZWA FROM GRUPA ORDER BY NAZWA, GRUPA_PK"));
}

QString costReportRefusal(const CostReportFilter& f)
{
    if (!f.from.isValid() || !f.to.isValid())
        return QStringLiteral("Podaj zakres dat.");
    if (f.from > f.to)
        return QStringLiteral("Data „od” (%1) jest późniejsza niż data „do” (%2).")
            .arg(f.from.toString(QStringLiteral("yyyy.MM.dd")), f.to.toString(QStringLiteral("yyyy.MM.dd")));
    return {};
}

BoundQuery costReportQuery(const CostReportFilter& f)
{
    BoundQuery q;
    QStringList where{QStringLiteral("B.DATA BETWEEN :DATA_OD AND :DATA_DO")};
    q.params.insert(QStringLiteral("DATA_OD"), f.from);
    q.params.insert(QStringLiteral("DATA_DO"), f.to);
    addToolConditions(where, q.params, QStringLiteral("N"), f.indexPrefix, f.rodzajPk, f.grupaPk);
    // The tool and the person leave out a missing part: a NULL description or first name must not
    // empty the whole text.
    q.sql = QStringLiteral(
                "SELECT B.DATA, B.NR_BADANIA, B.DATA_NASTEPNEGO_BADANIA, B.UWAGI, "
                "TRIM(TRIM(COALESCE(N.INDEKS, '') || ' ' || COALESCE(N.NAZWA, '')) || ' ' || "
                "COALESCE(N.OPIS, '')) "
                "AS PRZEDMIOT, TRIM(COALESCE(O.IMIE, '') || ' ' || COALESCE(O.NAZWISKO, '')) AS OSOBA, "
                "C.NAZWA AS OCENA, B.KOSZT "
                "FROM PRZE_BADANIA B JOIN NARZ N ON N.NARZ_PK = B.NARZ_PK "
                "JOIN OPER O ON O.OPER_PK = B.KTO_PRZEPROWADZAL_PK "
                "JOIN PRZE_OCENY C ON C.PRZE_OCENY_PK = B.OCENA_OGOLNA_PK "
                "WHERE %1 ORDER BY B.DATA, B.NR_BADANIA")
                .arg(where.join(QStringLiteral(" AND ")));
    return q;
}

ReportData inspectionCostReportData(Transaction& tr, const CostReportFilter& f)
{
    ReportData data;
    data.set(QStringLiteral("rodzaj"), choiceText(f.rodzajText));
    data.set(QStringLiteral("grupa"), choiceText(f.grupaText));
    data.set(QStringLiteral("data_od"), f.from);
    data.set(QStringLiteral("data_do"), f.to);
    data.set(QStringLiteral("data_wydruku"), QDate::currentDate());
    QList<ReportRecord>& list = data.list(QStringLiteral("przeglady"));
    Decimal sum = Decimal::fromInt(0).rescaled(2);
    Statement st = run(tr, costReportQuery(f));
    while (st.next()) {
        ReportRecord r;
        for (int c = 0; c < st.columnCount(); ++c)
            r.set(st.columnName(c).toUpper(), st.value(c));
        // What is printed is the cost in grosze; the total is the sum of what is printed.
        const Decimal cost = decimalOf(st.value(QStringLiteral("KOSZT"))).rescaled(2);
        r.set(QStringLiteral("KOSZT"), QVariant::fromValue(cost));
        sum += cost;
        list.append(std::move(r));
    }
    data.set(QStringLiteral("RAZEM"), QVariant::fromValue(sum));
    return data;
}

QString recallListRefusal(const RecallFilter& f)
{
    if (f.days < 0)
        return QStringLiteral("Liczba dni nie może być ujemna.");
    if (!f.today.isValid())
        return QStringLiteral("Brak dzisiejszej daty.");
    return {};
}

BoundQuery recallListQuery(const RecallFilter& f)
{
    BoundQuery q;
    QStringList where{QStringLiteral("C.TERMIN_KONTR <= :DO_DNIA"),
                      QStringLiteral("W.RODZAJ IN ('W', 'Y', 'Z')"), QStringLiteral("W.KONT_PK IS NOT NULL")};
    q.params.insert(QStringLiteral("DO_DNIA"), f.today.addDays(f.days));
    if (!f.allWarehouses) {
        where << QStringLiteral("C.MAG_PK = :MAG_PK");
        q.params.insert(QStringLiteral("MAG_PK"), f.magPk);
    }
    addToolConditions(where, q.params, QStringLiteral("C"), f.indexPrefix, f.rodzajPk, f.grupaPk);
    const QString balance = QStringLiteral(
        "SUM(CASE WHEN W.RODZAJ = 'Z' THEN -COALESCE(P.PRZYCHOD, 0) ELSE COALESCE(P.ROZCHOD, 0) END)");
    // The cards due come from the control date index, their lines through the tool's line index;
    // the place is that of the holder's latest issue or rental of the card.
    q.sql =
        QStringLiteral("SELECT N.INDEKS, N.NAZWA, N.OPIS, K.NAZWA AS OSOBA, WY.NAZWA AS WYDZIAL, "
                       "(SELECT FIRST 1 M.NAZWA FROM WYDP P2 JOIN WYD W2 ON W2.WYD_PK = P2.WYD_PK "
                       "LEFT JOIN MIEJSCE M ON M.MIEJSCE_PK = W2.MIEJSCE_PK "
                       "WHERE P2.NARZ_PK = H.NARZ_PK AND W2.KONT_PK = H.KONT_PK AND W2.RODZAJ IN ('W', 'Y') "
                       "AND W2.DATA = H.DATA_WYDANIA ORDER BY W2.WYD_PK DESC) AS MIEJSCE, "
                       "H.DATA_WYDANIA, H.ILOSC, N.TERMIN_KONTR, H.NARZ_PK, H.KONT_PK "
                       "FROM (SELECT P.NARZ_PK, W.KONT_PK, %1 AS ILOSC, "
                       "MAX(CASE WHEN W.RODZAJ = 'Z' THEN NULL ELSE W.DATA END) AS DATA_WYDANIA "
                       "FROM NARZ C JOIN WYDP P ON P.NARZ_PK = C.NARZ_PK JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                       "WHERE %2 GROUP BY P.NARZ_PK, W.KONT_PK HAVING %1 > 0) H "
                       "JOIN NARZ N ON N.NARZ_PK = H.NARZ_PK JOIN KONT K ON K.KONT_PK = H.KONT_PK "
                       "LEFT JOIN WYDZIAL WY ON WY.WYDZIAL_PK = K.WYDZIAL_PK "
                       "ORDER BY N.TERMIN_KONTR, K.NAZWA, H.KONT_PK, N.INDEKS, H.NARZ_PK")
            .arg(balance, where.join(QStringLiteral(" AND ")));
    return q;
}

ReportData recallListData(Transaction& tr, const RecallFilter& f)
{
    ReportData data;
    data.set(QStringLiteral("dni"), f.days);
    data.set(QStringLiteral("do_dnia"), f.today.addDays(f.days));
    data.set(QStringLiteral("rodzaj"), choiceText(f.rodzajText));
    data.set(QStringLiteral("grupa"), choiceText(f.grupaText));
    data.set(QStringLiteral("magazyny"),
             f.allWarehouses ? QStringLiteral("wszystkie") : QStringLiteral("bieżący"));
    data.set(QStringLiteral("data_wydruku"), QDate::currentDate());
    QList<ReportRecord>& list = data.list(QStringLiteral("przyrzady"));
    Statement st = run(tr, recallListQuery(f));
    while (st.next()) {
        ReportRecord r;
        for (int c = 0; c < st.columnCount(); ++c)
            r.set(st.columnName(c).toUpper(), st.value(c));
        r.set(QStringLiteral("PRZEDMIOT"), joined({st.value(QStringLiteral("NAZWA")).toString(),
                                                   st.value(QStringLiteral("OPIS")).toString()}));
        r.set(QStringLiteral("DNI"), f.today.daysTo(st.value(QStringLiteral("TERMIN_KONTR")).toDate()));
        list.append(std::move(r));
    }
    return data;
}

ReportTable costReportTable(const ReportData& data)
{
    return tableOf(data, QStringLiteral("przeglady"),
                   {{"NR_BADANIA", "Nr badania"},
                    {"DATA", "Data badania"},
                    {"PRZEDMIOT", "Przedmiot badania"},
                    {"OSOBA", "Przeprowadził"},
                    {"OCENA", "Ocena"},
                    {"DATA_NASTEPNEGO_BADANIA", "Data następnego badania"},
                    {"KOSZT", "Koszt"}},
                   true);
}

ReportTable recallListTable(const ReportData& data)
{
    return tableOf(data, QStringLiteral("przyrzady"),
                   {{"INDEKS", "Indeks"},
                    {"PRZEDMIOT", "Nazwa i opis"},
                    {"OSOBA", "Pracownik"},
                    {"WYDZIAL", "Wydział"},
                    {"MIEJSCE", "Miejsce"},
                    {"DATA_WYDANIA", "Data wydania"},
                    {"ILOSC", "Ilość"},
                    {"TERMIN_KONTR", "Termin kontroli"},
                    {"DNI", "Dni do terminu"}},
                   true);
}

} // namespace stelmar::db::inspections
