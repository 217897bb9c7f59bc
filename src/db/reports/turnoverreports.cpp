#include "db/reports/turnoverreports.h"

#include "core/reportchart.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QMap>

namespace stelmar::db::reports {

namespace {

const QString kDeadlineWarehouses = kAllWarehouses; // the rows cover every warehouse

void toolFilters(SqlConditions& c, const QVariant& rodzajPk, const QVariant& grupaPk, const QString& prefix)
{
    if (!rodzajPk.isNull())
        c.add(QStringLiteral("N.RODZAJ_PK = :RODZAJ_PK"), QStringLiteral("RODZAJ_PK"), rodzajPk);
    if (!grupaPk.isNull())
        c.add(QStringLiteral("N.GRUPA_PK = :GRUPA_PK"), QStringLiteral("GRUPA_PK"), grupaPk);
    addIndexPrefix(c, prefix);
}

void toolCaptions(ReportData& data, Transaction& tr, const QVariant& rodzajPk, const QVariant& grupaPk)
{
    data.set(QStringLiteral("rodzaj"), pickText(toolKindItems(tr), rodzajPk));
    data.set(QStringLiteral("grupa"), pickText(toolGroupItems(tr), grupaPk));
}

QString monthName(int yearMonth)
{
    return QStringLiteral("%1.%2").arg(yearMonth / 100).arg(yearMonth % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

ReportData turnoverData(Transaction& tr, const ReportContext& context, const TurnoverSelection& s)
{
    ReportData data;
    data.set(QStringLiteral("@plik"), QStringLiteral("obrot.xlsx"));
    data.set(QStringLiteral("data_od"), s.from);
    data.set(QStringLiteral("data_do"), s.to);
    toolCaptions(data, tr, s.rodzajPk, s.grupaPk);
    data.set(QStringLiteral("miejsce"), pickText(placeItems(tr), s.miejscePk));
    data.set(QStringLiteral("rodzajdok"), pickText(documentKindItems(tr), s.documentKind));
    data.set(QStringLiteral("kontrahent"), pickText(documentPartyItems(tr), s.kontPk));
    setWarehouseCaption(data, context, s.allWarehouses);

    SqlConditions c;
    c.add(QStringLiteral("W.DATA BETWEEN :OD AND :DO"), QStringLiteral("OD"), s.from)
        .value(QStringLiteral("DO"), s.to);
    toolFilters(c, s.rodzajPk, s.grupaPk, s.indexPrefix);
    if (!s.miejscePk.isNull())
        c.add(QStringLiteral("W.MIEJSCE_PK = :MIEJSCE_PK"), QStringLiteral("MIEJSCE_PK"), s.miejscePk);
    if (!s.kontPk.isNull())
        c.add(QStringLiteral("W.KONT_PK = :KONT_PK"), QStringLiteral("KONT_PK"), s.kontPk);
    if (!s.documentKind.isNull())
        c.add(QStringLiteral("W.RODZAJ = :RODZAJ_DOK"), QStringLiteral("RODZAJ_DOK"), s.documentKind);
    if (!s.allWarehouses)
        c.add(QStringLiteral("W.MAG_PK = :MAG_PK"), QStringLiteral("MAG_PK"), context.warehouseKey);
    // Per tool record and month: the table folds the months, the chart the tools.
    Statement st = runReportQuery(
        tr,
        QStringLiteral("SELECT S.NARZ_PK, S.MIESIAC, S.MAG, S.ROZCHOD, S.PRZYCHOD, S.WARTOSC_ROZCHOD, "
                       "S.WARTOSC_PRZYCHOD, N.INDEKS, N.NAZWA, N.OPIS FROM (SELECT P.NARZ_PK, "
                       "EXTRACT(YEAR FROM W.DATA) * 100 + EXTRACT(MONTH FROM W.DATA) AS MIESIAC, MIN(M.NR) "
                       "AS MAG, SUM(P.ROZCHOD) AS ROZCHOD, SUM(P.PRZYCHOD) AS PRZYCHOD, SUM(P.CENA_ZAKUPU * "
                       "P.ROZCHOD) AS WARTOSC_ROZCHOD, SUM(P.CENA_ZAKUPU * P.PRZYCHOD) AS WARTOSC_PRZYCHOD "
                       "FROM WYD W JOIN KONT K ON K.KONT_PK = W.KONT_PK JOIN MAG M ON M.MAG_PK = W.MAG_PK "
                       "JOIN WYDP P ON P.WYD_PK = W.WYD_PK JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK%1 "
                       "GROUP BY 1, 2) S JOIN NARZ N ON N.NARZ_PK = S.NARZ_PK "
                       "ORDER BY N.NAZWA, N.INDEKS, N.NARZ_PK, S.MIESIAC")
            .arg(c.where()),
        c);
    struct Tool
    {
        int narzPk = 0;
        int mag = 0;
        QString indeks, nazwa, opis;
        Decimal rozchod, przychod, wartoscRozchod, wartoscPrzychod;
    };
    QList<Tool> tools;
    QMap<int, QPair<Decimal, Decimal>> months;
    for (int m = s.from.year() * 100 + s.from.month();
         s.from <= s.to && m <= s.to.year() * 100 + s.to.month();
         m = m % 100 == 12 ? (m / 100 + 1) * 100 + 1 : m + 1)
        months.insert(m, {});
    while (st.next()) {
        const int narz = st.value(0).toInt();
        if (tools.isEmpty() || tools.back().narzPk != narz) {
            Tool t;
            t.narzPk = narz;
            t.mag = st.value(2).toInt();
            t.indeks = st.value(7).toString();
            t.nazwa = st.value(8).toString();
            t.opis = st.value(9).toString();
            tools.append(t);
        }
        Tool& t = tools.back();
        t.mag = qMin(t.mag, st.value(2).toInt());
        const Decimal out = decimalOf(st.value(3));
        const Decimal in = decimalOf(st.value(4));
        t.rozchod += out;
        t.przychod += in;
        t.wartoscRozchod += decimalOf(st.value(5));
        t.wartoscPrzychod += decimalOf(st.value(6));
        auto& month = months[st.value(1).toInt()];
        month.first += out;
        month.second += in;
    }
    Decimal razemRozchod;
    Decimal razemPrzychod;
    Decimal razemWartoscRozchod;
    Decimal razemWartoscPrzychod;
    QList<ReportRecord>& rows = data.list(QStringLiteral("wiersze"));
    for (const Tool& t : tools) {
        const Decimal valueOut = money(t.wartoscRozchod);
        const Decimal valueIn = money(t.wartoscPrzychod);
        rows.append(ReportRecord()
                        .set(QStringLiteral("NARZ_PK"), t.narzPk)
                        .set(QStringLiteral("MAG"), qint64(t.mag))
                        .set(QStringLiteral("INDEKS"), t.indeks)
                        .set(QStringLiteral("NAZWA"), t.nazwa)
                        .set(QStringLiteral("OPIS"), t.opis)
                        .set(QStringLiteral("ROZCHOD"), quantityOrEmpty(t.rozchod))
                        .set(QStringLiteral("PRZYCHOD"), quantityOrEmpty(t.przychod))
                        .set(QStringLiteral("WARTOSC_ROZCHOD"), QVariant::fromValue(valueOut))
                        .set(QStringLiteral("WARTOSC_PRZYCHOD"), QVariant::fromValue(valueIn)));
        razemRozchod += t.rozchod;
        razemPrzychod += t.przychod;
        razemWartoscRozchod += valueOut;
        razemWartoscPrzychod += valueIn;
    }
    data.set(QStringLiteral("razem_rozchod"), quantityOrEmpty(razemRozchod));
    data.set(QStringLiteral("razem_przychod"), quantityOrEmpty(razemPrzychod));
    data.set(QStringLiteral("razem_wartosc_rozchod"), QVariant::fromValue(razemWartoscRozchod));
    data.set(QStringLiteral("razem_wartosc_przychod"), QVariant::fromValue(razemWartoscPrzychod));

    ReportChart chart;
    chart.kind = ReportChart::Kind::Columns;
    chart.title = QStringLiteral("Rozchód i przychód narzędzi wg miesięcy");
    chart.categoryTitle = QStringLiteral("Miesiąc");
    chart.valueTitle = QStringLiteral("Ilość");
    chart.valuePicture = QStringLiteral("#,##0.###");
    ReportChartSeries out{QStringLiteral("Rozchód"), {}};
    ReportChartSeries in{QStringLiteral("Przychód"), {}};
    for (auto it = months.cbegin(); it != months.cend(); ++it) {
        chart.categories << monthName(it.key());
        out.values << it.value().first;
        in.values << it.value().second;
    }
    chart.series = {out, in};
    setReportChart(data, chart);
    return data;
}

TurnoverSelection turnoverSelection(const QVariantMap& p, const ReportContext& context)
{
    TurnoverSelection s;
    s.from = dateParameter(p, QStringLiteral("od_dnia"), context.today.addDays(-30));
    s.to = dateParameter(p, QStringLiteral("do_dnia"), context.today);
    s.kontPk = keyParameter(p, QStringLiteral("kontrahent"));
    s.documentKind = keyParameter(p, QStringLiteral("rodzaj_dokumentu"));
    s.rodzajPk = keyParameter(p, QStringLiteral("rodzaj"));
    s.grupaPk = keyParameter(p, QStringLiteral("grupa"));
    s.miejscePk = keyParameter(p, QStringLiteral("miejsce"));
    s.indexPrefix = textParameter(p, QStringLiteral("indeks"));
    s.allWarehouses = flagParameter(p, QStringLiteral("wszystkie_mag"));
    return s;
}

QStringList deadlineSortItems()
{
    return {QStringLiteral("Pracownika"), QStringLiteral("Narzędzia"), QStringLiteral("Terminu zwrotu"),
            QStringLiteral("Miejsca użytkowania")};
}

ReportData returnDeadlinesData(Transaction& tr, const ReportContext&, const DeadlineSelection& s)
{
    ReportData data;
    data.set(QStringLiteral("@plik"), QStringLiteral("Stany.xlsx"));
    toolCaptions(data, tr, s.rodzajPk, s.grupaPk);
    data.set(QStringLiteral("magazyn"), kDeadlineWarehouses);
    data.set(QStringLiteral("termin"), s.day);
    SqlConditions c;
    c.add(QStringLiteral("Z.TERMIN <= :TERMIN"), QStringLiteral("TERMIN"), s.day);
    toolFilters(c, s.rodzajPk, s.grupaPk, s.indexPrefix);
    static const QStringList orders = {QStringLiteral("K.NAZWA, N.NAZWA, N.INDEKS, Z.TERMIN"),
                                       QStringLiteral("N.NAZWA, N.INDEKS, K.NAZWA, Z.TERMIN"),
                                       QStringLiteral("Z.TERMIN, K.NAZWA, N.NAZWA, N.INDEKS"),
                                       QStringLiteral("MI.NAZWA, K.NAZWA, N.NAZWA, N.INDEKS")};
    Statement st = runReportQuery(
        tr,
        QStringLiteral("SELECT K.NAZWA, N.NAZWA, Z.TERMIN, MI.NAZWA, Z.DATA, N.OPIS, N.JM, N.INDEKS, "
                       "Z.STAN, M.NR, Z.KONT_PK, Z.NARZ_PK FROM WYPOZYCZENIA_DO_ZWROTU('N') Z JOIN NARZ N ON "
                       "N.NARZ_PK = Z.NARZ_PK JOIN MAG M ON M.MAG_PK = N.MAG_PK LEFT JOIN KONT K ON "
                       "K.KONT_PK = Z.KONT_PK LEFT JOIN MIEJSCE MI ON MI.MIEJSCE_PK = Z.MIEJSCE_PK%1 "
                       "ORDER BY %2, Z.KONT_PK, Z.NARZ_PK")
            .arg(c.where(), orders.value(s.sort, orders.first())),
        c);
    QList<ReportRecord>& rows = data.list(QStringLiteral("wiersze"));
    while (st.next()) {
        const QString party = st.value(0).toString();
        rows.append(ReportRecord()
                        .set(QStringLiteral("KONT"), party)
                        .set(QStringLiteral("NAZWA"), st.value(1).toString())
                        .set(QStringLiteral("TERMIN"), st.value(2))
                        .set(QStringLiteral("MIEJSCE"), st.value(3).toString())
                        .set(QStringLiteral("DATA"), st.value(4))
                        .set(QStringLiteral("OPIS"), st.value(5).toString())
                        .set(QStringLiteral("JM"), st.value(6).toString())
                        .set(QStringLiteral("INDEKS"), st.value(7).toString())
                        .set(QStringLiteral("STAN_U_PRACOWNIKA"), quantityOrEmpty(decimalOf(st.value(8))))
                        .set(QStringLiteral("MAGAZYN"), qint64(st.value(9).toInt()))
                        .set(QStringLiteral("KONT_PK"), st.value(10))
                        .set(QStringLiteral("NARZ_PK"), st.value(11))
                        .set(QStringLiteral("MIEJSCE_POBYTU"),
                             party.trimmed().isEmpty() ? QStringLiteral("magazyn") : party));
    }
    data.set(QStringLiteral("liczba_pozycji"), qint64(rows.size()));
    return data;
}

DeadlineSelection deadlineSelection(const QVariantMap& p, const ReportContext& context)
{
    DeadlineSelection s;
    s.day = dateParameter(p, QStringLiteral("termin_do"), context.today);
    s.rodzajPk = keyParameter(p, QStringLiteral("rodzaj"));
    s.grupaPk = keyParameter(p, QStringLiteral("grupa"));
    s.indexPrefix = textParameter(p, QStringLiteral("indeks"));
    s.sort = intParameter(p, QStringLiteral("sortowanie"), 0);
    return s;
}

ReportData overdueToolsData(Transaction& tr, const ReportContext& context, const OverdueSelection& s)
{
    ReportData data;
    data.set(QStringLiteral("data"), s.day);
    toolCaptions(data, tr, s.rodzajPk, s.grupaPk);
    setWarehouseCaption(data, context, s.allWarehouses);
    SqlConditions c;
    c.add(QStringLiteral("Z.TERMIN < :DZIEN"), QStringLiteral("DZIEN"), s.day);
    toolFilters(c, s.rodzajPk, s.grupaPk, s.indexPrefix);
    if (!s.allWarehouses)
        c.add(QStringLiteral("N.MAG_PK = :MAG_PK"), QStringLiteral("MAG_PK"), context.warehouseKey);
    Statement st = runReportQuery(
        tr,
        QStringLiteral("SELECT Z.NARZ_PK, N.INDEKS, N.NAZWA, N.OPIS, Z.DATA_WYDANIA, Z.TERMIN, Z.STAN "
                       "FROM WYPOZYCZENIA_DO_ZWROTU('T') Z JOIN NARZ N ON N.NARZ_PK = Z.NARZ_PK%1 "
                       "ORDER BY N.NAZWA, N.INDEKS, Z.NARZ_PK")
            .arg(c.where()),
        c);
    QList<ReportRecord>& rows = data.list(QStringLiteral("wiersze"));
    while (st.next()) {
        const QDate deadline = st.value(5).toDate();
        rows.append(ReportRecord()
                        .set(QStringLiteral("NARZ_PK"), st.value(0))
                        .set(QStringLiteral("INDEKS"), st.value(1).toString())
                        .set(QStringLiteral("NAZWA"), st.value(2).toString())
                        .set(QStringLiteral("OPIS"), st.value(3).toString())
                        .set(QStringLiteral("DATA"), st.value(4))
                        .set(QStringLiteral("TERMIN"), deadline)
                        .set(QStringLiteral("ILE"), QVariant::fromValue(decimalOf(st.value(6))))
                        .set(QStringLiteral("LICZBA_DNI"), qint64(deadline.daysTo(s.day))));
    }
    return data;
}

OverdueSelection overdueSelection(const QVariantMap& p, const ReportContext& context)
{
    OverdueSelection s;
    s.day = dateParameter(p, QStringLiteral("na_dzien"), context.today);
    s.rodzajPk = keyParameter(p, QStringLiteral("rodzaj"));
    s.grupaPk = keyParameter(p, QStringLiteral("grupa"));
    s.indexPrefix = textParameter(p, QStringLiteral("indeks"));
    s.allWarehouses = flagParameter(p, QStringLiteral("wszystkie_mag"));
    return s;
}

ReportData toolUsageData(Transaction& tr, const ReportContext& context, const UsageSelection& s)
{
    ReportData data;
    toolCaptions(data, tr, s.rodzajPk, s.grupaPk);
    setWarehouseCaption(data, context, s.allWarehouses);
    SqlConditions c;
    c.add(QStringLiteral("P.LICZBA_DNI IS NOT NULL"));
    c.add(QStringLiteral("P.LICZBA_DNI <> 0"));
    toolFilters(c, s.rodzajPk, s.grupaPk, s.indexPrefix);
    if (!s.allWarehouses)
        c.add(QStringLiteral("W.MAG_PK = :MAG_PK"), QStringLiteral("MAG_PK"), context.warehouseKey);
    Statement st = runReportQuery(
        tr,
        QStringLiteral("SELECT S.NARZ_PK, N.INDEKS, N.NAZWA, N.OPIS, S.LICZBA_DNI FROM (SELECT P.NARZ_PK, "
                       "SUM(P.LICZBA_DNI) AS LICZBA_DNI FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK JOIN "
                       "NARZ N ON N.NARZ_PK = P.NARZ_PK%1 GROUP BY P.NARZ_PK) S JOIN NARZ N ON N.NARZ_PK = "
                       "S.NARZ_PK ORDER BY N.NAZWA, N.INDEKS, S.NARZ_PK")
            .arg(c.where()),
        c);
    QList<ReportRecord>& rows = data.list(QStringLiteral("wiersze"));
    while (st.next())
        rows.append(ReportRecord()
                        .set(QStringLiteral("NARZ_PK"), st.value(0))
                        .set(QStringLiteral("INDEKS"), st.value(1).toString())
                        .set(QStringLiteral("NAZWA"), st.value(2).toString())
                        .set(QStringLiteral("OPIS"), st.value(3).toString())
                        .set(QStringLiteral("LICZBA_DNI"), qint64(st.value(4).toLongLong())));
    return data;
}

UsageSelection usageSelection(const QVariantMap& p, const ReportContext&)
{
    UsageSelection s;
    s.rodzajPk = keyParameter(p, QStringLiteral("rodzaj"));
    s.grupaPk = keyParameter(p, QStringLiteral("grupa"));
    s.indexPrefix = textParameter(p, QStringLiteral("indeks"));
    s.allWarehouses = flagParameter(p, QStringLiteral("wszystkie_mag"));
    return s;
}

} // namespace stelmar::db::reports
