#include "db/reports/workorders.h"

#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDateTime>

namespace stelmar::db::reports {

const char* const kNoConsumptionText =
    "Zlecenie nie zostało przyporządkowane żadnemu dokumentowi zużycia lub likwidacji!";

namespace {

const QString kConsumption = QStringLiteral("('L', 'V')");

} // namespace

QString orderDeleteRefusal(Transaction& tr, const QVariant& zleceniePk)
{
    if (zleceniePk.isNull())
        return {};
    // Documents and invoices name it without a foreign key: deleting it would leave them naming
    // nothing.
    Statement used(tr,
                   QStringLiteral("SELECT (SELECT COUNT(*) FROM WYD WHERE ZLECENIE_PK = :Z) + "
                                  "(SELECT COUNT(*) FROM FA_FA WHERE ZLECENIE_PK = :Z) FROM RDB$DATABASE"));
    used.bind(QStringLiteral("Z"), zleceniePk);
    used.execute();
    used.next();
    const int documents = used.value(0).toInt();
    if (documents > 0)
        return QStringLiteral(
                   "Nie można usunąć zlecenia: występuje na dokumentach (%1). Zakończ je (status „Z”) "
                   "zamiast usuwać.")
            .arg(documents);
    return {};
}

WorkOrderDatasets createWorkOrderDatasets(Transaction& tr, QObject* parent, int companyId)
{
    WorkOrderDatasets ds;
    auto* orders = new Dataset(tr, parent);
    orders->setObjectName(QStringLiteral("qrZlecenie"));
    orders->setSelectSql(
        QStringLiteral("SELECT ZLECENIE_PK, ZLECENIE, NAZWA, STATUS, DATA_ROZP, TERMIN_WYK, DATA_ZAK, "
                       "NR_ZAMOWIENIA, DATA_ZAMOWIENIA, RYSUNEK, ZAMAWIAL_PK, ILOSC_SZTUK, FIRMY_ID, "
                       "(SELECT K.ID FROM KONT K WHERE K.KONT_PK = ZLECENIE.ZAMAWIAL_PK) AS ZAMAWIAL "
                       "FROM ZLECENIE where firmy_id=:firmy_id for update"));
    orders->setParam(QStringLiteral("firmy_id"), companyId);
    orders->setKeyColumn(QStringLiteral("ZLECENIE_PK"));
    orders->setGenerator(QStringLiteral("GEN_ZLECENIE_PK"));
    orders->setTableName(QStringLiteral("ZLECENIE"));
    orders->setUpperCaseColumns({QStringLiteral("ZLECENIE"), QStringLiteral("NAZWA")});
    orders->setReadOnlyColumns({QStringLiteral("ZAMAWIAL")});
    orders->setDefault(QStringLiteral("STATUS"), QStringLiteral("A"));
    orders->setDefault(QStringLiteral("ILOSC_SZTUK"), QVariant::fromValue(Decimal()));
    orders->setDefault(QStringLiteral("FIRMY_ID"), companyId);
    orders->setNewRowHandler(
        [](Dataset& d) { d.setValue(QStringLiteral("DATA_ROZP"), QDateTime::currentDateTime().date()); });
    for (const char* column : {"ZLECENIE", "NAZWA", "DATA_ROZP", "RYSUNEK"})
        orders->addOrdering(QLatin1String(column));
    orders->setOrderingItemNo(1);
    orders->setRequired(QStringLiteral("ZLECENIE"), QStringLiteral("Zlecenie"));
    orders->setDeleteConfirmation(QStringLiteral("Czy na pewno chcesz usunąć to zlecenie  ?\?!!"));
    orders->setColumnTitle(QStringLiteral("ZLECENIE_PK"), QString(), -1);
    orders->setColumnTitle(QStringLiteral("FIRMY_ID"), QString(), -1);
    orders->setColumnTitle(QStringLiteral("ZAMAWIAL_PK"), QString(), -1);
    orders->setColumnTitle(QStringLiteral("ZLECENIE"), QStringLiteral("Zlecenie"), 110);
    orders->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 240);
    orders->setColumnTitle(QStringLiteral("STATUS"), QStringLiteral("Status"), 50);
    orders->setColumnTitle(QStringLiteral("DATA_ROZP"), QStringLiteral("Data rozpoczęcia"), 100);
    orders->setColumnTitle(QStringLiteral("TERMIN_WYK"), QStringLiteral("Termin wykonania"), 100);
    orders->setColumnTitle(QStringLiteral("DATA_ZAK"), QStringLiteral("Data zakończenia"), 100);
    orders->setColumnTitle(QStringLiteral("NR_ZAMOWIENIA"), QStringLiteral("Nr zamówienia"), 100);
    orders->setColumnTitle(QStringLiteral("DATA_ZAMOWIENIA"), QStringLiteral("Data zamówienia"), 100);
    orders->setColumnTitle(QStringLiteral("RYSUNEK"), QStringLiteral("Nr rysunku"), 100);
    orders->setColumnTitle(QStringLiteral("ILOSC_SZTUK"), QStringLiteral("Ilość sztuk"), 70);
    orders->setColumnTitle(QStringLiteral("ZAMAWIAL"), QStringLiteral("Zamawiający"), 100);
    // The plan goes with its order (the schema's cascade); an order documents name stays, with a
    // reason instead of the foreign key's error.
    orders->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        const QVariant key = row.value(QStringLiteral("ZLECENIE_PK"));
        const QString refusal = orderDeleteRefusal(t, key);
        if (!refusal.isEmpty())
            throw DbError(refusal);
        Statement del(t, QStringLiteral("DELETE FROM ZLECENIE WHERE ZLECENIE_PK = :K"));
        del.bind(QStringLiteral("K"), key);
        del.execute();
    });
    ds.orders = orders;

    auto* plan = new Dataset(tr, parent);
    plan->setObjectName(QStringLiteral("qrNarz_plan"));
    plan->setSelectSql(
        QStringLiteral("SELECT ZLECENIE_PLAN, NARZ_PK, ZLECENIE_PK, (SELECT N.INDEKS FROM NARZ N WHERE "
                       "N.NARZ_PK = ZLECENIE_PLAN.NARZ_PK) AS INDEKS, (SELECT N.NAZWA FROM NARZ N WHERE "
                       "N.NARZ_PK = ZLECENIE_PLAN.NARZ_PK) AS NAZWA, ILOSC FROM ZLECENIE_PLAN "
                       "WHERE ZLECENIE_PK = :ZLECENIE_PK ORDER BY ZLECENIE_PLAN for update"));
    plan->setKeyColumn(QStringLiteral("ZLECENIE_PLAN"));
    plan->setGenerator(QStringLiteral("GEN_ZLECENIE_PLAN_PK"));
    plan->setTableName(QStringLiteral("ZLECENIE_PLAN"));
    plan->setDefault(QStringLiteral("ILOSC"), QVariant::fromValue(Decimal::fromInt(1)));
    plan->setMaster(orders, {QStringLiteral("ZLECENIE_PK=ZLECENIE_PK")});
    plan->setRequired(QStringLiteral("NARZ_PK"), QStringLiteral("Narzędzie"));
    // A plan row of nothing, or of less than nothing, would count in "Zużycia" as planned.
    plan->setPostCheck([plan]() -> QString {
        const QVariant v = plan->value(QStringLiteral("ILOSC"));
        if (v.isNull() || !(v.value<Decimal>() > Decimal::fromInt(0)))
            return QStringLiteral("Ilość planowana musi być większa od zera.");
        return {};
    });
    plan->setColumnTitle(QStringLiteral("ZLECENIE_PLAN"), QString(), -1);
    plan->setColumnTitle(QStringLiteral("NARZ_PK"), QString(), -1);
    plan->setColumnTitle(QStringLiteral("ZLECENIE_PK"), QString(), -1);
    plan->setColumnTitle(QStringLiteral("INDEKS"), QStringLiteral("Indeks"), 120);
    plan->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 280);
    plan->setColumnTitle(QStringLiteral("ILOSC"), QStringLiteral("Ilość"), 80);
    ds.plan = plan;

    auto* tools = new Dataset(tr, parent);
    tools->setObjectName(QStringLiteral("qrNarz"));
    tools->setSelectSql(
        QStringLiteral("SELECT NAZWA, NR_KATALOG, INDEKS, INDEKS_GMM, NR_DKJ, OPIS, TERMIN_KONTR, UWAGI, "
                       "STAN_AKT, JM, NARZ_PK FROM NARZ ORDER BY NAZWA"));
    tools->setKeyColumn(QStringLiteral("NARZ_PK"));
    tools->setReadOnly(true);
    tools->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 300);
    tools->setColumnTitle(QStringLiteral("NR_KATALOG"), QStringLiteral("Nr katalogowy"), 100);
    tools->setColumnTitle(QStringLiteral("INDEKS"), QStringLiteral("Indeks"), 110);
    tools->setColumnTitle(QStringLiteral("INDEKS_GMM"), QStringLiteral("Indeks GMM"), 90);
    tools->setColumnTitle(QStringLiteral("NR_DKJ"), QStringLiteral("Nr DKJ"), 80);
    tools->setColumnTitle(QStringLiteral("OPIS"), QStringLiteral("Opis"), 160);
    tools->setColumnTitle(QStringLiteral("TERMIN_KONTR"), QStringLiteral("Termin kontroli"), 90);
    tools->setColumnTitle(QStringLiteral("UWAGI"), QStringLiteral("Uwagi"), 120);
    tools->setColumnTitle(QStringLiteral("STAN_AKT"), QStringLiteral("Stan"), 60);
    tools->setColumnTitle(QStringLiteral("JM"), QStringLiteral("j.m."), 40);
    tools->setColumnTitle(QStringLiteral("NARZ_PK"), QString(), -1);
    ds.tools = tools;

    auto* people = new Dataset(tr, parent);
    people->setObjectName(QStringLiteral("qrKont"));
    people->setSelectSql(
        QStringLiteral("SELECT KONT_PK, ID, NAZWA FROM KONT WHERE FIRMY_ID = :FIRMY_ID ORDER BY ID"));
    people->setParam(QStringLiteral("FIRMY_ID"), companyId);
    people->setKeyColumn(QStringLiteral("KONT_PK"));
    people->setReadOnly(true);
    ds.people = people;
    return ds;
}

int duplicateOrder(Transaction& tr, int zleceniePk)
{
    const int key = int(nextGeneratorValue(tr, QStringLiteral("GEN_ZLECENIE_PK")));
    Statement copy(
        tr,
        QStringLiteral("INSERT INTO ZLECENIE (ZLECENIE_PK, ZLECENIE, NAZWA, KONTO_KOSZTOW, KONTO_SPRZED, "
                       "KONTO_KOSZT_SP, STATUS, DATA_ROZP, TERMIN_WYK, DATA_ZAK, DATA_ZAMOWIENIA, RYSUNEK, "
                       "FIRMY_ID, ZAMAWIAL_PK, NR_ZAMOWIENIA, ILOSC_SZTUK) SELECT :NOWY, ZLECENIE, NAZWA, "
                       "KONTO_KOSZTOW, KONTO_SPRZED, KONTO_KOSZT_SP, 'A', DATA_ROZP, TERMIN_WYK, DATA_ZAK, "
                       "DATA_ZAMOWIENIA, RYSUNEK, FIRMY_ID, ZAMAWIAL_PK, NR_ZAMOWIENIA, ILOSC_SZTUK FROM "
                       "ZLECENIE WHERE ZLECENIE_PK = :ZRODLO"));
    copy.bind(QStringLiteral("NOWY"), key).bind(QStringLiteral("ZRODLO"), zleceniePk);
    copy.execute();
    if (copy.rowsAffected() == 0)
        throw DbError(QStringLiteral("Zlecenie do powielenia nie istnieje."));
    Statement plan(
        tr, QStringLiteral("INSERT INTO ZLECENIE_PLAN (ZLECENIE_PLAN, ZLECENIE_PK, NARZ_PK, ILOSC) SELECT "
                           "NEXT VALUE FOR GEN_ZLECENIE_PLAN_PK, :NOWY, NARZ_PK, ILOSC FROM ZLECENIE_PLAN "
                           "WHERE ZLECENIE_PK = :ZRODLO ORDER BY ZLECENIE_PLAN"));
    plan.bind(QStringLiteral("NOWY"), key).bind(QStringLiteral("ZRODLO"), zleceniePk);
    plan.execute();
    return key;
}

ReportData orderUsageData(Transaction& tr, int zleceniePk)
{
    Statement order(
        tr, QStringLiteral("SELECT ZLECENIE, NAZWA, (SELECT COUNT(*) FROM WYD W WHERE W.ZLECENIE_PK = "
                           "Z.ZLECENIE_PK AND W.RODZAJ IN ") +
                kConsumption + QStringLiteral(") FROM ZLECENIE Z WHERE Z.ZLECENIE_PK = :Z"));
    order.bind(QStringLiteral("Z"), zleceniePk);
    order.execute();
    if (!order.next() || order.value(2).toInt() == 0)
        throw ReportRefused(QString::fromUtf8(kNoConsumptionText));
    ReportData data;
    data.set(QStringLiteral("nr_zlec"), order.value(0).toString());
    data.set(QStringLiteral("nazwa_zlec"), order.value(1).toString());
    // One row per tool: its plan rows and its consumption lines added up, each side on its own
    // (a join of the order's documents, never a pasted list of their keys).
    SqlConditions key;
    key.value(QStringLiteral("Z"), zleceniePk);
    Statement st = runReportQuery(
        tr,
        QStringLiteral(
            "SELECT N.INDEKS, N.NAZWA, N.OPIS, X.PLANOWANO, X.ZUZYTO FROM (SELECT NARZ_PK, SUM(PLANOWANO) "
            "AS PLANOWANO, SUM(ZUZYTO) AS ZUZYTO FROM (SELECT ZP.NARZ_PK, ZP.ILOSC AS PLANOWANO, "
            "CAST(NULL AS NUMERIC(18,3)) AS ZUZYTO FROM ZLECENIE_PLAN ZP WHERE ZP.ZLECENIE_PK = "
            ":Z UNION ALL SELECT P.NARZ_PK, NULL, P.ROZCHOD FROM WYDP P JOIN WYD W ON W.WYD_PK = "
            "P.WYD_PK WHERE W.ZLECENIE_PK = :Z AND W.RODZAJ IN ") +
            kConsumption +
            QStringLiteral(") U GROUP BY NARZ_PK) X JOIN NARZ N ON N.NARZ_PK = X.NARZ_PK ORDER BY N.INDEKS, "
                           "N.NAZWA, X.NARZ_PK"),
        key);
    QList<ReportRecord>& rows = data.list(QStringLiteral("wiersze"));
    while (st.next())
        rows.append(ReportRecord()
                        .set(QStringLiteral("INDEKS"), st.value(0).toString())
                        .set(QStringLiteral("NAZWA"), st.value(1).toString())
                        .set(QStringLiteral("OPIS"), st.value(2).toString())
                        .set(QStringLiteral("IL_ZLEC"),
                             st.isNull(3) ? QVariant() : QVariant::fromValue(decimalOf(st.value(3))))
                        .set(QStringLiteral("IL_WYD"),
                             st.isNull(4) ? QVariant() : QVariant::fromValue(decimalOf(st.value(4)))));
    return data;
}

ReportData orderUsageDataByNumber(Transaction& tr, const QString& number)
{
    Statement st(
        tr,
        QStringLiteral("SELECT FIRST 1 ZLECENIE_PK FROM ZLECENIE WHERE ZLECENIE = :N ORDER BY ZLECENIE_PK"));
    st.bind(QStringLiteral("N"), number.trimmed().toUpper());
    st.execute();
    if (!st.next())
        throw ReportRefused(QStringLiteral("Nie ma zlecenia o numerze „%1”.").arg(number));
    return orderUsageData(tr, st.value(0).toInt());
}

QStringList orderStatusFilterItems()
{
    return {QStringLiteral("Wszystkie zlecenia"), QStringLiteral("Zlecenia aktywne"),
            QStringLiteral("Zlecenia zakończone")};
}

ReportData orderCostsData(Transaction& tr, const ReportContext&, const OrderCostSelection& s)
{
    ReportData data;
    data.set(QStringLiteral("data_od"), s.from);
    data.set(QStringLiteral("data_do"), s.to);
    data.set(QStringLiteral("status"), orderStatusFilterItems().value(qBound(0, s.status, 2)));
    data.set(QStringLiteral("zamawiajacy"), pickText(personItems(tr), s.zamawialPk));
    SqlConditions c;
    c.add(QStringLiteral("W.RODZAJ IN ") + kConsumption);
    c.add(QStringLiteral("W.DATA BETWEEN :OD AND :DO"), QStringLiteral("OD"), s.from)
        .value(QStringLiteral("DO"), s.to);
    if (s.status == 1)
        c.add(QStringLiteral("COALESCE(Z.STATUS, '') <> 'Z'"));
    else if (s.status == 2)
        c.add(QStringLiteral("Z.STATUS = 'Z'"));
    if (!s.zamawialPk.isNull())
        c.add(QStringLiteral("Z.ZAMAWIAL_PK = :ZAMAWIAL_PK"), QStringLiteral("ZAMAWIAL_PK"), s.zamawialPk);
    // Per order, tool, lot and price (two lines of one lot show its price once). The period's
    // documents lead (W.ZLECENIE_PK + 0): from the orders, the engine scanned the period's date
    // index once per order (500 orders: 0.69 s against 0.25 s).
    Statement st = runReportQuery(
        tr,
        QStringLiteral("SELECT S.ZLECENIE_PK, Z.ZLECENIE, Z.NAZWA, S.NARZ_PK, N.INDEKS, N.NAZWA, N.OPIS, "
                       "S.ROZCHOD, S.CENA, S.WARTOSC FROM (SELECT W.ZLECENIE_PK, P.NARZ_PK, "
                       "P.WYDP_PK_ZAKUP, P.CENA_ZAKUPU AS CENA, SUM(P.ROZCHOD) AS ROZCHOD, "
                       "SUM(P.ROZCHOD * P.CENA_ZAKUPU) AS WARTOSC FROM WYD W JOIN ZLECENIE Z ON "
                       "Z.ZLECENIE_PK = W.ZLECENIE_PK + 0 JOIN WYDP P ON P.WYD_PK = W.WYD_PK") +
            c.where() +
            QStringLiteral(" GROUP BY W.ZLECENIE_PK, P.NARZ_PK, P.WYDP_PK_ZAKUP, P.CENA_ZAKUPU) S JOIN "
                           "ZLECENIE Z ON Z.ZLECENIE_PK = S.ZLECENIE_PK JOIN NARZ N ON N.NARZ_PK = "
                           "S.NARZ_PK ORDER BY Z.ZLECENIE, S.ZLECENIE_PK, N.NAZWA, N.INDEKS, S.NARZ_PK, "
                           "S.WYDP_PK_ZAKUP"),
        c);
    QList<ReportRecord>& orders = data.list(QStringLiteral("zlecenia"));
    Decimal total;
    int current = -1;
    Decimal orderSum;
    const auto closeOrder = [&] {
        if (!orders.isEmpty())
            orders.back().set(QStringLiteral("suma"), QVariant::fromValue(orderSum));
        total += orderSum;
        orderSum = Decimal();
    };
    while (st.next()) {
        const int key = st.value(0).toInt();
        if (key != current) {
            closeOrder();
            ReportRecord order;
            order.set(QStringLiteral("ZLECENIE"), st.value(1).toString())
                .set(QStringLiteral("NAZWA"), st.value(2).toString());
            order.list(QStringLiteral("pozycje"));
            orders.append(order);
            current = key;
        }
        const Decimal value = money(decimalOf(st.value(9)));
        orderSum += value;
        orders.back()
            .list(QStringLiteral("pozycje"))
            .append(ReportRecord()
                        .set(QStringLiteral("INDEKS"), st.value(4).toString())
                        .set(QStringLiteral("NAZWA"), st.value(5).toString())
                        .set(QStringLiteral("OPIS"), st.value(6).toString())
                        .set(QStringLiteral("ILOSC"), QVariant::fromValue(decimalOf(st.value(7))))
                        .set(QStringLiteral("CENA"), QVariant::fromValue(money(decimalOf(st.value(8)))))
                        .set(QStringLiteral("WARTOSC"), QVariant::fromValue(value)));
    }
    closeOrder();
    data.set(QStringLiteral("razem"), QVariant::fromValue(total));
    return data;
}

OrderCostSelection orderCostSelection(const QVariantMap& p, const ReportContext& context)
{
    OrderCostSelection s;
    s.from = dateParameter(p, QStringLiteral("od_dnia"), context.today);
    s.to = dateParameter(p, QStringLiteral("do_dnia"), context.today);
    s.status = intParameter(p, QStringLiteral("status"), 0);
    s.zamawialPk = keyParameter(p, QStringLiteral("zamawiajacy"));
    return s;
}

} // namespace stelmar::db::reports
