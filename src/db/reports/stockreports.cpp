#include "db/reports/stockreports.h"

#include "core/reportchart.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/schemaextension.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <optional>

namespace stelmar::db::reports {

namespace {

// Receipts, liquidations, consumption, worn-tool cards, transfers, purchase corrections and
// invoiced goods change what the crib owns; everything else is a loan (issues, returns, rentals,
// reservations). Invoices and purchase corrections are no loans: sold goods left for good.
const QString kStockKinds = QStringLiteral("('P', 'L', 'V', 'KZ', 'MM+', 'MM-', 'PZK', 'FV', 'FVK')");
const QString kLentKinds = QStringLiteral("('W', 'Z', 'Y')");
constexpr int kChartBars = 15;

const QString kDayCaption = QStringLiteral("na_dzien");

struct Row
{
    int narzPk = 0;
    QVariant lot;
    Decimal stan;  // the row's stock (scope: all lines, owned, or out)
    Decimal wypoz; // out on W/Z/Y
    Decimal price;
    QVariant kontPk;
    QVariant miejscePk;
    QString kont;
    QString miejsce;
    QString cel;
    QString indeks, nazwa, opis, jm;
    Decimal stanMin, stanMax;
    QVariant termin;
    QVariant grupaPk;
    int magNr = 1;
    QString holder;
    QString holderDepartment;
};

bool dated(StockVariant v)
{
    return v == StockVariant::Stany || v == StockVariant::Minimalne || v == StockVariant::WgCelow;
}

// The tool records the report may list.
SqlConditions toolConditions(const ReportContext& context, const StockSelection& s)
{
    SqlConditions c;
    c.add(QStringLiteral("COALESCE(N.SKLADANE, 'N') <> 'T'"));
    c.add(QStringLiteral("COALESCE(N.ZLIKWIDOWANE, 'N') <> 'T'"));
    if (!s.allWarehouses)
        c.add(QStringLiteral("N.MAG_PK = :MAG_PK"), QStringLiteral("MAG_PK"), context.warehouseKey);
    if (!s.rodzajPk.isNull())
        c.add(QStringLiteral("N.RODZAJ_PK = :RODZAJ_PK"), QStringLiteral("RODZAJ_PK"), s.rodzajPk);
    if (!s.grupaPk.isNull())
        c.add(QStringLiteral("N.GRUPA_PK = :GRUPA_PK"), QStringLiteral("GRUPA_PK"), s.grupaPk);
    addIndexPrefix(c, s.indexPrefix);
    if (s.variant == StockVariant::Iso) {
        c.add(QStringLiteral("N.TERMIN_KONTR <= :DO_DNIA"), QStringLiteral("DO_DNIA"), s.toDay);
        if (s.fromDay != s.toDay)
            c.add(QStringLiteral("N.TERMIN_KONTR >= :OD_DNIA"), QStringLiteral("OD_DNIA"), s.fromDay);
        if (s.scope == StockScope::Magazyn)
            c.add(QStringLiteral("N.STAN_AKT <> 0"));
    }
    if (s.variant == StockVariant::Harmonogram) {
        const int year = (s.fromDay.isValid() ? s.fromDay : context.today).year();
        c.add(QStringLiteral("N.TERMIN_KONTR BETWEEN :ROK_OD AND :ROK_DO"), QStringLiteral("ROK_OD"),
              QDate(year, 1, 1))
            .value(QStringLiteral("ROK_DO"), QDate(year, 12, 31));
    }
    return c;
}

// The documents whose lines count.
SqlConditions documentConditions(const ReportContext& context, const StockSelection& s, bool kinds)
{
    SqlConditions c;
    if (!s.allWarehouses)
        c.add(QStringLiteral("W.MAG_PK = :W_MAG_PK"), QStringLiteral("W_MAG_PK"), context.warehouseKey);
    if (dated(s.variant))
        c.add(QStringLiteral("W.DATA <= :DATA"), QStringLiteral("DATA"), s.day);
    if (kinds && s.scope == StockScope::TylkoWypozyczone) {
        c.add(QStringLiteral("W.RODZAJ NOT IN ") + kStockKinds);
        if (!s.miejscePk.isNull())
            c.add(QStringLiteral("W.MIEJSCE_PK = :MIEJSCE_PK"), QStringLiteral("MIEJSCE_PK"), s.miejscePk);
    }
    return c;
}

bool groupsByLot(const ReportContext& context, const StockSelection& s)
{
    return s.variant == StockVariant::Stany && context.valueRecords;
}

// The latest document date of the crib: when the stock day is not before it, every line counts and
// the kept lot balances give the same sums as the lines.
bool balancesAnswer(Transaction& tr, const StockSelection& s)
{
    if (!s.allowBalances || s.scope != StockScope::Magazyn ||
        (s.variant != StockVariant::Stany && s.variant != StockVariant::Minimalne))
        return false;
    if (schemaExtensionVersion(tr) < 1)
        return false;
    Statement st(tr, QStringLiteral("SELECT MAX(DATA) FROM WYD"));
    st.execute();
    return !st.next() || st.isNull(0) || st.value(0).toDate() <= s.day;
}

// How the lines meet their cards. With an index prefix or a control-date period the chosen cards
// are few and indexed: the statement starts from them and reads their lines by tool (0.04 s where
// the scan took 2.7 s for an index prefix; 1.8 s against 3.8 s for a year of control dates).
// Otherwise the lines lead ("+ 0"): starting from the warehouse's third of all cards, as the fresh
// index statistics suggest, read each card's lines apart and took twice as long.
QString cardJoin(const StockSelection& s)
{
    const bool fewCards =
        !s.indexPrefix.isEmpty() || s.variant == StockVariant::Iso || s.variant == StockVariant::Harmonogram;
    return fewCards ? QStringLiteral("N.NARZ_PK = P.NARZ_PK") : QStringLiteral("N.NARZ_PK = P.NARZ_PK + 0");
}

// The aggregated stock per tool record (and lot, and party and place for "info").
QString aggregateSql(const ReportContext& context, const StockSelection& s, bool fromBalances,
                     const SqlConditions& conditions)
{
    const bool lots = groupsByLot(context, s);
    const bool info = s.variant == StockVariant::Info;
    if (fromBalances) {
        return QStringLiteral(
                   "SELECT B.NARZ_PK, %1 AS PARTIA, SUM(B.ILOSC) AS STAN, CAST(0 AS NUMERIC(18,3)) "
                   "AS WYPOZ FROM NARZ_PARTIE_STAN B JOIN NARZ N ON N.NARZ_PK = B.NARZ_PK%2 "
                   "GROUP BY B.NARZ_PK%3 HAVING SUM(B.ILOSC) <> 0")
            .arg(lots ? QStringLiteral("B.WYDP_PK_ZAKUP") : QStringLiteral("CAST(NULL AS INTEGER)"),
                 conditions.where(), lots ? QStringLiteral(", B.WYDP_PK_ZAKUP") : QString());
    }
    QString stan;
    QString having;
    switch (s.scope) {
    case StockScope::Magazyn:
        stan = QStringLiteral("SUM(P.PRZYCHOD - P.ROZCHOD)");
        having = QStringLiteral("SUM(P.PRZYCHOD - P.ROZCHOD) <> 0");
        break;
    case StockScope::MagazynIWypozyczone:
        if (s.variant == StockVariant::Iso || s.variant == StockVariant::Harmonogram) {
            stan = QStringLiteral("SUM(P.PRZYCHOD - P.ROZCHOD)");
            having = s.variant == StockVariant::Iso
                         ? QStringLiteral("SUM(P.PRZYCHOD - P.ROZCHOD) <> 0 OR SUM(IIF(W.RODZAJ IN %1, "
                                          "P.ROZCHOD - P.PRZYCHOD, 0)) <> 0")
                               .arg(kLentKinds)
                         : QString();
        } else {
            // The stock the crib owns: lending left aside.
            stan = QStringLiteral("SUM(IIF(W.RODZAJ IN %1, P.PRZYCHOD - P.ROZCHOD, 0))").arg(kStockKinds);
            having = stan + QStringLiteral(" <> 0");
        }
        break;
    case StockScope::TylkoWypozyczone:
        stan = QStringLiteral("SUM(P.ROZCHOD - P.PRZYCHOD)");
        having = QStringLiteral("SUM(P.PRZYCHOD - P.ROZCHOD) <> 0");
        break;
    }
    if (s.variant == StockVariant::Harmonogram) {
        if (s.scope == StockScope::Magazyn)
            having = QStringLiteral("SUM(P.PRZYCHOD - P.ROZCHOD) <> 0");
        else if (s.scope == StockScope::TylkoWypozyczone)
            having =
                QStringLiteral("SUM(IIF(W.RODZAJ IN %1, P.ROZCHOD - P.PRZYCHOD, 0)) <> 0").arg(kLentKinds);
    }
    QString group = QStringLiteral("P.NARZ_PK");
    if (lots)
        group += QStringLiteral(", P.WYDP_PK_ZAKUP");
    if (info)
        group += QStringLiteral(", W.KONT_PK, W.MIEJSCE_PK");
    return QStringLiteral(
               "SELECT P.NARZ_PK, %1 AS PARTIA, %2 AS STAN, SUM(IIF(W.RODZAJ IN %3, P.ROZCHOD - "
               "P.PRZYCHOD, 0)) AS WYPOZ%4 FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK JOIN NARZ N ON "
               "%5%6 GROUP BY %7%8")
        .arg(lots ? QStringLiteral("P.WYDP_PK_ZAKUP") : QStringLiteral("CAST(NULL AS INTEGER)"), stan,
             kLentKinds, info ? QStringLiteral(", W.KONT_PK, W.MIEJSCE_PK") : QString(), cardJoin(s),
             conditions.where(), group, having.isEmpty() ? QString() : QStringLiteral(" HAVING ") + having);
}

// "cel" (the purpose, WYD.CEL: the smallest of the row's documents) read apart from the stock: in the
// grouping of every line a VARCHAR(2048) made each of two million sort records 2 KB wide and the
// sort went to disk (14 s against 4.5 s). Only lines of documents that have a purpose take part,
// which gives the same smallest purpose of each row.
void readPurposes(Transaction& tr, const StockSelection& s, const SqlConditions& conditions, QList<Row>& rows)
{
    if (rows.isEmpty())
        return;
    const bool info = s.variant == StockVariant::Info;
    const QString keys =
        info ? QStringLiteral("P.NARZ_PK, W.KONT_PK, W.MIEJSCE_PK") : QStringLiteral("P.NARZ_PK");
    Statement st = runReportQuery(
        tr,
        QStringLiteral("SELECT %1, MIN(W.CEL) FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK JOIN NARZ N ON "
                       "%2 WHERE W.CEL IS NOT NULL%3 GROUP BY %1")
            .arg(keys, cardJoin(s), conditions.andAll()),
        conditions);
    const auto key = [](const QVariant& narz, const QVariant& kont, const QVariant& miejsce) {
        return QStringLiteral("%1/%2/%3").arg(narz.toString(), kont.toString(), miejsce.toString());
    };
    QHash<QString, QString> purposes;
    while (st.next())
        purposes.insert(info ? key(st.value(0), st.value(1), st.value(2)) : key(st.value(0), {}, {}),
                        st.value(info ? 3 : 1).toString());
    for (Row& r : rows)
        r.cel = purposes.value(info ? key(r.narzPk, r.kontPk, r.miejscePk) : key(r.narzPk, {}, {}));
}

QList<Row> readRows(Transaction& tr, const ReportContext& context, const StockSelection& s, bool fromBalances)
{
    const bool info = s.variant == StockVariant::Info;
    const bool withCel = s.variant == StockVariant::WgCelow || info;
    const bool lots = groupsByLot(context, s);
    SqlConditions conditions = toolConditions(context, s);
    if (!fromBalances)
        conditions += documentConditions(context, s, true);
    const QString sql =
        QStringLiteral(
            "SELECT S.NARZ_PK, S.PARTIA, S.STAN, S.WYPOZ, CAST(NULL AS VARCHAR(1)) AS CEL, N.INDEKS, "
            "N.NAZWA, N.OPIS, N.JM, "
            "N.STAN_MINIM, N.STAN_MAX, N.TERMIN_KONTR, N.CENA, N.GRUPA_PK, M.NR, %1 %2 FROM (%3) S "
            "JOIN NARZ N ON N.NARZ_PK = S.NARZ_PK JOIN MAG M ON M.MAG_PK = N.MAG_PK %4 %5 "
            "ORDER BY N.NAZWA, N.OPIS, N.INDEKS, N.NARZ_PK%6")
            .arg(lots ? QStringLiteral("COALESCE(L.CENA_ZAKUPU, N.CENA) AS CENA_PARTII")
                      : QStringLiteral("N.CENA AS CENA_PARTII"),
                 info ? QStringLiteral(", S.KONT_PK, K.NAZWA AS KONT, S.MIEJSCE_PK, MI.NAZWA AS MIEJSCE")
                      : QString(),
                 aggregateSql(context, s, fromBalances, conditions),
                 lots ? QStringLiteral("LEFT JOIN WYDP L ON L.WYDP_PK = S.PARTIA") : QString(),
                 info ? QStringLiteral("LEFT JOIN KONT K ON K.KONT_PK = S.KONT_PK LEFT JOIN MIEJSCE MI ON "
                                       "MI.MIEJSCE_PK = S.MIEJSCE_PK")
                      : QString(),
                 lots ? QStringLiteral(", S.PARTIA")
                 : info
                     // One row per holder and place: the same order on every run.
                     ? QStringLiteral(", K.NAZWA, S.KONT_PK, MI.NAZWA, S.MIEJSCE_PK")
                     : QString());
    Statement st = runReportQuery(tr, sql, conditions);
    QList<Row> rows;
    while (st.next()) {
        Row r;
        r.narzPk = st.value(0).toInt();
        r.lot = st.value(1);
        r.stan = decimalOf(st.value(2));
        r.wypoz = decimalOf(st.value(3));
        r.cel = st.value(4).toString();
        r.indeks = st.value(5).toString();
        r.nazwa = st.value(6).toString();
        r.opis = st.value(7).toString();
        r.jm = st.value(8).toString();
        r.stanMin = decimalOf(st.value(9));
        r.stanMax = decimalOf(st.value(10));
        r.termin = st.value(11);
        r.grupaPk = st.value(13);
        r.magNr = st.value(14).toInt();
        r.price = decimalOf(st.value(15));
        if (info) {
            r.kontPk = st.value(16);
            r.kont = st.value(17).toString();
            r.miejscePk = st.value(18);
            r.miejsce = st.value(19).toString();
        }
        rows.append(r);
    }
    if (withCel)
        readPurposes(tr, s, conditions, rows);
    return rows;
}

// Rows of one record and several lots become one row (stock and loans added up); a record whose
// lots add up to nothing is left out, as a row per record would be.
QList<Row> foldLots(const QList<Row>& lots)
{
    QList<Row> rows;
    for (const Row& lot : lots) {
        if (!rows.isEmpty() && rows.back().narzPk == lot.narzPk) {
            rows.back().stan += lot.stan;
            rows.back().wypoz += lot.wypoz;
            continue;
        }
        Row r = lot;
        r.lot = QVariant();
        rows.append(r);
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& r) { return r.stan.isZero(); }),
               rows.end());
    return rows;
}

// "Miejsce pobytu": for each card, the party whose issue or rental is the latest among those still
// holding some of it (W/Z/Y up to the day), with his department.
void findHolders(Transaction& tr, const ReportContext& context, const StockSelection& s, QList<Row>& rows)
{
    if (rows.isEmpty())
        return;
    SqlConditions conditions = toolConditions(context, s);
    conditions += documentConditions(context, s, false);
    Statement st = runReportQuery(
        tr,
        QStringLiteral("SELECT P.NARZ_PK, W.KONT_PK, MAX(IIF(P.ROZCHOD > 0, W.DATA, NULL)) AS OSTATNIE, "
                       "MAX(IIF(P.ROZCHOD > 0, P.WYDP_PK, NULL)) AS LINIA FROM WYDP P JOIN WYD W ON "
                       "W.WYD_PK = P.WYD_PK JOIN NARZ N ON %3 WHERE W.RODZAJ IN %1%2 "
                       "GROUP BY P.NARZ_PK, W.KONT_PK HAVING SUM(P.ROZCHOD - P.PRZYCHOD) > 0")
            .arg(kLentKinds, conditions.andAll(), cardJoin(s)),
        conditions);
    struct Best
    {
        QVariant kontPk;
        QDate date;
        qint64 line = -1;
    };
    QHash<int, Best> best;
    while (st.next()) {
        const int narz = st.value(0).toInt();
        const QDate date = st.value(2).toDate();
        const qint64 line = st.isNull(3) ? -1 : st.value(3).toLongLong();
        auto it = best.find(narz);
        if (it == best.end() || date > it->date || (date == it->date && line > it->line))
            best.insert(narz, Best{st.value(1), date, line});
    }
    if (best.isEmpty())
        return;
    QHash<int, QPair<QString, QString>> people;
    Statement names(
        tr, QStringLiteral("SELECT K.KONT_PK, K.NAZWA, D.KOD, D.NAZWA FROM KONT K LEFT JOIN WYDZIAL D ON "
                           "D.WYDZIAL_PK = K.WYDZIAL_PK"));
    names.execute();
    while (names.next()) {
        const QString department =
            (names.value(2).toString().trimmed() + u' ' + names.value(3).toString().trimmed()).trimmed();
        people.insert(names.value(0).toInt(), {names.value(1).toString(), department});
    }
    for (Row& r : rows) {
        const auto it = best.constFind(r.narzPk);
        if (it == best.cend() || it->kontPk.isNull())
            continue;
        const auto person = people.value(it->kontPk.toInt());
        r.holder = person.first;
        r.holderDepartment = person.second;
    }
}

QString placeOfStay(const Row& r)
{
    if (r.holder.isEmpty())
        return QStringLiteral("MAGAZYN");
    return r.holderDepartment.isEmpty() ? r.holder
                                        : r.holder + QStringLiteral(" (") + r.holderDepartment + u')';
}

// "minimalne": every card (filters), its stock on the day (0 without lines) against its minimum,
// or its maximum with "Uzupełniaj stany do maksymalnych".
QList<Row> minimumRows(Transaction& tr, const ReportContext& context, const StockSelection& s,
                       bool fromBalances)
{
    QHash<int, Decimal> stock;
    {
        SqlConditions conditions = toolConditions(context, s);
        if (!fromBalances)
            conditions += documentConditions(context, s, true);
        QString stan =
            s.scope == StockScope::MagazynIWypozyczone
                ? QStringLiteral("SUM(IIF(W.RODZAJ IN %1, P.PRZYCHOD - P.ROZCHOD, 0))").arg(kStockKinds)
                : (s.scope == StockScope::TylkoWypozyczone ? QStringLiteral("SUM(P.ROZCHOD - P.PRZYCHOD)")
                                                           : QStringLiteral("SUM(P.PRZYCHOD - P.ROZCHOD)"));
        const QString sql =
            fromBalances
                ? QStringLiteral("SELECT B.NARZ_PK, SUM(B.ILOSC) FROM NARZ_PARTIE_STAN B JOIN NARZ N ON "
                                 "N.NARZ_PK = B.NARZ_PK%1 GROUP BY B.NARZ_PK")
                      .arg(conditions.where())
                : QStringLiteral("SELECT P.NARZ_PK, %1 FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                                 "JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK + 0%2 GROUP BY P.NARZ_PK")
                      .arg(stan, conditions.where());
        Statement st = runReportQuery(tr, sql, conditions);
        while (st.next())
            stock.insert(st.value(0).toInt(), decimalOf(st.value(1)));
    }
    SqlConditions tools = toolConditions(context, s);
    Statement st = runReportQuery(
        tr,
        QStringLiteral("SELECT N.NARZ_PK, N.INDEKS, N.NAZWA, N.OPIS, N.JM, N.STAN_MINIM, N.STAN_MAX, "
                       "N.CENA, M.NR FROM NARZ N JOIN MAG M ON M.MAG_PK = N.MAG_PK%1 "
                       "ORDER BY N.NAZWA, N.OPIS, N.INDEKS, N.NARZ_PK")
            .arg(tools.where()),
        tools);
    QList<Row> rows;
    while (st.next()) {
        Row r;
        r.narzPk = st.value(0).toInt();
        r.indeks = st.value(1).toString();
        r.nazwa = st.value(2).toString();
        r.opis = st.value(3).toString();
        r.jm = st.value(4).toString();
        r.stanMin = decimalOf(st.value(5));
        r.stanMax = decimalOf(st.value(6));
        r.price = decimalOf(st.value(7));
        r.magNr = st.value(8).toInt();
        r.stan = stock.value(r.narzPk);
        const Decimal target = s.fillToMaximum ? r.stanMax : r.stanMin;
        if (target > r.stan)
            rows.append(r);
    }
    return rows;
}

QString monthMark(const QVariant& termin, int month)
{
    return termin.toDate().isValid() && termin.toDate().month() == month ? QStringLiteral(" X") : QString();
}

QString templateOf(const StockSelection& s)
{
    switch (s.variant) {
    case StockVariant::Stany:
        return s.scope == StockScope::MagazynIWypozyczone
                   ? QStringLiteral(":/print/templates/stany_wypozyczone.html")
                   : QStringLiteral(":/print/templates/stany.html");
    case StockVariant::Minimalne:
        return QStringLiteral(":/print/templates/stany_minimalne.html");
    case StockVariant::Iso:
        return QStringLiteral(":/print/templates/stany_kontrola.html");
    case StockVariant::WgCelow:
        return QStringLiteral(":/print/templates/stany_wg_celow.html");
    case StockVariant::Harmonogram:
        return QStringLiteral(":/print/templates/harmonogram_kontroli.html");
    case StockVariant::Info:
        return QStringLiteral(":/print/templates/stany_u_uzytkownikow.html");
    }
    return {};
}

// Stock value by tool group: the 15 largest groups and the rest as "Pozostałe".
ReportChart valueChart(Transaction& tr, const QList<QPair<QVariant, Decimal>>& valueByRow)
{
    QHash<QString, QString> groupNames;
    Statement st(tr, QStringLiteral("SELECT GRUPA_PK, NAZWA FROM GRUPA"));
    st.execute();
    while (st.next())
        groupNames.insert(st.value(0).toString(), st.value(1).toString());
    QHash<QString, Decimal> byGroup;
    for (const auto& [grupa, value] : valueByRow) {
        const QString name = grupa.isNull()
                                 ? QStringLiteral("(bez grupy)")
                                 : groupNames.value(grupa.toString(), QStringLiteral("(bez grupy)"));
        byGroup[name] += value;
    }
    QList<QPair<QString, Decimal>> sorted;
    for (auto it = byGroup.cbegin(); it != byGroup.cend(); ++it)
        sorted.append({it.key(), it.value()});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    ReportChart chart;
    chart.kind = ReportChart::Kind::Bars;
    chart.title = QStringLiteral("Wartość stanu wg grup narzędzi");
    chart.categoryTitle = QStringLiteral("Grupa");
    chart.valueTitle = QStringLiteral("Wartość [zł]");
    ReportChartSeries series{QStringLiteral("Wartość"), {}};
    Decimal rest;
    bool anyRest = false;
    for (int i = 0; i < sorted.size(); ++i) {
        if (i < kChartBars) {
            chart.categories << sorted[i].first;
            series.values << sorted[i].second;
        } else {
            rest += sorted[i].second;
            anyRest = true;
        }
    }
    if (anyRest) {
        chart.categories << QStringLiteral("Pozostałe");
        series.values << rest;
    }
    chart.series << series;
    return chart;
}

} // namespace

QString stockVariantName(StockVariant variant)
{
    switch (variant) {
    case StockVariant::Stany:
        return QStringLiteral("stany");
    case StockVariant::Minimalne:
        return QStringLiteral("minimalne");
    case StockVariant::Iso:
        return QStringLiteral("iso");
    case StockVariant::WgCelow:
        return QStringLiteral("wg_celów");
    case StockVariant::Harmonogram:
        return QStringLiteral("harmonogram");
    case StockVariant::Info:
        return QStringLiteral("info");
    }
    return {};
}

std::optional<StockVariant> stockVariantFromName(const QString& name)
{
    for (StockVariant v : {StockVariant::Stany, StockVariant::Minimalne, StockVariant::Iso,
                           StockVariant::WgCelow, StockVariant::Harmonogram, StockVariant::Info})
        if (stockVariantName(v) == name)
            return v;
    return std::nullopt;
}

QStringList stockScopeItems()
{
    return {QStringLiteral("Magazyn"), QStringLiteral("Magazyn + wypożyczone"),
            QStringLiteral("Tylko wypożyczone")};
}

QStringList stockSortItems(StockVariant variant)
{
    if (variant == StockVariant::Info)
        return {QStringLiteral("indeksu"), QStringLiteral("nazwy"), QStringLiteral("pracownika"),
                QStringLiteral("miejsca użytkowania"), QStringLiteral("komentarza")};
    return {QStringLiteral("Pracownika"), QStringLiteral("Narzędzia"), QStringLiteral("Terminu kontroli ISO"),
            QStringLiteral("Wydziału")};
}

bool stockPricesOffered(StockVariant variant, bool valueRecords)
{
    return valueRecords && variant == StockVariant::Stany;
}

ReportData stockReportData(Transaction& tr, const ReportContext& context, const StockSelection& s)
{
    ReportData data;
    data.set(QStringLiteral("@szablon"), templateOf(s));
    data.set(QStringLiteral("@plik"), stockExportName(s.variant));
    data.set(QStringLiteral("rodzaj"), pickText(toolKindItems(tr), s.rodzajPk));
    data.set(QStringLiteral("grupa"), pickText(toolGroupItems(tr), s.grupaPk));
    data.set(QStringLiteral("miejsce"),
             s.scope == StockScope::TylkoWypozyczone ? pickText(placeItems(tr), s.miejscePk) : kAllThings);
    setWarehouseCaption(data, context, s.allWarehouses);
    data.set(QStringLiteral("obejmuje"), stockScopeItems().value(int(s.scope)));
    data.set(kDayCaption, s.day);
    const int year = (s.fromDay.isValid() ? s.fromDay : context.today).year();
    data.set(QStringLiteral("rok"), qint64(year));
    const bool prices = s.prices && stockPricesOffered(s.variant, context.valueRecords);
    data.set(QStringLiteral("pokaz_ceny"), prices);
    data.set(QStringLiteral("pokaz_mag"), s.allWarehouses);
    data.set(QStringLiteral("do_maksymalnych"), s.fillToMaximum);

    const bool fromBalances = balancesAnswer(tr, s);
    data.set(QStringLiteral("@ze_stanow_partii"), fromBalances);
    QList<Row> rows;
    if (s.variant == StockVariant::Minimalne) {
        rows = minimumRows(tr, context, s, fromBalances);
    } else {
        rows = readRows(tr, context, s, fromBalances);
    }
    QList<QPair<QVariant, Decimal>> chartValues;
    if (s.variant == StockVariant::Stany) {
        // Values per lot (the lot's price) before the lots fold into one row per card.
        for (const Row& r : rows) {
            const Decimal quantity = r.stan;
            chartValues.append({r.grupaPk, money(r.price * quantity)});
        }
        if (groupsByLot(context, s) && !prices)
            rows = foldLots(rows);
    }
    if (s.variant == StockVariant::Iso || s.variant == StockVariant::WgCelow ||
        (s.variant == StockVariant::Harmonogram && (s.sort == 0 || s.sort == 3)))
        findHolders(tr, context, s, rows);

    // Orders the dialog offers beyond the statement's own (by name).
    QCollator collator{QLocale(QLocale::Polish, QLocale::Poland)};
    collator.setNumericMode(true);
    const auto text = [&](const QString& a, const QString& b) { return collator.compare(a, b); };
    const auto byName = [&](const Row& a, const Row& b) {
        const int c = text(a.nazwa, b.nazwa);
        return c != 0 ? c < 0 : text(a.opis, b.opis) < 0;
    };
    if (s.variant == StockVariant::Iso || s.variant == StockVariant::Harmonogram) {
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            switch (s.sort) {
            case 0:
                if (int c = text(a.holder, b.holder))
                    return c < 0;
                return byName(a, b);
            case 2:
                if (a.termin.toDate() != b.termin.toDate())
                    return a.termin.toDate() < b.termin.toDate();
                if (int c = text(a.holder, b.holder))
                    return c < 0;
                return byName(a, b);
            case 3:
                if (s.variant == StockVariant::Harmonogram)
                    return false;
                if (int c = text(a.holderDepartment, b.holderDepartment))
                    return c < 0;
                if (int c = text(a.holder, b.holder))
                    return c < 0;
                return byName(a, b);
            default:
                return byName(a, b);
            }
        });
    } else if (s.variant == StockVariant::WgCelow) {
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            if (int c = text(a.cel, b.cel))
                return c < 0;
            return byName(a, b);
        });
    } else if (s.variant == StockVariant::Info) {
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            switch (s.sort) {
            case 0:
                if (int c = text(a.indeks, b.indeks))
                    return c < 0;
                return text(a.nazwa, b.nazwa) < 0;
            case 2:
                if (int c = text(a.kont, b.kont))
                    return c < 0;
                return text(a.nazwa, b.nazwa) < 0;
            case 3:
                if (int c = text(a.miejsce, b.miejsce))
                    return c < 0;
                return text(a.indeks, b.indeks) < 0;
            case 4:
                if (int c = text(a.cel, b.cel))
                    return c < 0;
                return text(a.nazwa, b.nazwa) < 0;
            default:
                return text(a.nazwa, b.nazwa) < 0;
            }
        });
    }

    Decimal total;
    QList<ReportRecord>& out = data.list(QStringLiteral("wiersze"));
    QList<ReportRecord>* purposeRows = nullptr;
    QString purpose;
    for (const Row& r : rows) {
        ReportRecord rec;
        rec.set(QStringLiteral("NARZ_PK"), r.narzPk)
            .set(QStringLiteral("MAG"), qint64(r.magNr))
            .set(QStringLiteral("INDEKS"), r.indeks)
            .set(QStringLiteral("NAZWA"), r.nazwa)
            .set(QStringLiteral("OPIS"), r.opis)
            .set(QStringLiteral("JM"), r.jm)
            .set(QStringLiteral("STAN"), QVariant::fromValue(r.stan))
            .set(QStringLiteral("CEL"), r.cel)
            .set(QStringLiteral("TERMIN"),
                 r.termin.toDate().isValid() ? QVariant(r.termin.toDate()) : QVariant());
        if (s.variant == StockVariant::Stany) {
            const Decimal value = money(r.price * r.stan);
            rec.set(QStringLiteral("CENA"), QVariant::fromValue(money(r.price)))
                .set(QStringLiteral("WARTOSC"), QVariant::fromValue(value));
            if (s.scope == StockScope::MagazynIWypozyczone)
                rec.set(QStringLiteral("WYPOZ"), QVariant::fromValue(r.wypoz))
                    .set(QStringLiteral("MAGAZ"), QVariant::fromValue(r.stan - r.wypoz))
                    .set(QStringLiteral("WARTOSC_WYPOZ"), QVariant::fromValue(money(r.price * r.wypoz)));
            total += value;
        } else if (s.variant == StockVariant::Minimalne) {
            const Decimal need = (s.fillToMaximum ? r.stanMax : r.stanMin) - r.stan;
            rec.set(QStringLiteral("STAN_MIN"), QVariant::fromValue(r.stanMin))
                .set(QStringLiteral("STAN_MAX"), QVariant::fromValue(r.stanMax))
                .set(QStringLiteral("POTRZEBA"), QVariant::fromValue(need));
        } else if (s.variant == StockVariant::Iso || s.variant == StockVariant::WgCelow) {
            rec.set(QStringLiteral("MIEJSCE_POBYTU"), placeOfStay(r));
        } else if (s.variant == StockVariant::Harmonogram) {
            for (int m = 1; m <= 12; ++m)
                rec.set(QStringLiteral("M%1").arg(m), monthMark(r.termin, m));
        } else if (s.variant == StockVariant::Info) {
            rec.set(QStringLiteral("MIEJSCE_POBYTU"), r.kont.isEmpty() ? QStringLiteral("magazyn") : r.kont)
                .set(QStringLiteral("MIEJSCE"), r.miejsce);
        }
        if (s.variant == StockVariant::WgCelow) {
            if (!purposeRows || r.cel != purpose) {
                ReportRecord group;
                group.set(QStringLiteral("CEL"), r.cel);
                data.list(QStringLiteral("cele")).append(group);
                purposeRows = &data.list(QStringLiteral("cele")).back().list(QStringLiteral("wiersze"));
                purpose = r.cel;
            }
            purposeRows->append(rec);
        }
        out.append(rec);
    }
    data.list(QStringLiteral("cele"));
    data.set(QStringLiteral("razem"), QVariant::fromValue(total));
    data.set(QStringLiteral("liczba_pozycji"), qint64(rows.size()));
    if (s.variant == StockVariant::Stany)
        setReportChart(data, valueChart(tr, chartValues));
    return data;
}

StockSelection stockSelection(const QVariantMap& p, const ReportContext& context)
{
    StockSelection s;
    s.variant =
        stockVariantFromName(textParameter(p, QStringLiteral("wariant"))).value_or(StockVariant::Stany);
    s.scope = StockScope(qBound(0, intParameter(p, QStringLiteral("obejmuje"), 0), 2));
    if (s.variant == StockVariant::Info)
        s.scope = StockScope::TylkoWypozyczone;
    s.rodzajPk = keyParameter(p, QStringLiteral("rodzaj"));
    s.grupaPk = keyParameter(p, QStringLiteral("grupa"));
    s.miejscePk =
        s.scope == StockScope::TylkoWypozyczone ? keyParameter(p, QStringLiteral("miejsce")) : QVariant();
    s.indexPrefix = textParameter(p, QStringLiteral("indeks"));
    s.day = dateParameter(p, kDayCaption, context.today);
    s.fromDay = dateParameter(p, QStringLiteral("od_dnia"), context.today);
    s.toDay = dateParameter(p, QStringLiteral("do_dnia"), context.today);
    s.sort = intParameter(p, QStringLiteral("sortowanie"), 0);
    s.allWarehouses = flagParameter(p, QStringLiteral("wszystkie_mag"));
    s.prices = flagParameter(p, QStringLiteral("ceny"));
    s.fillToMaximum = flagParameter(p, QStringLiteral("do_maksymalnych"));
    s.allowBalances = !p.contains(QStringLiteral("@z_pozycji"));
    return s;
}

ExportTable stockExportTable(const ReportData& data, const StockSelection& s)
{
    const bool prices = data.values.value(QStringLiteral("pokaz_ceny")).toBool();
    QList<ExportColumn> columns;
    if (s.variant == StockVariant::Stany) {
        if (s.allWarehouses)
            columns << ExportColumn{QStringLiteral("Mag"), QStringLiteral("MAG")};
        columns << ExportColumn{QStringLiteral("Indeks"), QStringLiteral("INDEKS")}
                << ExportColumn{QStringLiteral("Nazwa"), QStringLiteral("NAZWA")}
                << ExportColumn{QStringLiteral("Opis"), QStringLiteral("OPIS")}
                << ExportColumn{QStringLiteral("j.m."), QStringLiteral("JM")};
        if (s.scope == StockScope::MagazynIWypozyczone)
            columns << ExportColumn{QStringLiteral("Stan na magaz."), QStringLiteral("MAGAZ")}
                    << ExportColumn{QStringLiteral("Wydane"), QStringLiteral("WYPOZ")}
                    << ExportColumn{QStringLiteral("Razem"), QStringLiteral("STAN")};
        else
            columns << ExportColumn{QStringLiteral("Stan"), QStringLiteral("STAN")};
        if (prices)
            columns << ExportColumn{QStringLiteral("Cena"), QStringLiteral("CENA")}
                    << ExportColumn{QStringLiteral("Wartość"), QStringLiteral("WARTOSC")};
        return exportTable(data, QStringLiteral("wiersze"), columns);
    }
    if (s.variant == StockVariant::Minimalne)
        return exportTable(data, QStringLiteral("wiersze"),
                           {{QStringLiteral("Indeks"), QStringLiteral("INDEKS")},
                            {QStringLiteral("Nazwa"), QStringLiteral("NAZWA")},
                            {QStringLiteral("Opis"), QStringLiteral("OPIS")},
                            {QStringLiteral("j.m."), QStringLiteral("JM")},
                            {QStringLiteral("Stan"), QStringLiteral("STAN")},
                            {QStringLiteral("Stan min."), QStringLiteral("STAN_MIN")},
                            {QStringLiteral("Stan max."), QStringLiteral("STAN_MAX")},
                            {QStringLiteral("Potrzeba"), QStringLiteral("POTRZEBA")}});
    columns = {{QStringLiteral("Indeks"), QStringLiteral("INDEKS")},
               {QStringLiteral("Nazwa"), QStringLiteral("NAZWA")},
               {QStringLiteral("Opis"), QStringLiteral("OPIS")},
               {QStringLiteral("j.m."), QStringLiteral("JM")},
               {QStringLiteral("Stan"), QStringLiteral("STAN")}};
    if (s.variant == StockVariant::Info) {
        columns << ExportColumn{QStringLiteral("Miejsce pobytu"), QStringLiteral("MIEJSCE_POBYTU")}
                << ExportColumn{QStringLiteral("Miejsce użytkowania"), QStringLiteral("MIEJSCE")}
                << ExportColumn{QStringLiteral("Komentarz"), QStringLiteral("CEL")};
    } else {
        columns << ExportColumn{QStringLiteral("Cel"), QStringLiteral("CEL")}
                << ExportColumn{QStringLiteral("Termin kontroli"), QStringLiteral("TERMIN")};
        if (s.variant != StockVariant::Harmonogram)
            columns << ExportColumn{QStringLiteral("Miejsce pobytu"), QStringLiteral("MIEJSCE_POBYTU")};
    }
    columns << ExportColumn{QStringLiteral("Magazyn"), QStringLiteral("MAG")};
    return exportTable(data, QStringLiteral("wiersze"), columns);
}

QString stockExportName(StockVariant variant)
{
    return variant == StockVariant::Stany || variant == StockVariant::Minimalne
               ? QStringLiteral("Stany.xlsx")
               : QStringLiteral("stany_do_przeglądu.xlsx");
}

} // namespace stelmar::db::reports
